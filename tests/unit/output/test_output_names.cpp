// The names taken in an output, and the new names that a later input's
// clashing names take: given by hand, without any file, so that each rule
// of the renaming shows on its own.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "output/output_names.h"

using namespace folvane;

namespace {

PdfString text(const std::string& bytes, PdfString::Kind kind = PdfString::Kind::literal) {
    PdfString string;
    string.setBytes(bytes.data(), static_cast<std::int32_t>(bytes.size()), kind);
    return string;
}

// An input's destinations: its Dests tree's keys and its catalog's /Dests names.
NameTreeSet destinations(const std::vector<std::string>& treeKeys, const std::vector<std::string>& catalogNames) {
    NameTreeSet names;
    for (const std::string& key : treeKeys) {
        NameEntry entry;
        entry.key = text(key);
        names.trees[kDestinationsCategory].entries.push_back(entry);
    }
    for (const std::string& name : catalogNames)
        names.catalogDestinations.push_back(CatalogDestination{name, "/" + name, 0, ""});
    return names;
}

NameList attachments(const std::vector<std::string>& keys) {
    NameList list;
    for (const std::string& key : keys) {
        NameEntry entry;
        entry.key = text(key);
        list.push_back(entry);
    }
    return list;
}

std::vector<std::string> keysOf(const NameList& list) {
    std::vector<std::string> keys;
    for (const NameEntry& entry : list) keys.emplace_back(entry.key.view());
    return keys;
}

using Renamed = std::map<std::string, std::string>;

// Nothing taken yet: the first input keeps every name that can stand as one.
TEST(OutputNames, FirstInputKeepsItsNames) {
    OutputNames names;
    const InputRenames renames = names.plannedRenames(destinations({"ch1", "ch2"}, {"ch1"}), {{4, text("name")}});
    EXPECT_TRUE(renames.empty());
}

// A taken name gets the first suffix that neither the output nor the input
// itself holds; the tree and the catalog's /Dests are one namespace, and a
// renamed key is followed from the other form where the input holds none.
TEST(OutputNames, ClashingDestinationsTakeSuffixesNoNameHolds) {
    OutputNames names;
    names.takeDestination("ch1");
    names.takeDestination("ch3");
    const InputRenames renames = names.plannedRenames(destinations({"ch1", "ch1_2", "ch2"}, {"ch3"}), {});
    EXPECT_EQ(renames.treeDestinations, (Renamed{{"ch1", "ch1_3"}, {"ch3", "ch3_2"}}));
    EXPECT_EQ(renames.catalogDestinations, (Renamed{{"ch1", "ch1_3"}, {"ch3", "ch3_2"}}));
    EXPECT_TRUE(renames.rootFieldTitles.empty());
}

// Inputs one after the other that share a name: each takes the next suffix,
// never one an earlier input was given.
TEST(OutputNames, EachLaterInputTakesTheNextSuffix) {
    OutputNames names;
    names.takeDestination("a");
    for (const std::string expected : {"a_2", "a_3", "a_4"}) {
        const InputRenames renames = names.plannedRenames(destinations({"a"}, {}), {});
        ASSERT_EQ(renames.treeDestinations, (Renamed{{"a", expected}}));
        names.takeDestination(expected);
    }
}

// A key that cannot stand as a name is renamed on the first input already,
// so that it can stand in the catalog's /Dests too.
TEST(OutputNames, KeyThatCannotStandAsANameIsRenamed) {
    OutputNames names;
    const std::string withNul("a\0b", 3);
    const InputRenames renames = names.plannedRenames(destinations({withNul, "plain"}, {}), {});
    EXPECT_EQ(renames.treeDestinations, (Renamed{{withNul, "a_b"}}));
}

// Root field names: a taken one is renamed in the kind of string it has; a
// field without a name and one whose name is free keep theirs.
TEST(OutputNames, ClashingRootFieldsAreRenamedInTheirKind) {
    OutputNames names;
    names.takeRootFieldName("name");
    names.takeRootFieldName("other");
    const InputRenames renames = names.plannedRenames(
        {}, {{4, text("name", PdfString::Kind::hex)}, {5, text("")}, {6, text("free")}, {7, text("other")}});
    ASSERT_EQ(renames.rootFieldTitles.size(), 2u);
    EXPECT_EQ(renames.rootFieldTitles.at(4).view(), "name_2");
    EXPECT_EQ(renames.rootFieldTitles.at(4).kind(), PdfString::Kind::hex);
    EXPECT_EQ(renames.rootFieldTitles.at(7).view(), "other_2");
    EXPECT_TRUE(renames.treeDestinations.empty());
}

// Attachment keys: a key an earlier input or an earlier entry took gets a
// suffix that none of the input's own keys holds; all are taken after.
TEST(OutputNames, AttachmentKeysAreMadeUnique) {
    OutputNames names;
    NameList first = attachments({"f", "g", "g"});
    names.giveUniqueAttachmentKeys(first);
    EXPECT_EQ(keysOf(first), (std::vector<std::string>{"f", "g", "g_2"}));
    NameList second = attachments({"f", "f_2", "h"});
    names.giveUniqueAttachmentKeys(second);
    EXPECT_EQ(keysOf(second), (std::vector<std::string>{"f_3", "f_2", "h"}));
    NameList third = attachments({"f_2"});
    names.giveUniqueAttachmentKeys(third);
    EXPECT_EQ(keysOf(third), (std::vector<std::string>{"f_2_2"}));
}

// The three kinds of names are kept apart: a destination name taken holds
// back no field name or attachment key, and the other way round.
TEST(OutputNames, KindsOfNamesAreKeptApart) {
    OutputNames names;
    names.takeDestination("x");
    names.takeRootFieldName("y");
    NameList keys = attachments({"x", "y"});
    names.giveUniqueAttachmentKeys(keys);
    EXPECT_EQ(keysOf(keys), (std::vector<std::string>{"x", "y"}));
    const InputRenames renames = names.plannedRenames(destinations({"y"}, {}), {{4, text("x")}});
    EXPECT_TRUE(renames.empty());
}

}  // namespace
