// Faces as a deck names them: labels to Abaqus face numbers, and those to
// the faces of the element kinds.

#include "MeshLib/Elements/Element.h"
#include "MeshLib/Elements/Elements.h"
#include "converter/model/AbaqusFaces.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using MeshLib::CellType;

TEST(AbaqusFaces, ParseFaceIdentifier)
{
    struct Case
    {
        std::string label;
        int expected;
    };
    std::vector<Case> const cases = {
        {"S1", 0},
        {"S6", 5},
        {"s3", 2},
        {"P3", 2},
        {"p2", 1},
        {"S3abc", 2},
        {"S 4", 3},
        {"S+2", 1},
        {"S12", 11},
        {"S2147483647", 2147483646},
        {"", -1},
        {"S", -1},
        {"X3", -1},
        {"F3", -1},
        {"S0", -1},
        {"Sx", -1},
        {"S-2", -1},
        {"S 2x", 1},
        {"S2147483648", -1},  // beyond int
        {"S-2147483648", -1}, // the smallest int: no overflow on the way
    };
    for (auto const& c : cases)
        EXPECT_EQ(parseFaceIdentifier(c.label), c.expected) << "'" << c.label << "'";
}

TEST(AbaqusFaces, ToElementFaceIndex)
{
    unsigned const none = UINT_MAX;
    struct Case
    {
        CellType type;
        std::vector<unsigned> faces; // for Abaqus faces 0, 1, ...
    };
    std::vector<Case> const cases = {
        {CellType::HEX8, {0, 5, 1, 2, 3, 4, none, none}},
        {CellType::HEX20, {0, 5, 1, 2, 3, 4, none}},
        {CellType::HEX27, {0, 5, 1, 2, 3, 4, none}},
        {CellType::PRISM6, {0, 4, 1, 2, 3, none}},
        {CellType::PRISM15, {0, 4, 1, 2, 3, none}},
        {CellType::PRISM18, {0, 4, 1, 2, 3, none}},
        {CellType::TET4, {0, 1, 2, 3, 4, 5, 6}},
        {CellType::PYRAMID13, {0, 1, 2, 3, 4, 5}},
        {CellType::QUAD4, {0, 1, 2, 3, 4}},
    };
    for (auto const& c : cases)
    {
        for (unsigned f = 0; f < c.faces.size(); ++f)
        {
            EXPECT_EQ(toElementFaceIndex(c.type, static_cast<int>(f)), c.faces[f])
                << static_cast<unsigned>(c.type) << " face " << f;
            EXPECT_EQ(toElementFaceIndex(static_cast<unsigned>(c.type), static_cast<int>(f)),
                      c.faces[f]);
        }
    }
}

// The faces of the Abaqus element library by zero-based face number (S1 is
// 0), as corner lists in the Abaqus node order. The element kinds number and
// orient their faces their own way; through toElementFaceIndex the kind's
// own face holds the same corners, and a quadratic kind adds the mid-side
// node of every edge between them (for 2D kinds, of the one edge).
TEST(AbaqusFaces, AbaqusFacesAreTheElementKindsOwnFaces)
{
    struct Row
    {
        CellType linear, quadratic;
        std::vector<std::vector<unsigned>> faces;
    };
    std::vector<Row> const rows = {
        {CellType::TRI3, CellType::TRI6, {{0, 1}, {1, 2}, {2, 0}}},
        {CellType::QUAD4, CellType::QUAD8, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}},
        {CellType::TET4, CellType::TET10, {{0, 1, 2}, {0, 3, 1}, {1, 3, 2}, {0, 2, 3}}},
        {CellType::PRISM6,
         CellType::PRISM15,
         {{0, 1, 2}, {3, 5, 4}, {0, 3, 4, 1}, {1, 4, 5, 2}, {0, 2, 5, 3}}},
        {CellType::HEX8,
         CellType::HEX20,
         {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}}},
    };
    using Set = std::set<unsigned>;
    auto const asSet = [](std::span<unsigned const> s) { return Set(s.begin(), s.end()); };
    for (auto const& row : rows)
    {
        // Which mid-side node sits between two corners, from the quadratic
        // kind's edge table (node ids are the local indices).
        std::vector<MeshLib::Node> storage;
        std::vector<MeshLib::Node*> pointers;
        storage.reserve(20);
        for (std::size_t i = 0; i < 20; ++i)
        {
            storage.emplace_back(0.0, 0.0, 0.0, i);
            pointers.push_back(&storage.back());
        }
        std::unique_ptr<MeshLib::Element> const element(
            MeshLib::createElement(row.quadratic, pointers.data()));
        std::map<std::pair<unsigned, unsigned>, unsigned> mid;
        for (unsigned e = 0; e < element->getEdgeCount(); ++e)
        {
            auto const idx = element->getEdgeNodeIndices(e);
            mid[std::minmax(idx[0], idx[1])] = idx[2];
        }

        auto const n_faces = static_cast<int>(row.faces.size());
        for (int f = 0; f < n_faces; ++f)
        {
            auto const& corners = row.faces[static_cast<std::size_t>(f)];
            Set const corner_set(corners.begin(), corners.end());
            auto const linear = abaqusFaceNodes(row.linear, f);
            EXPECT_EQ(linear.size(), corners.size())
                << static_cast<unsigned>(row.linear) << " S" << f + 1;
            EXPECT_EQ(asSet(linear), corner_set)
                << static_cast<unsigned>(row.linear) << " S" << f + 1;

            Set mids;
            bool const plane = corners.size() == 2;
            for (std::size_t k = 0; k < (plane ? 1 : corners.size()); ++k)
                mids.insert(mid.at(std::minmax(corners[k], corners[(k + 1) % corners.size()])));
            auto const quadratic = abaqusFaceNodes(row.quadratic, f);
            ASSERT_EQ(quadratic.size(), corners.size() + mids.size())
                << static_cast<unsigned>(row.quadratic) << " S" << f + 1;
            EXPECT_EQ(asSet(quadratic.first(corners.size())), corner_set)
                << static_cast<unsigned>(row.quadratic) << " S" << f + 1;
            EXPECT_EQ(asSet(quadratic.subspan(corners.size())), mids)
                << static_cast<unsigned>(row.quadratic) << " S" << f + 1;
        }
        for (CellType const kind : {row.linear, row.quadratic})
        {
            for (int const f : {-1, n_faces, n_faces + 1, INT_MAX, INT_MIN})
                EXPECT_TRUE(abaqusFaceNodes(kind, f).empty())
                    << static_cast<unsigned>(kind) << " " << f;
        }
    }
    EXPECT_TRUE(abaqusFaceNodes(CellType::INVALID, 0).empty());
}
