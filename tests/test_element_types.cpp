#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "LogCapture.h"
#include "MeshLib/Elements/Element.h"
#include "MeshLib/Node.h"
#include "converter/AbaqusElementTypes.h"

using MeshLib::CellType;
using testing_helpers::LogCapture;

TEST(AbaqusElementTypes, TableHoldsTheSupportedSolidTypes)
{
    auto const& table = abaqusElementTypes();
    EXPECT_EQ(table.size(), 48u);
    struct Row
    {
        char const* name;
        int dimension, node_count;
    };
    for (auto const& row : std::vector<Row>{{"CPE3H", 2, 3},   {"CPE4RT", 2, 4},
                                            {"CPE6T", 2, 6},   {"CPE8RP", 2, 8},
                                            {"C3D4T", 3, 4},   {"C3D6", 3, 6},
                                            {"C3D8PT", 3, 8},  {"C3D10T", 3, 10},
                                            {"DC3D15", 3, 15}, {"C3D20RP", 3, 20},
                                            {"DC2D8", 2, 8}})
    {
        auto const* entry = findAbaqusElementType(row.name);
        ASSERT_NE(entry, nullptr) << row.name;
        EXPECT_EQ(entry->dimension, row.dimension) << row.name;
        EXPECT_EQ(entry->node_count, row.node_count) << row.name;
    }
    for (char const* name : {"S4R", "c3d8", "B31", "T3D2", "C3D8 ", "", "C3D5"})
        EXPECT_EQ(findAbaqusElementType(name), nullptr) << name;
}

TEST(AbaqusElementTypes, CreateElementChoosesTheKindByTypeAndNodeCount)
{
    std::vector<MeshLib::Node> storage;
    storage.reserve(21);
    for (std::size_t i = 0; i < 21; ++i)
        storage.emplace_back(static_cast<double>(i), 0.0, 0.0, i);
    auto first = [&storage](std::size_t k)
    {
        std::vector<MeshLib::Node*> nodes;
        for (std::size_t i = 0; i < k; ++i)
            nodes.push_back(&storage[i]);
        return nodes;
    };

    struct Case
    {
        std::string type;
        std::size_t k;
        std::optional<CellType> kind;  // none: not created
    };
    std::vector<Case> const cases = {
        {"C3D8R", 8, CellType::HEX8},     {"C3D8R", 20, CellType::HEX20},
        {"C3D8", 9, CellType::HEX8},      {"C3D8", 7, std::nullopt},
        {"C3D20", 20, CellType::HEX20},   {"C3D20", 21, CellType::HEX20},
        {"C3D20", 8, std::nullopt},       {"CPS4", 5, CellType::QUAD4},
        {"CPS4", 8, CellType::QUAD8},     {"CPS4", 3, std::nullopt},
        {"CPS3", 3, CellType::TRI3},      {"CPE3", 6, CellType::TRI6},
        {"CPE6", 6, CellType::TRI6},      {"CPS8", 8, CellType::QUAD8},
        {"C3D4", 4, CellType::TET4},      {"C3D4T", 10, CellType::TET10},
        {"C3D10", 10, CellType::TET10},   {"C3D6", 6, CellType::PRISM6},
        {"C3D6", 15, CellType::PRISM15},  {"DC3D15", 15, CellType::PRISM15},
        {"DC3D15", 6, std::nullopt},      {"DC2D4", 4, CellType::QUAD4},
    };
    for (auto const& c : cases)
    {
        LogCapture log;
        std::unique_ptr<MeshLib::Element> const element(createElement(c.type, first(c.k), 42));
        if (!c.kind)
        {
            EXPECT_EQ(element, nullptr) << c.type << " " << c.k;
            EXPECT_EQ(log.text(), "warning: Could not create element for type " + c.type +
                                      " with " + std::to_string(c.k) + " nodes\n");
            continue;
        }
        ASSERT_NE(element, nullptr) << c.type << " " << c.k;
        EXPECT_EQ(element->getCellType(), *c.kind) << c.type << " " << c.k;
        EXPECT_EQ(element->getID(), 42u);
        // The first nodes, in the given order.
        for (unsigned i = 0; i < element->getNodeCount(); ++i)
            EXPECT_EQ(element->getNode(i), &storage[i]);
        EXPECT_EQ(log.text(), "");
    }

    for (std::string const type : {"S4R", "c3d8", ""})
    {
        LogCapture log;
        EXPECT_EQ(createElement(type, first(8), 0), nullptr);
        EXPECT_EQ(log.text(), "warning: Unsupported ABAQUS element type: " + type + "\n");
    }
}
