/*
 * Resolves element type names by exact lookup in one table and turns a name plus a node count into
 * an element kind. Both createElement() overloads go through kindToCreate(), which finds the
 * entry, lets elementKind() choose between the linear and the quadratic kind, and checks the node
 * count before the nodes are passed on. For names the table lacks, notConvertedReason() gives a
 * reason from their leading characters alone. The table is built on first use and stays unchanged,
 * while each thread keeps its own last hit.
 */
#include "converter/model/AbaqusElementTypes.h"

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
    // Only the partner's exact count switches the kind: d = 3, n = 8 gives HEX20 for k = 20 but
    // HEX8 for k = 9 or 19. Types that are quadratic already ignore k, so too few nodes are not
    // noticed here but in kindToCreate().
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
    // Reached for any other pair of d and n, such as a default-constructed entry with both zero;
    // nodeCountOf() then gives 0 for it.
    return CellType::INVALID;
}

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

// Decides the dimension in the table below, where a kind not listed here counts as
// two-dimensional; a new volume kind has to be added here and in nodeCountOf().
bool isVolumeKind(CellType type)
{
    switch (type)
    {
    case CellType::TET4:
    case CellType::TET10:
    case CellType::PRISM6:
    case CellType::PRISM15:
    case CellType::HEX8:
    case CellType::HEX20:
        return true;
    default:
        return false;
    }
}

/// The node count of the quadratic partner of a linear type: the most node
/// labels an element of the type is made from. The type's own otherwise.
std::int32_t quadraticPartnerNodeCount(int d, std::int32_t n)
{
    // The counts returned here must match the values of k tested in cellTypeFor(), or an element
    // with maximumNodeCount() nodes would not become quadratic.
    if (d == 2 && (n == 3 || n == 4))
        return 2 * n;
    if (d == 3 && n == 4)
        return 10;
    // Multiply first: 6 * 5 / 2 is 15 and 8 * 5 / 2 is 20, whereas 5 / 2 alone would truncate to
    // 2.
    if (d == 3 && (n == 6 || n == 8))
        return n * 5 / 2;
    return n;
}
} // namespace

std::map<std::string, AbaqusElementType> const& abaqusElementTypes()
{
    // A function-local static is initialised once even when threads race for the first call. Map
    // entries do not move, so the pointers findAbaqusElementType() hands out and remembers stay
    // valid for the rest of the run.
    static std::map<std::string, AbaqusElementType> const table = []
    {
        std::map<std::string, AbaqusElementType> t;
        // The letters after the node count name the formulation, which the
        // domain does not keep: R reduced integration, H hybrid, I
        // incompatible modes, M modified, S and HS smoothed, T coupled
        // temperature, P pore pressure, E piezoelectric.
        auto add = [&t](CellType kind, bool plane_stress, std::initializer_list<char const*> names)
        {
            auto const nodes = static_cast<std::int32_t>(nodeCountOf(kind));
            std::int32_t const dimension = isVolumeKind(kind) ? 3 : 2;
            // The threshold depends on the dimension because 8 nodes mean a quadratic QUAD8 but a
            // linear HEX8. In 2D the linear kinds stop at 4 nodes and the quadratic ones start at
            // 6; in 3D the limits are 8 and 10.
            bool const quadratic = dimension == 2 ? nodes >= 6 : nodes >= 10;
            // emplace() keeps the first entry of a repeated name, so listing a name again under a
            // second kind would have no effect.
            for (auto const* name : names)
                t.emplace(name, AbaqusElementType{kind, dimension, nodes, quadratic, plane_stress});
        };
        // Plane strain
        add(CellType::TRI3, false, {"CPE3", "CPE3H", "CPE3E", "CPE3T"});
        add(CellType::QUAD4, false,
            {"CPE4", "CPE4H", "CPE4I", "CPE4IH", "CPE4R", "CPE4RH", "CPE4E", "CPE4P", "CPE4PH",
             "CPE4RP", "CPE4RPH", "CPE4T", "CPE4HT", "CPE4RT", "CPE4RHT"});
        add(CellType::TRI6, false,
            {"CPE6", "CPE6H", "CPE6M", "CPE6MH", "CPE6E", "CPE6MP", "CPE6MPH", "CPE6T", "CPE6MT",
             "CPE6MHT"});
        add(CellType::QUAD8, false,
            {"CPE8", "CPE8H", "CPE8R", "CPE8RH", "CPE8E", "CPE8RE", "CPE8P", "CPE8PH", "CPE8RP",
             "CPE8RPH", "CPE8T", "CPE8HT", "CPE8RT", "CPE8RHT"});
        // Plane stress
        add(CellType::TRI3, true, {"CPS3", "CPS3E", "CPS3T"});
        add(CellType::QUAD4, true, {"CPS4", "CPS4I", "CPS4R", "CPS4E", "CPS4T", "CPS4RT"});
        add(CellType::TRI6, true, {"CPS6", "CPS6M", "CPS6E", "CPS6MT"});
        add(CellType::QUAD8, true, {"CPS8", "CPS8R", "CPS8E", "CPS8RE", "CPS8T", "CPS8RT"});
        // Three-dimensional solids
        add(CellType::TET4, false, {"C3D4", "C3D4H", "C3D4E", "C3D4P", "C3D4T"});
        add(CellType::PRISM6, false, {"C3D6", "C3D6H", "C3D6E", "C3D6P", "C3D6T"});
        add(CellType::HEX8, false,
            {"C3D8",   "C3D8H",  "C3D8I",   "C3D8IH", "C3D8R",   "C3D8RH",  "C3D8S",
             "C3D8HS", "C3D8E",  "C3D8P",   "C3D8PH", "C3D8RP",  "C3D8RPH", "C3D8T",
             "C3D8HT", "C3D8RT", "C3D8RHT", "C3D8PT", "C3D8PHT", "C3D8RPT", "C3D8RPHT"});
        add(CellType::TET10, false,
            {"C3D10", "C3D10H", "C3D10I", "C3D10E", "C3D10M", "C3D10MH", "C3D10HS", "C3D10MP",
             "C3D10MPH", "C3D10T", "C3D10MT", "C3D10MHT", "C3D10MPT"});
        add(CellType::PRISM15, false, {"C3D15", "C3D15H", "C3D15E"});
        add(CellType::HEX20, false,
            {"C3D20", "C3D20H", "C3D20R", "C3D20RH", "C3D20E", "C3D20RE", "C3D20P", "C3D20PH",
             "C3D20RP", "C3D20RPH", "C3D20T", "C3D20HT", "C3D20RT", "C3D20RHT"});
        // Heat transfer
        add(CellType::TRI3, false, {"DC2D3"});
        add(CellType::QUAD4, false, {"DC2D4"});
        add(CellType::TRI6, false, {"DC2D6"});
        add(CellType::QUAD8, false, {"DC2D8"});
        add(CellType::TET4, false, {"DC3D4"});
        add(CellType::PRISM6, false, {"DC3D6"});
        add(CellType::HEX8, false, {"DC3D8"});
        add(CellType::TET10, false, {"DC3D10"});
        add(CellType::PRISM15, false, {"DC3D15"});
        add(CellType::HEX20, false, {"DC3D20"});
        return t;
    }();
    return table;
}

std::int32_t maximumNodeCount(AbaqusElementType const& type)
{
    return quadraticPartnerNodeCount(type.dimension, type.node_count);
}

MeshLib::CellType elementKind(AbaqusElementType const& type, std::size_t given_nodes)
{
    return cellTypeFor(type.dimension, type.node_count, given_nodes);
}

std::string_view notConvertedReason(std::string_view type)
{
    // substr() clamps to the length of the name, so a name shorter than the prefix compares
    // unequal instead of reading past the end.
    auto const starts = [type](std::string_view prefix)
    { return type.substr(0, prefix.size()) == prefix; };
    auto const digitAt = [type](std::size_t i)
    { return i < type.size() && type[i] >= '0' && type[i] <= '9'; };

    if (type.empty())
        return "no TYPE= given";
    // Families by their leading letters, the longer prefixes first.
    static constexpr std::pair<std::string_view, std::string_view> families[] = {
        {"DCCAX", "axisymmetric"},
        {"DCAX", "axisymmetric"},
        {"CGAX", "axisymmetric"},
        {"CAX", "axisymmetric"},
        {"CPEG", "generalized plane strain"},
        {"SPRING", "spring"},
        {"DASHPOT", "dashpot"},
        {"CONN", "connector"},
        {"COH", "cohesive"},
        {"GK", "gasket"},
        {"ACIN", "infinite"},
        {"CIN", "infinite"},
        {"GAP", "gap"},
        {"DGAP", "gap"},
        {"ITS", "gap"},
        {"MASS", "point mass"},
        {"ROTARYI", "rotary inertia"},
        {"SFM", "surface"},
        {"M3D", "membrane"},
        {"MAX", "membrane"},
        {"MGAX", "membrane"},
        {"MCL", "membrane"},
        {"DSAX", "shell"},
        {"SAX", "shell"},
        {"STRI", "shell"},
        {"SC6", "shell"},
        {"SC8", "shell"},
        {"PIPE", "beam"},
        {"ELBOW", "beam"},
        {"FRAME", "beam"},
        {"RB2D", "rigid"},
        {"RB3D", "rigid"},
        {"R2D", "rigid"},
        {"R3D", "rigid"},
        {"RAX", "rigid"},
        {"T2D", "truss"},
        {"T3D", "truss"},
        {"AC", "acoustic"},
        {"FC3D", "fluid"},
        {"F3D", "fluid"},
        {"F2D", "fluid"},
        {"DCOUP", "coupling"},
    };
    // The first match wins, so ACIN must stand before AC: ACIN3D4 would otherwise be called
    // acoustic instead of infinite. CPEG4 also has to be caught here, before the CPE test further
    // down.
    for (auto const& [prefix, reason] : families)
    {
        if (starts(prefix))
            return reason;
    }
    // These short prefixes need a digit next, since S, B, D and U begin many other names. S4R and
    // DS4 are shells, while DC3D8 is no network type because a C follows its D.
    if ((starts("S") && digitAt(1)) || (starts("DS") && digitAt(2)))
        return "shell";
    if (starts("B") && digitAt(1))
        return "beam";
    if (type == "D" || (starts("D") && digitAt(1)))
        return "network";
    if ((starts("U") && digitAt(1)) || (starts("VU") && digitAt(2)))
        return "user element";
    // The table is not consulted, so a converted name such as C3D8 would get this answer as well;
    // ask only after findAbaqusElementType() has returned null.
    if (starts("C3D") || starts("CPE") || starts("CPS") || starts("DC2D") || starts("DC3D"))
        return "solid type not converted";
    return "unknown type";
}

AbaqusElementType const* findAbaqusElementType(std::string const& type)
{
    // Decks list their elements type by type: the type found last is tried
    // before the table.
    thread_local std::string last_type;
    thread_local AbaqusElementType const* last_entry = nullptr;
    // The null test covers the first call on a thread, when last_type is still empty and would
    // equal an empty type name.
    if (last_entry != nullptr && type == last_type)
    {
        return last_entry;
    }
    auto const& table = abaqusElementTypes();
    auto const it = table.find(type);
    if (it == table.end())
    {
        return nullptr;
    }
    last_type = type;
    last_entry = &it->second;
    return last_entry;
}

namespace
{
/// The kind of element the type and node count select; INVALID, with a
/// warning, for an unsupported type or node count.
MeshLib::CellType kindToCreate(std::string const& type, std::size_t node_count)
{
    auto const* entry = findAbaqusElementType(type);
    if (!entry)
    {
        ZEB_WARN_CAPPED("Unsupported ABAQUS element type: {:s}", type);
        return MeshLib::CellType::INVALID;
    }
    auto const cell_type = elementKind(*entry, node_count);
    std::size_t const needed = nodeCountOf(cell_type);
    // Surplus nodes are accepted, missing ones are not: C3D8 with 9 nodes becomes a HEX8 over the
    // first 8, while C3D20 with 19 still selects HEX20, needs 20 and is refused.
    if (needed == 0 || node_count < needed)
    {
        ZEB_WARN_CAPPED("Could not create element for type {:s} with {:d} nodes", type, node_count);
        return MeshLib::CellType::INVALID;
    }
    return cell_type;
}
} // namespace

MeshLib::Element* createElement(std::string const& type, std::vector<MeshLib::Node*> const& nodes,
                                std::uint64_t id)
{
    auto const cell_type = kindToCreate(type, nodes.size());
    if (cell_type == MeshLib::CellType::INVALID)
        return nullptr;
    // The pointer carries no length; kindToCreate() has made sure that the vector holds as many
    // nodes as the kind needs.
    return MeshLib::createElement(cell_type, nodes.data(), id);
}

MeshLib::Element* createElement(std::string const& type, std::vector<MeshLib::Node*> const& nodes,
                                std::uint64_t id, MeshLib::ElementBlocks& blocks)
{
    auto const cell_type = kindToCreate(type, nodes.size());
    if (cell_type == MeshLib::CellType::INVALID)
        return nullptr;
    // Passes the same checks as the overload above, but the element belongs to blocks: the caller
    // must not delete it or use it after blocks is gone.
    return blocks.create(cell_type, nodes.data(), id);
}
