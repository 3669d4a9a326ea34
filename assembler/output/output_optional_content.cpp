// The output's optional content: the groups of every input joined whole and
// the state each input's default configuration gives them, written as one
// /OCProperties dictionary.
#include <algorithm>
#include <set>

#include "input/pdf_input.h"
#include "output/pdf_output.h"

namespace folvane {

namespace {

void appendElements(std::string& into, const std::string& elements) {
    if (elements.empty()) return;
    if (!into.empty()) into += ' ';
    into += elements;
}

std::string referencesText(const std::vector<std::int32_t>& numbers) {
    std::string text = "[";
    for (const std::int32_t number : numbers) {
        text += ' ';
        text += referenceText(number);
    }
    text += " ]";
    return text;
}

}  // namespace

void PdfOutput::mergeOptionalContent(const PdfInput& input, ObjectCopier& copier) {
    const OptionalContent& from = input.optionalContent();
    auto copyAll = [&](const std::vector<std::int32_t>& numbers, std::vector<std::int32_t>& into) {
        for (const std::int32_t number : numbers) {
            if (const std::int32_t copied = copier.copyObject(number); copied != 0) into.push_back(copied);
        }
    };
    copyAll(from.groups, layers.groups);
    copyAll(from.on, layers.on);
    copyAll(from.off, layers.off);
    copyAll(from.locked, layers.locked);
    // Under a base state of /OFF every group the input does not list as on
    // is off: said explicitly, it stays off beside inputs whose groups are on.
    if (from.baseStateOff) {
        const std::set<std::int32_t> listed(from.on.begin(), from.on.end());
        std::vector<std::int32_t> offByBaseState;
        std::copy_if(from.groups.begin(), from.groups.end(), std::back_inserter(offByBaseState),
                     [&](std::int32_t group) { return !listed.contains(group); });
        copyAll(offByBaseState, layersOffUnderBaseStateOn);
    }
    layers.baseStateOff = (!layers.present || layers.baseStateOff) && from.baseStateOff;
    layers.present = true;
    appendElements(layers.order, copier.copyReferences(from.order));
    appendElements(layers.radioButtonGroups, copier.copyReferences(from.radioButtonGroups));
}

// When every input's base state is /OFF the output's is too; otherwise it is
// /ON, and the groups that an input's /OFF base state kept off are listed
// in /OFF.
void PdfOutput::writeOptionalContent() {
    layersObject = file.beginNewObject();
    std::vector<std::int32_t> off = layers.off;
    if (!layers.baseStateOff) off.insert(off.end(), layersOffUnderBaseStateOn.begin(), layersOffUnderBaseStateOn.end());
    std::string text = "\r\n<<\r\n/OCGs " + referencesText(layers.groups) + "\r\n/D <<";
    if (layers.baseStateOff) text += " /BaseState /OFF";
    if (!layers.on.empty()) text += "\r\n/ON " + referencesText(layers.on);
    if (!off.empty()) text += "\r\n/OFF " + referencesText(off);
    if (!layers.order.empty()) text += "\r\n/Order [" + layers.order + "]";
    if (!layers.radioButtonGroups.empty()) text += "\r\n/RBGroups [" + layers.radioButtonGroups + "]";
    if (!layers.locked.empty()) text += "\r\n/Locked " + referencesText(layers.locked);
    file.write(text + " >>\r\n>>\r\n");
    file.endObject();
}

}  // namespace folvane
