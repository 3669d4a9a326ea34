// An input's optional content: its groups and the state its default
// configuration gives them, each read in place or through a reference.
#include "input/pdf_input.h"
#include "lexer/pdf_lexer.h"

namespace folvane {

namespace {

// The elements of an array value, without its brackets; empty for another value.
std::string arrayElements(std::string_view array) {
    // Fewer than two bytes, or no bracket at either end, gives an empty string; "[1 0 R]" gives "1
    // 0 R".
    if (array.size() < 2 || array.front() != '[' || array.back() != ']') return {};
    return std::string(array.substr(1, array.size() - 2));
}

}  // namespace

// When value starts with a reference, that object is read into scratch and its value is returned
// as a view into scratch, so the result lives only as long as scratch; an unreadable object or
// value gives an empty view.
std::string_view PdfInput::valueThroughReference(std::string_view value, std::string& scratch) {
    const std::int32_t object = lexer::referenceAt(value, 0);
    // Object number 0 means no reference starts the value, so it is returned as it stands.
    if (object == 0) return value;
    if (!readDecryptedObject(object, scratch)) return {};
    const std::size_t begin = lexer::objectValuePosition(scratch);
    if (begin == lexer::npos) return {};
    const std::size_t end = lexer::valueEnd(scratch, begin);
    if (end == lexer::npos) return {};
    return std::string_view(scratch).substr(begin, end - begin);
}

void PdfInput::readOptionalContent(std::string_view catalog) {
    const lexer::KeyLookup key = lexer::findOwnKey(catalog, "/OCProperties");
    if (!key.found()) return;
    std::string propertiesObject;
    const std::string_view properties = valueThroughReference(key.value(catalog), propertiesObject);
    // A value that is not a dictionary, or an object that could not be read, stops the reading
    // before layers is marked present.
    if (!properties.starts_with("<<")) return;
    layers.present = true;
    if (const lexer::KeyLookup groups = lexer::findOwnKey(properties, "/OCGs"); groups.found())
        layers.groups = arrayReferencesAt(properties, groups.valuePos);

    const lexer::KeyLookup defaultKey = lexer::findOwnKey(properties, "/D");
    if (!defaultKey.found()) return;
    std::string configurationObject;
    const std::string_view configuration = valueThroughReference(defaultKey.value(properties), configurationObject);
    if (!configuration.starts_with("<<")) return;
    // The configuration's own keys are gathered once and shared by both lambdas below.
    const lexer::OwnKeys keys(configuration);
    auto references = [&](std::string_view name, std::vector<std::int32_t>& into) {
        if (const lexer::KeyLookup found = keys.find(name); found.found())
            into = arrayReferencesAt(configuration, found.valuePos);
    };
    references("/ON", layers.on);
    references("/OFF", layers.off);
    references("/Locked", layers.locked);
    auto elements = [&](std::string_view name, std::string& into) {
        const lexer::KeyLookup found = keys.find(name);
        if (!found.found()) return;
        std::string arrayObject;
        // A value that is not an array, even through a reference, sets into to an empty string.
        into = arrayElements(valueThroughReference(found.value(configuration), arrayObject));
    };
    elements("/Order", layers.order);
    elements("/RBGroups", layers.radioButtonGroups);
    const lexer::KeyLookup baseState = keys.find("/BaseState");
    // Only a value equal to "/OFF" sets baseStateOff; a missing key or any other value clears it.
    layers.baseStateOff = baseState.found() && baseState.value(configuration) == "/OFF";
}

}  // namespace folvane
