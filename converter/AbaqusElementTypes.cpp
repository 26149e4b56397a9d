/*
 * Turns an Abaqus element type name and a list of nodes into a mesh element. A fixed table maps
 * each name to a dimension and a nominal node count, and the nodes actually given then decide
 * between the linear and the quadratic kind. createElement looks the name up, picks the kind,
 * checks that enough nodes are there and only then builds the element. The table is shared by all
 * threads and constant once built, while each thread remembers its own last successful lookup.
 */
#include "converter/AbaqusElementTypes.h"

#include "BaseLib/Logging.h"
#include "MeshLib/CellType.h"
#include "MeshLib/Elements/Elements.h"

namespace
{
using MeshLib::CellType;

/// The element kind for a type of dimension d and node count n given k
/// nodes: a linear type given its quadratic partner's node count becomes
/// the quadratic kind.
CellType cellTypeFor(int d, int n, std::size_t k)
{
    // Only an exact match with the quadratic count upgrades a linear type: C3D8 with 20 nodes
    // becomes HEX20, with 9 it stays HEX8. A quadratic type is never lowered, so C3D20 with 8
    // nodes still gives HEX20 and fails the count check in createElement.
    if (d == 2)
    {
        switch (n)
        {
            case 3:
                return k == 6 ? CellType::TRI6 : CellType::TRI3;
            case 4:
                return k == 8 ? CellType::QUAD8 : CellType::QUAD4;
            case 6:
                return CellType::TRI6;
            case 8:
                return CellType::QUAD8;
        }
    }
    if (d == 3)
    {
        switch (n)
        {
            case 4:
                return k == 10 ? CellType::TET10 : CellType::TET4;
            case 6:
                return k == 15 ? CellType::PRISM15 : CellType::PRISM6;
            case 8:
                return k == 20 ? CellType::HEX20 : CellType::HEX8;
            case 10:
                return CellType::TET10;
            case 15:
                return CellType::PRISM15;
            case 20:
                return CellType::HEX20;
        }
    }
    // Reached for any dimension and count without a case; nodeCountOf turns this into 0, which
    // createElement rejects.
    return CellType::INVALID;
}

// Must know each kind that cellTypeFor can return: a kind missing here counts as 0 nodes, and
// createElement would refuse it.
std::size_t nodeCountOf(CellType type)
{
    switch (type)
    {
        case CellType::TRI3:
            return 3;
        case CellType::TRI6:
            return 6;
        case CellType::QUAD4:
            return 4;
        case CellType::QUAD8:
            return 8;
        case CellType::TET4:
            return 4;
        case CellType::TET10:
            return 10;
        case CellType::PRISM6:
            return 6;
        case CellType::PRISM15:
            return 15;
        case CellType::HEX8:
            return 8;
        case CellType::HEX20:
            return 20;
        default:
            return 0;
    }
}
}  // namespace

std::map<std::string, AbaqusElementType> const& abaqusElementTypes()
{
    // Built on the first call, with initialization that C++ makes thread-safe, and constant
    // afterwards. Entries therefore keep their addresses until the program ends, which lets
    // findAbaqusElementType hand out and remember pointers to them.
    static std::map<std::string, AbaqusElementType> const table = []
    {
        std::map<std::string, AbaqusElementType> t;
        auto add = [&t](std::initializer_list<char const*> names, std::int32_t dimension,
                        std::int32_t node_count)
        {
            // emplace keeps an existing entry, so a name listed twice would keep its first
            // dimension and count.
            for (auto const* name : names)
                t.emplace(name, AbaqusElementType{dimension, node_count});
        };
        add({"CPS3", "CPS3T", "CPE3", "CPE3T", "CPE3H"}, 2, 3);
        add({"CPS4", "CPS4R", "CPS4T", "CPE4", "CPE4R", "CPE4T", "CPE4H", "CPE4RT"}, 2, 4);
        add({"CPS6", "CPE6", "CPE6T"}, 2, 6);
        add({"CPS8", "CPE8", "CPE8T"}, 2, 8);
        add({"C3D4", "C3D4T"}, 3, 4);
        add({"C3D6", "C3D6T"}, 3, 6);
        add({"C3D8", "C3D8R", "C3D8T"}, 3, 8);
        add({"C3D10", "C3D10T"}, 3, 10);
        add({"C3D15"}, 3, 15);
        add({"C3D20", "C3D20R", "C3D20T"}, 3, 20);
        add({"CPE4P"}, 2, 4);
        add({"CPE8P", "CPE8RP"}, 2, 8);
        add({"C3D8P", "C3D8PT"}, 3, 8);
        add({"C3D20P", "C3D20RP"}, 3, 20);
        add({"DC2D3"}, 2, 3);
        add({"DC2D4"}, 2, 4);
        add({"DC2D6"}, 2, 6);
        add({"DC2D8"}, 2, 8);
        add({"DC3D4"}, 3, 4);
        add({"DC3D8"}, 3, 8);
        add({"DC3D10"}, 3, 10);
        add({"DC3D15"}, 3, 15);
        add({"DC3D20"}, 3, 20);
        return t;
    }();
    return table;
}

AbaqusElementType const* findAbaqusElementType(std::string const& type)
{
    // Decks list their elements type by type: the type found last is tried
    // before the table.
    thread_local std::string last_type;
    // One per thread, so no lock is needed. It changes together with last_type; null means that
    // nothing has been found yet, and the test below needs that because last_type starts out
    // empty.
    thread_local AbaqusElementType const* last_entry = nullptr;
    if (last_entry != nullptr && type == last_type)
    {
        return last_entry;
    }
    auto const& table = abaqusElementTypes();
    auto const it = table.find(type);
    if (it == table.end())
    {
        // A miss leaves the remembered entry alone, so an unsupported name between two runs of a
        // known type does not cost that type its shortcut.
        return nullptr;
    }
    last_type = type;
    last_entry = &it->second;
    return last_entry;
}

MeshLib::Element* createElement(std::string const& type,
                                std::vector<MeshLib::Node*> const& nodes, std::uint64_t id)
{
    auto const* entry = findAbaqusElementType(type);
    if (!entry)
    {
        ZEB_WARN("Unsupported ABAQUS element type: {:s}", type);
        return nullptr;
    }
    auto const cell_type = cellTypeFor(entry->dimension, entry->node_count, nodes.size());
    std::size_t const needed = nodeCountOf(cell_type);
    // A count of 0 means no kind was found. Surplus nodes are accepted: 9 nodes for C3D8 pass,
    // since HEX8 needs 8, while 7 are refused before the array is handed on.
    if (needed == 0 || nodes.size() < needed)
    {
        ZEB_WARN("Could not create element for type {:s} with {:d} nodes", type, nodes.size());
        return nullptr;
    }
    return MeshLib::createElement(cell_type, nodes.data(), id);
}
