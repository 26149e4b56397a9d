/*
 * Checks how named mesh arrays are stored, looked up, cloned and copied, and how wrong requests
 * are answered. Failures come in two kinds that the tests keep apart: a refused add or an
 * unmatched query returns a null pointer or false, while a failed get is fatal and is checked
 * through expectFatal with its exact message. Log lines are compared through a LogCapture, which
 * has to exist before the call whose messages it is to hold. Every test builds its own objects, so
 * no state passes from one to the next.
 */
#include "LogCapture.h"
#include "MeshLib/Properties.h"
#include "MeshTestHelpers.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using MeshLib::MeshItemType;
using MeshLib::Properties;
using MeshLib::PropertyVector;
using ::testing::ElementsAre;
using testing_helpers::expectFatal;
using testing_helpers::LogCapture;

// The name alone is the key: another value type and another mesh item type do not make room for a
// second vector. The refusal leaves the first vector and its value 3 as they were.
TEST(Properties, SecondVectorUnderTheSameNameIsRefused)
{
    Properties p;
    auto* first = p.addPropertyVector<int>("MaterialIDs", MeshItemType::Cell);
    ASSERT_NE(first, nullptr);
    first->push_back(3);
    LogCapture log;
    EXPECT_EQ(p.addPropertyVector<double>("MaterialIDs", MeshItemType::Node), nullptr);
    EXPECT_EQ(log.text(),
              "error: A property of the name 'MaterialIDs' is already assigned to the mesh.\n");
    // The vector was added without a component count and is found here with 1, so 1 is the
    // default.
    auto const* again = p.getPropertyVector<int>("MaterialIDs", MeshItemType::Cell, 1);
    EXPECT_EQ(again, first);
    EXPECT_THAT(*again, ElementsAre(3));
}

TEST(Properties, HasPropertyVectorWarnsAboutEachMismatch)
{
    Properties p;
    // Each failing case below departs from this vector in one respect, so its warning belongs to a
    // single mismatch.
    p.addPropertyVector<int>("ids", MeshItemType::Cell, 2);
    struct Case
    {
        // A callable delays the query until the loop has set up the LogCapture of that case.
        std::function<bool()> ask;
        std::string log;
    };
    std::vector<Case> const cases = {
        {[&] { return p.hasPropertyVector<int>("ids", MeshItemType::Cell, 2); }, ""},
        {[&] { return p.hasPropertyVector<int>("none", MeshItemType::Cell, 2); }, ""},
        {[&] { return p.hasPropertyVector<double>("ids", MeshItemType::Cell, 2); },
         "warning: Property ids exists but does not have the requested type double.\n"},
        {[&] { return p.hasPropertyVector<unsigned long>("ids", MeshItemType::Cell, 2); },
         "warning: Property ids exists but does not have the requested type unsigned long.\n"},
        {[&] { return p.hasPropertyVector<int>("ids", MeshItemType::Node, 2); },
         "warning: Property ids exists but does not have the requested mesh item type node.\n"},
        {[&] { return p.hasPropertyVector<int>("ids", MeshItemType::Cell, 1); },
         "warning: Property ids exists but does not have the requested number of components 1\n"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        LogCapture log;
        // The first case matches in full and must be true. The second, an unknown name, is false
        // without any warning.
        EXPECT_EQ(cases[i].ask(), i == 0) << "case " << i;
        EXPECT_EQ(log.text(), cases[i].log) << "case " << i;
    }
}

// The overload taking just a name checks existence and value type. The longer one also checks the
// mesh item type and the component count, and words the shared failures differently.
TEST(Properties, GetPropertyVectorFailuresAreFatal)
{
    Properties p;
    p.addPropertyVector<double>("temperature_ic", MeshItemType::Node);
    p.addPropertyVector<int>("MaterialIDs", MeshItemType::Cell);
    std::string const fn = "MeshLib::Properties::getPropertyVector";
    expectFatal([&] { p.getPropertyVector<int>("x"); },
                "A PropertyVector with the specified name 'x' is not available.", fn);
    expectFatal([&] { p.getPropertyVector<int>("temperature_ic"); },
                "The PropertyVector 'temperature_ic' has a different type than the "
                "requested PropertyVector.",
                fn);
    expectFatal([&] { p.getPropertyVector<int>("x", MeshItemType::Cell, 1); },
                "A PropertyVector with name 'x' does not exist in the mesh.", fn);
    expectFatal([&] { p.getPropertyVector<int>("temperature_ic", MeshItemType::Node, 1); },
                "Could not cast the data type of the PropertyVector 'temperature_ic' "
                "(type: 'MeshLib::PropertyVectorBase') to the requested data type "
                "'MeshLib::PropertyVector<int>'.",
                fn);
    // Reading int as std::size_t gives a shorter message than reading double as int above, so both
    // type mismatches are pinned.
    expectFatal([&] { p.getPropertyVector<std::size_t>("MaterialIDs", MeshItemType::Cell, 1); },
                "Could not cast the data type of the PropertyVector 'MaterialIDs' to requested "
                "data type.",
                fn);
    expectFatal([&] { p.getPropertyVector<int>("MaterialIDs", MeshItemType::Node, 1); },
                "The PropertyVector 'MaterialIDs' has type 'cell'. A 'node' field is "
                "requested.",
                fn);
    expectFatal([&] { p.getPropertyVector<int>("MaterialIDs", MeshItemType::Cell, 3); },
                "PropertyVector 'MaterialIDs' has 1 components, 3 components are needed.", fn);
}

TEST(Properties, BulkIdNames)
{
    EXPECT_EQ(MeshLib::getBulkIDString(MeshItemType::Node), "bulk_node_ids");
    EXPECT_EQ(MeshLib::getBulkIDString(MeshItemType::Edge), "bulk_edge_ids");
    EXPECT_EQ(MeshLib::getBulkIDString(MeshItemType::Face), "bulk_face_ids");
    // Cells are the exception to the naming pattern: the string says "element", not "cell".
    EXPECT_EQ(MeshLib::getBulkIDString(MeshItemType::Cell), "bulk_element_ids");
    expectFatal([] { MeshLib::getBulkIDString(MeshItemType::IntegrationPoint); },
                "MeshItemType::IntegrationPoint is not handled.", "MeshLib::getBulkIDString");
    // The cast produces a value that the function has no case for, which reaches its last, general
    // message.
    expectFatal([] { MeshLib::getBulkIDString(static_cast<MeshItemType>(9)); },
                "Unknown mesh item type. At the moment only for mesh item types 'Node', "
                "'Cell', and 'Face' mapping names are specified.",
                "MeshLib::getBulkIDString");
}

TEST(PropertyVector, CloneLeavesOutTheGivenPositions)
{
    PropertyVector<int> v("v", MeshItemType::Node, 2);
    v.assign({10, 11, 12, 13});
    v.is_for_output = false;
    // Positions count single values, not tuples: leaving out 1 and 2 from two-component data drops
    // the second value of the first tuple and the first of the second, so 10 and 13 remain. The
    // caller owns the returned pointer.
    std::unique_ptr<PropertyVector<int>> const part(v.clone({1, 2}));
    EXPECT_THAT(*part, ElementsAre(10, 13));
    EXPECT_EQ(part->getPropertyName(), "v");
    EXPECT_EQ(part->getMeshItemType(), MeshItemType::Node);
    EXPECT_EQ(part->getNumberOfGlobalComponents(), 2);
    std::unique_ptr<PropertyVector<int>> const full(v.clone({}));
    EXPECT_THAT(*full, ElementsAre(10, 11, 12, 13));
    // Leaving out the last position checks the end of the range, where no values follow the gap.
    std::unique_ptr<PropertyVector<int>> const tail(v.clone({3}));
    EXPECT_THAT(*tail, ElementsAre(10, 11, 12));
}

TEST(Properties, CopiesAreDeep)
{
    Properties original;
    original.addPropertyVector<double>("b", MeshItemType::Node)->push_back(1.5);
    original.addPropertyVector<int>("a", MeshItemType::Cell)->push_back(4);
    Properties copy(original);
    // Changing a value and removing a vector in the copy must not reach the original, which is
    // checked next.
    copy.getPropertyVector<double>("b")->at(0) = 9;
    copy.removePropertyVector("a");
    EXPECT_EQ(original.getPropertyVector<double>("b")->at(0), 1.5);
    EXPECT_TRUE(original.hasPropertyVector("a"));
    // "b" was added before "a", so the names come back sorted and not in order of insertion.
    EXPECT_THAT(original.getPropertyVectorNames(), ElementsAre("a", "b"));

    Properties assigned;
    // Assigning to an existing object runs the assignment operator; initialising it from the
    // original would test the copy constructor again.
    assigned = original;
    EXPECT_NE(assigned.getPropertyVector<int>("a"), original.getPropertyVector<int>("a"));
    EXPECT_THAT(*assigned.getPropertyVector<int>("a"), ElementsAre(4));
}
