// The names an input takes in the output: a destination name or a root field
// name that an earlier input took already would make the two one (a reader
// follows one destination of a name, and fills two fields of one name
// together), so the later one gets a suffix that no other name holds. So
// does an attached file's key that an earlier one took.
#include "output/output_names.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace folvane {

namespace {

// An input's own names, searched as a set: sorted when first searched, as
// most inputs (the first one, any whose names no earlier input took) never
// search them.
class OwnNames {
public:
    explicit OwnNames(std::vector<std::string_view> names) : sortedNames(std::move(names)) {}
    bool contains(const std::string& name) {
        if (!sorted) std::sort(sortedNames.begin(), sortedNames.end());
        sorted = true;
        return std::binary_search(sortedNames.begin(), sortedNames.end(), name);
    }

private:
    std::vector<std::string_view> sortedNames;
    bool sorted = false;
};

// New names for those of names that taken holds, unique among taken, own
// (the input's names, sorted) and each other. A name that stands more than
// once gets one new name. Every name an input holds or is given joins taken
// once it is inserted, so a suffix number refused once is refused for good:
// nextSuffix keeps, per name, where the next search begins, and n inputs
// sharing a name cost n tries, not n * n / 2. The names are views of the
// input's own, so that only a name to be renamed is copied.
std::map<std::string, std::string> renamesFor(const std::vector<std::string_view>& names,
                                              const std::set<std::string, std::less<>>& taken, OwnNames& own,
                                              std::unordered_map<std::string, int>& nextSuffix) {
    std::map<std::string, std::string> renamed;
    if (taken.empty()) return renamed;
    std::set<std::string> given;
    for (const std::string_view view : names) {
        if (!taken.contains(view)) continue;
        std::string name(view);
        if (renamed.contains(name)) continue;
        std::string fresh = unusedName(
            name,
            [&](const std::string& candidate) {
                return taken.contains(candidate) || own.contains(candidate) || given.contains(candidate);
            },
            nextSuffix[name]);
        given.insert(fresh);
        renamed.emplace(std::move(name), std::move(fresh));
    }
    return renamed;
}

// A destination key that cannot stand as a name is reachable in the tree
// alone, and a reader that looks in the catalog's /Dests (MuPDF does when
// there is one) never finds it: it gets a name that can stand in both, unique
// as a suffix makes any new name. The output's objects are written as they
// are copied, before it is known whether a later input brings a /Dests, so
// every such key is renamed.
void giveNameSafeKeys(const std::vector<std::string_view>& keys, const std::set<std::string, std::less<>>& taken,
                      OwnNames& own, InputRenames& renames) {
    std::set<std::string> given;
    for (const auto& [from, to] : renames.treeDestinations) given.insert(to);
    for (const auto& [from, to] : renames.catalogDestinations) given.insert(to);
    auto isTaken = [&](const std::string& candidate) {
        return taken.contains(candidate) || own.contains(candidate) || given.contains(candidate);
    };
    for (const std::string_view view : keys) {
        // Most keys stand as names and are not renamed: no copy of them.
        if (renames.treeDestinations.empty() && standsAsName(view)) continue;
        const std::string key(view);
        const auto renamed = renames.treeDestinations.find(key);
        if (standsAsName(renamed == renames.treeDestinations.end() ? key : renamed->second)) continue;
        const std::string base = nameSafeBytes(key);
        std::string fresh = standsAsName(base) && !isTaken(base) ? base : unusedName(base, isTaken);
        given.insert(fresh);
        renames.treeDestinations.insert_or_assign(key, std::move(fresh));
    }
}

// A reference may name a destination in the other form than its key's (a
// name for a tree key, a string for a name of the catalog's /Dests), and
// readers find it there when that form holds no such key: a renamed key is
// followed from the other form too, where the input holds no key of its own.
void followInTheOtherForm(InputRenames& renames, std::vector<std::string_view> keys,
                          std::vector<std::string_view> names) {
    OwnNames ownKeys(std::move(keys));
    OwnNames ownNames(std::move(names));
    std::vector<std::pair<std::string, std::string>> byName;
    for (const auto& [from, to] : renames.treeDestinations) {
        if (standsAsName(from) && !ownNames.contains(from)) byName.emplace_back(from, to);
    }
    for (const auto& [from, to] : renames.catalogDestinations) {
        if (!ownKeys.contains(from)) renames.treeDestinations.emplace(from, to);
    }
    renames.catalogDestinations.insert(byName.begin(), byName.end());
}

}  // namespace

const std::set<std::string, std::less<>>& OutputNames::searchedDestinations() {
    // Names taken in key order go in just after the one before, without a
    // search from the top.
    auto hint = destinationNames.end();
    std::size_t start = 0;
    for (const std::size_t end : namesNotSearched.ends) {
        const std::string_view name = std::string_view(namesNotSearched.bytes).substr(start, end - start);
        hint = std::next(destinationNames.emplace_hint(hint, name));
        start = end;
    }
    namesNotSearched = {};
    return destinationNames;
}

InputRenames OutputNames::plannedRenames(const NameTreeSet& inputNames, const std::vector<FieldTitle>& fieldTitles) {
    InputRenames renames;
    const NameList& entries = inputNames.trees[kDestinationsCategory].entries;
    std::vector<std::string_view> keys;
    keys.reserve(entries.size());
    for (const NameEntry& entry : entries) keys.push_back(entry.key.view());
    std::vector<std::string_view> names;
    names.reserve(inputNames.catalogDestinations.size());
    for (const CatalogDestination& destination : inputNames.catalogDestinations) names.push_back(destination.name);
    // Names of the tree and of the catalog's /Dests are one namespace: an
    // output that holds both lists each name in both.
    std::vector<std::string_view> ownDestinations = keys;
    ownDestinations.insert(ownDestinations.end(), names.begin(), names.end());
    OwnNames ownNames(std::move(ownDestinations));
    const std::set<std::string, std::less<>>& takenDestinations = searchedDestinations();
    renames.treeDestinations = renamesFor(keys, takenDestinations, ownNames, nextDestinationSuffix);
    renames.catalogDestinations = renamesFor(names, takenDestinations, ownNames, nextDestinationSuffix);
    giveNameSafeKeys(keys, takenDestinations, ownNames, renames);
    followInTheOtherForm(renames, std::move(keys), std::move(names));

    std::vector<std::string_view> titles;
    for (const FieldTitle& field : fieldTitles)
        if (field.title.length() > 0) titles.push_back(field.title.view());
    OwnNames ownTitles(titles);
    const std::map<std::string, std::string> renamedTitles =
        renamesFor(titles, rootFieldNames, ownTitles, nextRootFieldSuffix);
    for (const FieldTitle& field : fieldTitles) {
        const auto found = renamedTitles.find(std::string(field.title.view()));
        if (field.title.length() == 0 || found == renamedTitles.end()) continue;
        PdfString title;
        title.setBytes(found->second.data(), static_cast<std::int32_t>(found->second.size()), field.title.kind());
        renames.rootFieldTitles.emplace(field.field, std::move(title));
    }
    return renames;
}

// Readers list attached files by their keys, one file a key (pikepdf keeps
// one of equal keys). Nothing names these keys elsewhere, so nothing else is
// rewritten.
void OutputNames::giveUniqueAttachmentKeys(NameList& copies) {
    std::set<std::string, std::less<>> own;
    for (const NameEntry& copy : copies) own.emplace(copy.key.view());
    auto taken = [&](const std::string& candidate) {
        return attachmentKeys.contains(candidate) || own.contains(candidate);
    };
    for (NameEntry& copy : copies) {
        std::string name(copy.key.view());
        if (attachmentKeys.contains(name)) {
            name = unusedName(name, taken, nextAttachmentSuffix[name]);
            copy.key.setBytes(name.data(), static_cast<std::int32_t>(name.size()), copy.key.kind());
        }
        attachmentKeys.insert(std::move(name));
    }
}

}  // namespace folvane
