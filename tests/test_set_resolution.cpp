/*
 * Checks how set names are turned into zero-based node and element positions. The offset maps are
 * built first from the instances of a model, and the resolvers then add an instance's offset to
 * each label and subtract one. A name is looked up in several scopes in a fixed order, and a name
 * that is no set may still be read as a label. For node sets the tests also compare the log text,
 * while element sets are expected to resolve without any message.
 */
#include "DomainTestModels.h"
#include "LogCapture.h"
#include "converter/model/SetResolution.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>

using domain_test::element;
using domain_test::node;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_helpers::LogCapture;
using U64s = std::vector<std::uint64_t>;

namespace
{
/// Instances "I1" (own nodes 1..3, own elements 1..2) and "I2" (from part
/// "P": 4 nodes, 3 elements), "I3" (missing part): node offsets 0, 3, 7,
/// element offsets 0, 2, 5.
InpModel threeInstanceModel()
{
    // I1 and I2 both refer to part P, but only I1 has a mesh of its own. This lets the tests tell
    // an instance's own lists from those of its part.
    InpModel model;
    InpPart part;
    part.nodes = {node(1, 0, 0), node(2, 1, 0), node(3, 1, 1), node(4, 0, 1)};
    part.elements = {element(1, "CPS3", {1, 2, 3}), element(2, "CPS3", {1, 3, 4}),
                     element(3, "CPS3", {2, 3, 4})};
    // Stands only in the part, so it can be reached as I2.PartSet but not by its bare name.
    part.nsets["PartSet"] = {1, 2};
    part.elsets["Set-A"] = {2, 3};
    model.parts["P"] = part;

    InpInstance i1 = domain_test::instanceOf("I1", "P");
    i1.nodes = {node(1, 0, 0), node(2, 1, 0), node(3, 1, 1)};
    i1.elements = {element(1, "CPS3", {1, 2, 3}), element(2, "CPS3", {1, 2, 3})};
    // I1 and I2 both have a set of this name with different nodes, so the result shows which
    // instance was chosen.
    i1.nsets["Shared"] = {1};
    model.instances["I1"] = i1;
    InpInstance i2 = domain_test::instanceOf("I2", "P");
    i2.nsets["Shared"] = {2};
    i2.elsets["Own"] = {1};
    model.instances["I2"] = i2;
    // No part has this name, so I3 adds no nodes or elements, yet it still gets an offset.
    model.instances["I3"] = domain_test::instanceOf("I3", "Missing");
    return model;
}
} // namespace

TEST(OffsetMaps, CountOwnListsOrThePartsInNameOrder)
{
    auto const model = threeInstanceModel();
    // I1 counts its own 3 nodes, not the 4 of its part. I2 has none and counts the 4 of P, so I3
    // starts at 3 + 4 = 7.
    EXPECT_EQ(buildNodeOffsetMap(model), (OffsetMap{{"I1", 0}, {"I2", 3}, {"I3", 7}}));
    // In the same way 2 own elements plus 3 of the part give 5.
    EXPECT_EQ(buildElementOffsetMap(model), (OffsetMap{{"I1", 0}, {"I2", 2}, {"I3", 5}}));
    EXPECT_THAT(buildNodeOffsetMap(InpModel{}), IsEmpty());
    EXPECT_THAT(buildElementOffsetMap(InpModel{}), IsEmpty());
}

TEST(ResolveNodeSet, AssemblySetUsesTheInstanceOffsetAndReportsIt)
{
    InpModel model;
    model.assembly_nsets["Fixed"] = {"Part-1-1", {1, 2, 3}};
    model.nsets["Fixed"] = {9}; // the assembly set comes first
    LogCapture log;
    // Label 1 with offset 100 gives 100 + 1 - 1 = 100. The model set of the same name would have
    // given 8.
    EXPECT_THAT(resolveNodeSet(model, "Fixed", {{"Part-1-1", 100}}), ElementsAre(100, 101, 102));
    EXPECT_EQ(
        log.text(),
        "info: NSET 'Fixed' resolved via assembly (instance=Part-1-1, offset=100): 3 nodes\n");
    // An instance missing from the offset map has offset 0.
    EXPECT_THAT(resolveNodeSet(model, "Fixed", {}), ElementsAre(0, 1, 2));
}

TEST(ResolveNodeSet, FirstInstanceInNameOrderWinsAndPartSetsAreNotSearched)
{
    auto const model = threeInstanceModel();
    auto const offsets = buildNodeOffsetMap(model);
    LogCapture log;
    // I1 has offset 0, so its label 1 gives 0. Taking I2 would give 3 + 2 - 1 = 4.
    EXPECT_THAT(resolveNodeSet(model, "Shared", offsets), ElementsAre(0));
    EXPECT_EQ(log.text(), "info: NSET 'Shared' resolved via instance 'I1': 1 nodes\n");

    // Drops the first message, so that the next comparison sees only the warning.
    log.clear();
    EXPECT_THAT(resolveNodeSet(model, "PartSet", offsets), IsEmpty());
    EXPECT_EQ(log.text(), "warning: NSET 'PartSet' not found in any scope\n");
}

TEST(ResolveNodeSet, DottedNamesReachTheSetsOfAnInstanceOrItsPart)
{
    auto const model = threeInstanceModel();
    auto const offsets = buildNodeOffsetMap(model);
    struct Case
    {
        std::string name;
        U64s expected;
        std::string log;
    };
    // I2.PartSet holds labels 1 and 2 of the part, which become 3 and 4 with offset 3. In "1.5"
    // the number ends at the point, so label 1 gives position 0, and no message is written.
    for (auto const& c : std::vector<Case>{
             {"I1.Shared", {0}, "info: NSET 'I1.Shared' resolved via instance 'I1': 1 nodes\n"},
             {"I2.PartSet",
              {3, 4},
              "info: NSET 'I2.PartSet' resolved via instance 'I2': 2 nodes\n"},
             // Unknown instance or set: the name is not a set; "1.5" is a node label.
             {"I9.PartSet", {}, "warning: NSET 'I9.PartSet' not found in any scope\n"},
             {"I2.Nothing", {}, "warning: NSET 'I2.Nothing' not found in any scope\n"},
             {"1.5", {0}, ""}})
    {
        LogCapture log;
        EXPECT_EQ(resolveNodeSet(model, c.name, offsets), c.expected) << c.name;
        EXPECT_EQ(log.text(), c.log) << c.name;
    }
}

TEST(ResolveNodeSet, ModelSetsAndNodeLabels)
{
    InpModel model;
    // The repeat and the order of the labels must survive, so the result is 3, 3, 1.
    model.nsets["Top"] = {4, 4, 2};
    model.nsets["17"] = {1}; // a set of that name beats the label
    struct Case
    {
        std::string name;
        U64s expected;
    };
    std::uint64_t const max = std::numeric_limits<std::uint64_t>::max();
    // Leading blanks and a plus sign are accepted, and reading stops at the first character that
    // is no digit, so "12abc" is label 12. "-1" wraps round to the largest 64-bit value, and
    // subtracting one gives max - 1, the same as for that value written out.
    for (auto const& c : std::vector<Case>{{"Top", {3, 3, 1}},
                                           {"17", {0}},
                                           {"23", {22}},
                                           {" \t8", {7}},
                                           {"+5", {4}},
                                           {"12abc", {11}},
                                           {"-1", {max - 1}},
                                           {"18446744073709551615", {max - 1}}})
    {
        LogCapture log;
        EXPECT_EQ(resolveNodeSet(model, c.name, {}), c.expected) << c.name;
        EXPECT_EQ(log.text(), "") << c.name;
    }
    // These names have no digits to start with, apart from the number one above the 64-bit
    // maximum. That one is refused rather than cut down to the maximum.
    for (std::string const name : {"abc", "", "-", "18446744073709551616", "x12"})
    {
        LogCapture log;
        EXPECT_THAT(resolveNodeSet(model, name, {}), IsEmpty()) << name;
        EXPECT_EQ(log.text(), "warning: NSET '" + name + "' not found in any scope\n");
    }
}

TEST(ResolveElementSet, ScopesInOrder)
{
    auto model = threeInstanceModel();
    model.assembly_elsets["Asm"] = {"I2", {1, 3}};
    // Must lose to the assembly set of the same name, which gives 2 + 1 - 1 = 2 and 2 + 3 - 1 = 4.
    model.elsets["Asm"] = {1};
    model.elsets["Loose"] = {5, 99};
    auto const offsets = buildElementOffsetMap(model);
    // Maps element label 5 to position 40, a value that plain subtraction could not produce, so
    // the result proves that the map was used.
    NumberMap const by_label{{5, 40}};

    struct Case
    {
        std::string name;
        U64s expected;
    };
    // I2.12 gives 2 + 12 - 1 = 13 although the part has only 3 elements: the label is not checked
    // against the mesh. I2.Set-A turns labels 2 and 3 of the part into 3 and 4.
    for (auto const& c : std::vector<Case>{
             {"Asm", {2, 4}},      // assembly set, offset of I2
             {"Loose", {40}},      // through the number map; 99 unknown
             {"I2.Own", {2}},      // instance's own set
             {"I1.Set-A", {1, 2}}, // I1 has no element sets: the part's set
             {"I2.Set-A", {3, 4}}, // I2's own sets lack it: part's set
             {"I2.12", {13}},      // instance offset + label - 1
             {"I2.Own.x", {}},     // rest after the first point is "Own.x"
             {"Nope.Own", {}},     // no such instance
             {"I3.Set-A", {}},     // its part is missing
             {"I2.xyz", {}},
             {"Own", {}}, // instance sets need the dotted name
         })
    {
        LogCapture log;
        EXPECT_EQ(resolveElementSet(model, c.name, offsets, by_label), c.expected) << c.name;
        // A name that is not found gives an empty result and no warning, unlike with node sets.
        EXPECT_EQ(log.text(), "") << c.name;
    }
    // Without a number map, model-level labels are 1-based positions.
    EXPECT_THAT(resolveElementSet(model, "Loose", offsets, {}), ElementsAre(4, 98));
}
