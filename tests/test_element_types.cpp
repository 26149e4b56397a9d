/*
 * Checks the catalogue of ABAQUS element type names and the functions built on it, mostly by
 * looping over tables of expected rows and streaming the name into each failure message. The
 * lookup by exact name comes first, since element creation and the choice of cell kind start from
 * the entry it finds. Creation is then run with nodes held in the test and with the log captured,
 * so both the element and the exact warning text are compared. The last test parses a table in the
 * README and requires it to equal the catalogue, so a name added to one must be added to the
 * other.
 */
#include "LogCapture.h"
#include "MeshLib/Elements/Element.h"
#include "MeshLib/Elements/Elements.h"
#include "MeshLib/Node.h"
#include "TestHelpers.h"
#include "converter/model/AbaqusElementTypes.h"

#include <climits>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

using MeshLib::CellType;
using testing_helpers::LogCapture;

TEST(AbaqusElementTypes, CatalogueKeepsTheOriginalNamesUnchanged)
{
    // The first names the converter took, each with its dimension and node
    // count; the catalogue has grown around them.
    struct Row
    {
        // All names in one row share the dimension and node count that follow, so a name with
        // other values needs a row of its own.
        std::vector<char const*> names;
        int dimension, node_count;
    };
    std::vector<Row> const original = {
        {{"CPS3", "CPS3T", "CPE3", "CPE3T", "CPE3H"}, 2, 3},
        {{"CPS4", "CPS4R", "CPS4T", "CPE4", "CPE4R", "CPE4T", "CPE4H", "CPE4RT"}, 2, 4},
        {{"CPS6", "CPE6", "CPE6T"}, 2, 6},
        {{"CPS8", "CPE8", "CPE8T"}, 2, 8},
        {{"C3D4", "C3D4T"}, 3, 4},
        {{"C3D6", "C3D6T"}, 3, 6},
        {{"C3D8", "C3D8R", "C3D8T"}, 3, 8},
        {{"C3D10", "C3D10T"}, 3, 10},
        {{"C3D15"}, 3, 15},
        {{"C3D20", "C3D20R", "C3D20T"}, 3, 20},
        {{"CPE4P"}, 2, 4},
        {{"CPE8P", "CPE8RP"}, 2, 8},
        {{"C3D8P", "C3D8PT"}, 3, 8},
        {{"C3D20P", "C3D20RP"}, 3, 20},
        {{"DC2D3"}, 2, 3},
        {{"DC2D4"}, 2, 4},
        {{"DC2D6"}, 2, 6},
        {{"DC2D8"}, 2, 8},
        {{"DC3D4"}, 3, 4},
        {{"DC3D8"}, 3, 8},
        {{"DC3D10"}, 3, 10},
        {{"DC3D15"}, 3, 15},
        {{"DC3D20"}, 3, 20},
    };
    // Counts the names visited, so that dropping one from the table by accident fails the test
    // instead of quietly checking less.
    std::size_t count = 0;
    for (auto const& row : original)
    {
        for (char const* name : row.names)
        {
            ++count;
            auto const* entry = findAbaqusElementType(name);
            // ASSERT rather than EXPECT, because the lines below dereference the entry and must
            // not run on null.
            ASSERT_NE(entry, nullptr) << name;
            EXPECT_EQ(entry->dimension, row.dimension) << name;
            EXPECT_EQ(entry->node_count, row.node_count) << name;
        }
    }
    EXPECT_EQ(count, 48u);
}

TEST(AbaqusElementTypes, CatalogueClassifiesEachName)
{
    struct Row
    {
        char const* name;
        CellType kind;
        int dimension, node_count;
        bool quadratic, plane_stress;
        // The largest node count the type can take. A linear type has that of its quadratic
        // counterpart, so C3D8H with 8 nodes has 20 and CPS3 with 3 has 6, while a quadratic type
        // has its own count, as C3D10M has 10.
        int maximum_nodes;
    };
    std::vector<Row> const rows = {
        {"C3D8H", CellType::HEX8, 3, 8, false, false, 20},
        {"C3D8I", CellType::HEX8, 3, 8, false, false, 20},
        {"C3D8IH", CellType::HEX8, 3, 8, false, false, 20},
        {"C3D8RH", CellType::HEX8, 3, 8, false, false, 20},
        {"C3D8HT", CellType::HEX8, 3, 8, false, false, 20},
        {"C3D8RHT", CellType::HEX8, 3, 8, false, false, 20},
        {"C3D8RP", CellType::HEX8, 3, 8, false, false, 20},
        {"C3D4H", CellType::TET4, 3, 4, false, false, 10},
        {"C3D6H", CellType::PRISM6, 3, 6, false, false, 15},
        {"C3D10H", CellType::TET10, 3, 10, true, false, 10},
        {"C3D10M", CellType::TET10, 3, 10, true, false, 10},
        {"C3D10MH", CellType::TET10, 3, 10, true, false, 10},
        {"C3D10MT", CellType::TET10, 3, 10, true, false, 10},
        {"C3D10HS", CellType::TET10, 3, 10, true, false, 10},
        {"C3D15H", CellType::PRISM15, 3, 15, true, false, 15},
        {"C3D20H", CellType::HEX20, 3, 20, true, false, 20},
        {"C3D20RH", CellType::HEX20, 3, 20, true, false, 20},
        {"C3D20HT", CellType::HEX20, 3, 20, true, false, 20},
        {"C3D20RHT", CellType::HEX20, 3, 20, true, false, 20},
        {"C3D20RPH", CellType::HEX20, 3, 20, true, false, 20},
        {"CPE4I", CellType::QUAD4, 2, 4, false, false, 8},
        {"CPS4I", CellType::QUAD4, 2, 4, false, true, 8},
        {"CPS3", CellType::TRI3, 2, 3, false, true, 6},
        {"CPE6M", CellType::TRI6, 2, 6, true, false, 6},
        {"CPS6M", CellType::TRI6, 2, 6, true, true, 6},
        {"CPE8R", CellType::QUAD8, 2, 8, true, false, 8},
        {"CPS8R", CellType::QUAD8, 2, 8, true, true, 8},
        {"CPE8H", CellType::QUAD8, 2, 8, true, false, 8},
        {"CPE8RH", CellType::QUAD8, 2, 8, true, false, 8},
        {"DC2D3", CellType::TRI3, 2, 3, false, false, 6},
        {"DC2D8", CellType::QUAD8, 2, 8, true, false, 8},
        {"DC3D6", CellType::PRISM6, 3, 6, false, false, 15},
        {"DC3D20", CellType::HEX20, 3, 20, true, false, 20},
    };
    for (auto const& row : rows)
    {
        auto const* entry = findAbaqusElementType(row.name);
        ASSERT_NE(entry, nullptr) << row.name;
        EXPECT_EQ(entry->kind, row.kind) << row.name;
        EXPECT_EQ(entry->dimension, row.dimension) << row.name;
        EXPECT_EQ(entry->node_count, row.node_count) << row.name;
        EXPECT_EQ(entry->quadratic, row.quadratic) << row.name;
        EXPECT_EQ(entry->plane_stress, row.plane_stress) << row.name;
        EXPECT_EQ(maximumNodeCount(*entry), row.maximum_nodes) << row.name;
    }
    // Every plane stress type is a CPS type and every CPS type is plane stress.
    for (auto const& [name, entry] : abaqusElementTypes())
        EXPECT_EQ(entry.plane_stress, name.rfind("CPS", 0) == 0) << name;
    // Exact names only: no lower case, no blanks, no pyramids, no other families.
    for (char const* name : {"S4R", "c3d8", "B31", "T3D2", "C3D8 ", " C3D8", "", "C3D5", "C3D8X",
                             "CAX4", "R3D3", "XC3D8"})
        EXPECT_EQ(findAbaqusElementType(name), nullptr) << name;
}

// Covers names that share their first letters but differ in reason, so one letter is not enough to
// tell them apart: S4R is a shell while SPRINGA is a spring, and a bare D is a network while DS4
// is a shell and DASHPOTA a dashpot. The empty name and a name of no known family each have their
// own answer.
TEST(AbaqusElementTypes, TypesOutsideTheCatalogueSayWhy)
{
    std::vector<std::pair<char const*, char const*>> const rows = {
        {"CAX4R", "axisymmetric"},
        {"DCAX8", "axisymmetric"},
        {"CGAX4", "axisymmetric"},
        {"CPEG4", "generalized plane strain"},
        {"S4R", "shell"},
        {"S3", "shell"},
        {"STRI65", "shell"},
        {"SC8R", "shell"},
        {"DS4", "shell"},
        {"SAX1", "shell"},
        {"M3D4", "membrane"},
        {"B31", "beam"},
        {"B32R", "beam"},
        {"PIPE21", "beam"},
        {"T3D2", "truss"},
        {"T2D2", "truss"},
        {"R3D3", "rigid"},
        {"R3D4", "rigid"},
        {"RB3D2", "rigid"},
        {"SPRINGA", "spring"},
        {"SPRING1", "spring"},
        {"DASHPOTA", "dashpot"},
        {"GAPUNI", "gap"},
        {"CONN3D2", "connector"},
        {"COH3D8", "cohesive"},
        {"GK3D8", "gasket"},
        {"CIN3D8", "infinite"},
        {"CINPE4", "infinite"},
        {"D", "network"},
        {"F3D8", "fluid"},
        {"F3D8R", "fluid"},
        {"MASS", "point mass"},
        {"AC3D8", "acoustic"},
        {"U1", "user element"},
        {"C3D5", "solid type not converted"},
        {"C3D27", "solid type not converted"},
        {"", "no TYPE= given"},
        {"FOO", "unknown type"},
    };
    for (auto const& [name, reason] : rows)
        EXPECT_EQ(notConvertedReason(name), reason) << name;
}

TEST(AbaqusElementTypes, CreateElementChoosesTheKindByTypeAndNodeCount)
{
    // Owns the nodes, while the elements made below only point into it. It must therefore outlive
    // them and must not grow once pointers have been handed out. It holds 21 nodes, one more than
    // the largest kind uses, so that a surplus can be tested on C3D20 too.
    std::vector<MeshLib::Node> storage;
    storage.reserve(21);
    for (std::size_t i = 0; i < 21; ++i)
        storage.emplace_back(static_cast<double>(i), 0.0, 0.0, i);
    // Returns pointers to the first k nodes in storage order; k must not exceed 21.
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
        std::optional<CellType> kind; // none: not created
    };
    // The type sets the least number of nodes and the count may raise the kind. C3D8R with 20
    // nodes becomes HEX20, but C3D8 with 9 stays HEX8 because 9 falls short of 20. Too few nodes
    // give no element: C3D8 with 7 fails, and C3D20 with 8 is not lowered to HEX8.
    std::vector<Case> const cases = {
        {"C3D8R", 8, CellType::HEX8},    {"C3D8R", 20, CellType::HEX20},
        {"C3D8", 9, CellType::HEX8},     {"C3D8", 7, std::nullopt},
        {"C3D20", 20, CellType::HEX20},  {"C3D20", 21, CellType::HEX20},
        {"C3D20", 8, std::nullopt},      {"CPS4", 5, CellType::QUAD4},
        {"CPS4", 8, CellType::QUAD8},    {"CPS4", 3, std::nullopt},
        {"CPS3", 3, CellType::TRI3},     {"CPE3", 6, CellType::TRI6},
        {"CPE6", 6, CellType::TRI6},     {"CPS8", 8, CellType::QUAD8},
        {"C3D4", 4, CellType::TET4},     {"C3D4T", 10, CellType::TET10},
        {"C3D10", 10, CellType::TET10},  {"C3D6", 6, CellType::PRISM6},
        {"C3D6", 15, CellType::PRISM15}, {"DC3D15", 15, CellType::PRISM15},
        {"DC3D15", 6, std::nullopt},     {"DC2D4", 4, CellType::QUAD4},
    };
    for (auto const& c : cases)
    {
        // A fresh capture for each case, so the text compared below comes from this case alone.
        LogCapture log;
        // createElement hands back a raw pointer, which the unique_ptr takes over and frees at the
        // end of each pass.
        std::unique_ptr<MeshLib::Element> const element(createElement(c.type, first(c.k), 42));
        if (!c.kind)
        {
            EXPECT_EQ(element, nullptr) << c.type << " " << c.k;
            // The whole text is compared, newline included, so a second message or a missing one
            // fails as well.
            EXPECT_EQ(log.text(), "warning: Could not create element for type " + c.type +
                                      " with " + std::to_string(c.k) + " nodes\n");
            continue;
        }
        ASSERT_NE(element, nullptr) << c.type << " " << c.k;
        EXPECT_EQ(element->getCellType(), *c.kind) << c.type << " " << c.k;
        // elementKind must give the same answer as createElement for the same type and count, as
        // the two are asked separately.
        EXPECT_EQ(elementKind(*findAbaqusElementType(c.type), c.k), *c.kind)
            << c.type << " " << c.k;
        EXPECT_EQ(element->getID(), 42u);
        // The first nodes, in the given order.
        for (unsigned i = 0; i < element->getNodeCount(); ++i)
            EXPECT_EQ(element->getNode(i), &storage[i]);
        // Surplus nodes are dropped without a warning, as with the ninth node of C3D8.
        EXPECT_EQ(log.text(), "");
    }

    // Eight nodes would be enough for C3D8, so it is the name that causes the refusal here, and
    // the warning differs from the one for too few nodes.
    for (std::string const type : {"S4R", "c3d8", ""})
    {
        LogCapture log;
        EXPECT_EQ(createElement(type, first(8), 0), nullptr);
        EXPECT_EQ(log.text(), "warning: Unsupported ABAQUS element type: " + type + "\n");
    }
}

// The README lists the converted types by kind; the list must be the
// catalogue's, name for name.
TEST(AbaqusElementTypes, ReadmeListsTheCatalogue)
{
    std::string const readme = testing_helpers::readFile(testing_helpers::sourcePath("README.md"));
    auto const begin = readme.find("<!-- element-types -->");
    auto const end = readme.find("<!-- /element-types -->");
    // Both markers must be found before the text is cut out, since substr throws when it is given
    // npos as its start.
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // The keys must match the wording of the README's first column exactly; a new kind of element
    // needs an entry here as well.
    std::map<std::string, CellType> const kinds = {
        {"triangle, 3 nodes", CellType::TRI3},    {"quadrilateral, 4 nodes", CellType::QUAD4},
        {"triangle, 6 nodes", CellType::TRI6},    {"quadrilateral, 8 nodes", CellType::QUAD8},
        {"tetrahedron, 4 nodes", CellType::TET4}, {"prism, 6 nodes", CellType::PRISM6},
        {"hexahedron, 8 nodes", CellType::HEX8},  {"tetrahedron, 10 nodes", CellType::TET10},
        {"prism, 15 nodes", CellType::PRISM15},   {"hexahedron, 20 nodes", CellType::HEX20}};
    std::map<std::string, CellType> listed;
    std::istringstream table(readme.substr(begin, end - begin));
    for (std::string line; std::getline(table, line);)
    {
        // | kind | NAME NAME ... |
        if (line.rfind("| ", 0) != 0 || line.find("---") != std::string::npos ||
            line.find("| kind |") == 0)
            continue;
        // The search needs a blank before the bar, so it passes over the bar that opens the line.
        // In "| prism, 6 nodes | C3D6 |" it finds position 16; the kind is then the 14 characters
        // from position 2, and the names start at 19.
        auto const bar = line.find(" | ");
        std::string const kind = line.substr(2, bar - 2);
        // Stops at an unknown kind, because kinds.at below would throw on it.
        ASSERT_TRUE(kinds.contains(kind)) << kind;
        std::istringstream names(line.substr(bar + 3));
        // Reads names parted by blanks up to the closing bar, which must stand apart from the last
        // name. emplace refuses a name already present, even under another kind, and that is
        // reported as listed twice.
        for (std::string name; names >> name && name != "|";)
            EXPECT_TRUE(listed.emplace(name, kinds.at(kind)).second) << name << " listed twice";
    }
    // Reduces the catalogue to name and kind, the form in which the README was read. Comparing
    // whole maps catches a name missing from either side as well as one listed under the wrong
    // kind.
    std::map<std::string, CellType> catalogue;
    for (auto const& [name, entry] : abaqusElementTypes())
        catalogue.emplace(name, entry.kind);
    EXPECT_EQ(listed, catalogue);
}
