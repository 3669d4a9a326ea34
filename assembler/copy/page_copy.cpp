// Copying a page: the page object is written anew with the keys a page takes
// along (its resources, media box, crop box and rotation, each inherited from
// the nearest ancestor when the page has none of its own; its contents,
// annotations, other boxes, user unit and transparency group), and the
// objects these keys refer to are copied.
#include <algorithm>
#include <functional>
#include <optional>
#include <set>

#include "common/messages.h"
#include "copy/object_copier.h"
#include "input/pdf_input.h"
#include "lexer/pdf_lexer.h"
#include "objects/object_writer.h"
#include "objects/page_keys.h"

namespace folvane {

namespace {

constexpr const char* kDefaultMediaBox = "[0 0 604 818]";
// Bound of every walk up a /Parent chain, which a damaged file may close.
constexpr int kMaxAncestors = 4096;

// The value of key in the dictionary of an object's text.
bool findValue(std::string_view text, std::string_view key, std::string_view& value) {
    const lexer::KeyLookup lookup = lexer::findKey(text, key);
    if (!lookup.found()) return false;
    value = lookup.value(text);
    return true;
}

// The same from the keys of a dictionary walked once.
bool findValue(const lexer::OwnKeys& keys, std::string_view key, std::string_view& value) {
    const lexer::KeyLookup lookup = keys.find(key);
    if (!lookup.found()) return false;
    value = lookup.value(keys.text());
    return true;
}

std::int32_t referencedObject(std::string_view value) {
    std::size_t pos = lexer::skipWhiteSpaceAndComments(value, 0);
    if (pos >= value.size() || !lexer::isDigit(value[pos])) return 0;
    return lexer::readObjectNumber(value.substr(pos));
}

// A value as written into the page object: whatever it leaves open (a
// string of a damaged page that never closes) is closed at its end.
void appendClosedValue(std::string& text, std::string_view value) {
    text += value;
    text += lexer::closingText(value);
}

// One line of the page object: the key's name and its value.
void appendPageKey(std::string& text, std::string_view name, std::string_view value) {
    text += name;
    text += ' ';
    appendClosedValue(text, value);
    text += "\r\n";
}

bool isReferenceValue(std::string_view value) {
    return !value.empty() && value.back() == 'R' && referencedObject(value) != 0;
}

// Walks up the /Parent chain from the object parent to the nearest ancestor
// that holds key: text then holds that ancestor and value the key's value. A
// parent without offset is reported through onMissing. False when the chain
// ends first (no /Parent, a loop, an unreadable ancestor, or too long a chain).
bool ancestorValue(PdfInput& input, std::int32_t parent, std::string_view key, std::string& text,
                   std::string_view& value, const std::function<void(std::int32_t)>& onMissing) {
    std::set<std::int32_t> visited;
    for (int step = 0; step < kMaxAncestors; ++step) {
        if (!visited.insert(parent).second) return false;
        if (input.objectOffset(parent) == 0) {
            onMissing(parent);
            return false;
        }
        if (!input.readDecryptedObject(parent, text)) return false;
        if (findValue(text, key, value)) return true;
        std::string_view parentValue;
        if (!findValue(text, "/Parent", parentValue)) return false;
        parent = referencedObject(parentValue);
    }
    return false;
}

// The first array of text, "[" through the first "]" after it.
bool firstArray(std::string_view text, std::string& array) {
    std::size_t open = text.find('[');
    std::size_t close = open == std::string_view::npos ? open : text.find(']', open);
    if (close == std::string_view::npos) return false;
    array.assign(text.substr(open, close - open + 1));
    return true;
}

bool isPageType(const lexer::OwnKeys& page) {
    std::string_view type;
    if (!findValue(page, "/Type", type)) return false;
    std::string_view name = type.substr(lexer::skipBeforePlainValue(type, 0));
    if (name.substr(0, 5) != "/Page") return false;
    return name.size() == 5 || name[5] != 's';
}

// The keys a page object takes from its own dictionary besides /Resources
// and /MediaBox: its contents and annotations, and all that gives it its size
// and look (boxes, user unit, transparency group).
bool isCopiedPageKey(PageKey key) {
    switch (key) {
        case PageKey::contents:
        case PageKey::cropBox:
        case PageKey::bleedBox:
        case PageKey::trimBox:
        case PageKey::artBox:
        case PageKey::boxColorInfo:
        case PageKey::userUnit:
        case PageKey::rotate:
        case PageKey::group:
        case PageKey::annotations:
        case PageKey::bclPrivateAnnotations: return true;
        default: return false;
    }
}

// The room a page object's text takes: its fixed lines and its values,
// with some to spare for the keys' names and line ends.
std::size_t pageTextSize(std::string_view resources, std::string_view mediaBox,
                         const std::vector<std::pair<std::string, std::string>>& inheritedKeys,
                         const std::vector<std::pair<std::string, std::string>>& copiedKeys) {
    std::size_t size = 96 + resources.size() + mediaBox.size();
    for (const auto& [name, value] : inheritedKeys) size += name.size() + value.size() + 8;
    for (const auto& [name, value] : copiedKeys) size += name.size() + value.size() + 8;
    return size;
}

}  // namespace

ObjectCopier::CopiedPage ObjectCopier::copyPage(std::int32_t pageIndex, std::int32_t parentObject) {
    const std::int32_t page = source->pageByIndex(pageIndex);
    if (page == 0) return {PageInsertion::noSuchPage};
    if (!source->isOpen()) return {PageInsertion::inputNotOpen};
    if (!output || !output->isOpen()) return {PageInsertion::outputNotOpen};
    if (source->objectOffset(page) == 0) {
        diagnostic(kDiagnosticPageWithoutOffset, page);
        return {PageInsertion::noOffset};
    }
    // The page dictionary is read once, mostly when the page tree was read;
    // every key is looked up in that reading.
    std::string decrypted;
    std::optional<lexer::OwnKeys> ownWalk;
    const lexer::OwnKeys* walked = source->pageDictionary(pageIndex);
    if (walked == nullptr) {
        std::string_view pageText;
        if (!source->viewDecryptedObject(page, decrypted, pageText)) return {PageInsertion::notAPage};
        const std::size_t endobj = lexer::firstOccurrence(pageText, "endobj");
        walked = &ownWalk.emplace(pageText.substr(0, endobj == lexer::npos ? pageText.size() : endobj));
    }
    const lexer::OwnKeys& pageDictionary = *walked;
    if (!isPageType(pageDictionary)) return {PageInsertion::notAPage};

    // The number comes first: what the page's own keys lead back to (its
    // annotations' /P, say) refers to it.
    const std::int32_t number = pageObjectNumber(page);
    const std::string resources = resourcesOf(pageDictionary);
    const std::string mediaBox = mediaBoxOf(pageDictionary);
    const std::vector<std::pair<std::string, std::string>> copiedKeys = copiedPageKeys(pageDictionary);
    const std::vector<std::pair<std::string, std::string>> inheritedKeys =
        inheritedPageKeys(pageDictionary, copiedKeys);

    output->beginObject(number);
    // The object's text is built in one string, without a piece made per value.
    std::string text;
    text.reserve(pageTextSize(resources, mediaBox, inheritedKeys, copiedKeys));
    text += "\r\n<<\r\n/Type /Page\r\n/Parent ";
    text += referenceText(parentObject);
    text += "\r\n";
    appendPageKey(text, "/Resources", resources);
    appendPageKey(text, "/MediaBox", mediaBox);
    for (const auto& [name, rewritten] : inheritedKeys) appendPageKey(text, name, rewritten);
    for (const auto& [name, rewritten] : copiedKeys) appendPageKey(text, name, rewritten);
    text += ">>\r\n";
    output->write(text);
    output->endObject();
    return {PageInsertion::inserted, number};
}

// A number reserved by a reference is taken over; a page inserted again gets
// an object of its own, since a page tree lists each page object once.
std::int32_t ObjectCopier::pageObjectNumber(std::int32_t page) {
    OutputXrefTable& table = output->table();
    const std::int32_t reserved = numberFor(page);
    if (reserved != 0 && table.getType(reserved) != 'n') {
        table.setType(reserved, 'n');
        return reserved;
    }
    const std::int32_t number = output->reserveObject();
    if (reserved == 0) assignNumber(page, number);
    return number;
}

std::string ObjectCopier::resourcesOf(const lexer::OwnKeys& page) {
    std::string resources;
    std::string_view value;
    if (findValue(page, "/Resources", value)) {
        resources = copyReferences(value);
    } else {
        const std::optional<std::string> inherited = inheritedValue(page, "/Resources", [](std::int32_t parent) {
            diagnostic(kDiagnosticResourcesAncestorWithoutOffset, parent);
        });
        if (inherited) resources = copyReferences(*inherited);
    }
    return resources.empty() ? "<<>>" : resources;
}

// The /MediaBox array of a page, or of the nearest ancestor that has one.
std::string ObjectCopier::mediaBoxOf(const lexer::OwnKeys& page) {
    auto boxOf = [&](std::string_view value) -> std::string {
        std::string box;
        if (isReferenceValue(value)) {
            std::string boxObject;
            if (!source->readDecryptedObject(referencedObject(value), boxObject)) return kDefaultMediaBox;
            return firstArray(boxObject, box) ? box : kDefaultMediaBox;
        }
        return firstArray(value, box) ? box : kDefaultMediaBox;
    };

    std::string_view value;
    if (findValue(page, "/MediaBox", value)) return boxOf(value);
    const std::optional<std::string> inherited =
        inheritedValue(page, "/MediaBox", [](std::int32_t) { diagnostic(kDiagnosticMediaBoxAncestorWithoutOffset); });
    return inherited ? boxOf(*inherited) : kDefaultMediaBox;
}

// The crop box and rotation that a page without its own takes from its
// nearest ancestor that has one.
std::vector<std::pair<std::string, std::string>> ObjectCopier::inheritedPageKeys(
    const lexer::OwnKeys& page, const std::vector<std::pair<std::string, std::string>>& ownKeys) {
    std::vector<std::pair<std::string, std::string>> inherited;
    for (const PageKey key : {PageKey::cropBox, PageKey::rotate}) {
        const std::string name = pageKeyName(key);
        const bool own =
            std::any_of(ownKeys.begin(), ownKeys.end(), [&](const auto& pair) { return pair.first == name; });
        if (own) continue;
        // An unreadable ancestor ends the walk silently: the walks for the
        // resources and the media box report it.
        const std::optional<std::string> value = inheritedValue(page, name, nullptr);
        if (value) inherited.emplace_back(name, copyReferences(*value));
    }
    return inherited;
}

// The pages of one parent inherit the same values, and a parent may list
// thousands of pages: each walk from a parent is made once, whether it finds
// the value or not. A walk that met an ancestor without offset keeps it, so
// that every page reports it as its own walk would.
std::optional<std::string> ObjectCopier::inheritedValue(const lexer::OwnKeys& page, std::string_view key,
                                                        const std::function<void(std::int32_t)>& onMissing) {
    std::string_view parentValue;
    if (!findValue(page, "/Parent", parentValue)) return std::nullopt;  // a page without parent inherits nothing
    const std::int32_t parent = referencedObject(parentValue);
    auto cacheKey = std::make_pair(parent, std::string(key));
    auto cached = inheritedByParent.find(cacheKey);
    if (cached == inheritedByParent.end()) {
        InheritedWalk walk;
        std::string text;
        std::string_view value;
        const auto keepMissing = [&walk](std::int32_t ancestor) { walk.missingAncestor = ancestor; };
        if (ancestorValue(*source, parent, key, text, value, keepMissing)) walk.value = std::string(value);
        cached = inheritedByParent.emplace(std::move(cacheKey), std::move(walk)).first;
    }
    const InheritedWalk& walk = cached->second;
    if (walk.missingAncestor && onMissing) onMissing(*walk.missingAncestor);
    return walk.value;
}

std::vector<std::pair<std::string, std::string>> ObjectCopier::copiedPageKeys(const lexer::OwnKeys& page) {
    std::vector<std::pair<std::string, std::string>> copiedKeys;
    if (page.end() == lexer::OwnKeysEnd::closed) {
        copiedKeys.reserve(std::min<std::size_t>(page.keys().size(), 8));
        // The own keys in order, those whose values end (all, in a dictionary that closes).
        for (const lexer::OwnKeys::Key& own : page.keys()) {
            if (own.valueEnd == std::string_view::npos) continue;
            const PageKey key = pageKeyNamed(own.name);
            if (isCopiedPageKey(key))
                copiedKeys.emplace_back(pageKeyName(key),
                                        copyReferences(page.text().substr(own.valuePos, own.valueEnd - own.valuePos)));
        }
    } else {
        copyPageKeysByScan(page.text(), copiedKeys);
    }
    return copiedKeys;
}

// The page keys of a dictionary that the lexical reading cannot follow, found
// by the plain scan from "/" to "/".
void ObjectCopier::copyPageKeysByScan(std::string_view body,
                                      std::vector<std::pair<std::string, std::string>>& copiedKeys) {
    std::size_t open = body.find('<');
    if (open == std::string_view::npos) return;
    std::string_view content = body.substr(std::min(body.size(), open + 2));
    // The dictionary's content, as far as the ">>" that closes it.
    const std::size_t end = lexer::plainDictionaryEnd(content);
    if (end != lexer::npos) content = content.substr(0, end - 2);
    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t slash = content.find('/', pos);
        if (slash == std::string_view::npos) return;
        pos = slash;
        std::string_view rest = content.substr(pos);
        const PageKey key = pageKeyAt(rest);
        if (isCopiedPageKey(key)) {
            pos += static_cast<std::size_t>(pageKeyLength(key));
            std::string_view valueText = content.substr(pos);
            const std::size_t valueEnd = lexer::plainValueLength(valueText);
            copiedKeys.emplace_back(pageKeyName(key), copyReferences(valueText.substr(0, valueEnd)));
            pos += std::max<std::size_t>(valueEnd, 1);
            continue;
        }
        std::size_t stop = content.find_first_of(key == PageKey::none ? " " : " /[<", pos + 1);
        pos = stop == std::string_view::npos ? content.size() : stop;
        if (pos < content.size()) pos += std::max<std::size_t>(lexer::plainValueLength(content.substr(pos)), 1);
    }
}

}  // namespace folvane
