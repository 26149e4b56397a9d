/*
 * Turns a cell type known at run time into the matching compile-time element kind, to build
 * elements or look up face tables. createElement() makes a single heap element, while
 * ElementBlocks::create() places elements of one kind together in growing blocks. Both go through
 * forKind(), which hands the kind to a generic lambda, and both copy the node pointers into a
 * fixed-size array first. faceNodeIndices() answers from the rule tables without needing an
 * element.
 */
#include "MeshLib/Elements/Elements.h"

#include "MeshLib/ItemArray.h"

#include <algorithm>
#include <array>
#include <memory>
#include <type_traits>
#include <vector>

namespace MeshLib
{
// A kind added to this list also needs a case in forKind() and in faceNodeIndices(), or its cell
// type ends in their default branches.
template class TemplateElement<PointRule1>;
template class TemplateElement<LineRule2>;
template class TemplateElement<LineRule3>;
template class TemplateElement<TriRule3>;
template class TemplateElement<TriRule6>;
template class TemplateElement<QuadRule4>;
template class TemplateElement<QuadRule8>;
template class TemplateElement<TetRule4>;
template class TemplateElement<TetRule10>;
template class TemplateElement<HexRule8>;
template class TemplateElement<HexRule20>;
template class TemplateElement<PrismRule6>;
template class TemplateElement<PrismRule15>;
template class TemplateElement<PyramidRule5>;
template class TemplateElement<PyramidRule13>;

namespace
{
// Reads exactly n_all_nodes pointers, so the caller must supply that many: 20 for HEX20, middle
// nodes included.
template <typename E>
std::array<Node*, E::n_all_nodes> nodeArray(Node* const* nodes)
{
    std::array<Node*, E::n_all_nodes> a{};
    std::copy_n(nodes, E::n_all_nodes, a.begin());
    return a;
}

template <typename E>
std::span<unsigned const> facesOf(unsigned i)
{
    // n_boundaries rather than n_faces, which is 0 for 2D kinds. TRI3 thus accepts 0 to 2, and
    // points and lines accept no index.
    if (i >= E::RuleType::n_boundaries)
    {
        return {};
    }
    return E::faceNodeIndices(i);
}

/// make(std::type_identity<E>{}) for the element kind E of the cell type;
/// null for cell types without a kind.
template <typename Make>
Element* forKind(CellType type, Make&& make)
{
    switch (type)
    {
    case CellType::POINT1:
        // type_identity carries the kind as a type, so no element has to be constructed to select
        // it.
        return make(std::type_identity<Point>{});
    case CellType::LINE2:
        return make(std::type_identity<Line>{});
    case CellType::LINE3:
        return make(std::type_identity<Line3>{});
    case CellType::TRI3:
        return make(std::type_identity<Tri>{});
    case CellType::TRI6:
        return make(std::type_identity<Tri6>{});
    case CellType::QUAD4:
        return make(std::type_identity<Quad>{});
    case CellType::QUAD8:
        return make(std::type_identity<Quad8>{});
    case CellType::TET4:
        return make(std::type_identity<Tet>{});
    case CellType::TET10:
        return make(std::type_identity<Tet10>{});
    case CellType::HEX8:
        return make(std::type_identity<Hex>{});
    case CellType::HEX20:
        return make(std::type_identity<Hex20>{});
    case CellType::PRISM6:
        return make(std::type_identity<Prism>{});
    case CellType::PRISM15:
        return make(std::type_identity<Prism15>{});
    case CellType::PYRAMID5:
        return make(std::type_identity<Pyramid>{});
    case CellType::PYRAMID13:
        return make(std::type_identity<Pyramid13>{});
    // INVALID, QUAD9, HEX27 and PRISM18 end here, so callers must expect null.
    default:
        return nullptr;
    }
}

/// The blocks of element kind E: each new block holds twice as many as the
/// one before, up to `largest_block` elements.
template <typename E>
struct KindBlocks final : ElementBlocks::Kind
{
    static constexpr std::size_t first_block = 64;
    static constexpr std::size_t largest_block = std::size_t{1} << 16;

    E* emplace(std::array<Node*, E::n_all_nodes> const& nodes, std::size_t id)
    {
        // The test for emptiness comes first because back() on an empty vector is undefined.
        if (blocks.empty() || blocks.back()->size() == capacity)
        {
            // Blocks hold 64, 128, 256 and so on up to 65536 elements. The first three take 448
            // together, so the 449th element opens a block of 512.
            capacity = blocks.empty() ? first_block : std::min(2 * capacity, largest_block);
            blocks.push_back(std::make_unique<ItemArray<E>>(capacity));
        }
        return blocks.back()->emplace(nodes, id);
    }

    // Held by pointer, so growth of the vector moves the pointers and leaves the ItemArray objects
    // in place.
    std::vector<std::unique_ptr<ItemArray<E>>> blocks;
    std::size_t capacity = 0;
};
} // namespace

// The element comes from new and belongs to the caller.
Element* createElement(CellType type, Node* const* nodes, std::size_t id)
{
    return forKind(type,
                   [&]<typename E>(std::type_identity<E>) -> Element*
                   { return new E(nodeArray<E>(nodes), id); });
}

ElementBlocks::ElementBlocks() = default;
ElementBlocks::~ElementBlocks() = default;

// The element lives in a block of its kind, so the caller must not delete it, unlike one from
// createElement().
Element* ElementBlocks::create(CellType type, Node* const* nodes, std::size_t id)
{
    return forKind(type,
                   [&]<typename E>(std::type_identity<E>) -> Element*
                   {
                       // The numeric cell type is the slot, 11 for HEX8; the blocks of a kind are
                       // made on its first use.
                       auto& kind = kinds_[static_cast<std::size_t>(type)];
                       if (!kind)
                           kind = std::make_unique<KindBlocks<E>>();
                       // The cast holds because slot and E both follow from type, so this slot is
                       // filled with KindBlocks of the same E.
                       return static_cast<KindBlocks<E>&>(*kind).emplace(nodeArray<E>(nodes), id);
                   });
}

std::span<unsigned const> faceNodeIndices(CellType type, unsigned i)
{
    switch (type)
    {
    case CellType::POINT1:
        return facesOf<Point>(i);
    case CellType::LINE2:
        return facesOf<Line>(i);
    case CellType::LINE3:
        return facesOf<Line3>(i);
    case CellType::TRI3:
        return facesOf<Tri>(i);
    case CellType::TRI6:
        return facesOf<Tri6>(i);
    case CellType::QUAD4:
        return facesOf<Quad>(i);
    case CellType::QUAD8:
        return facesOf<Quad8>(i);
    case CellType::TET4:
        return facesOf<Tet>(i);
    case CellType::TET10:
        return facesOf<Tet10>(i);
    case CellType::HEX8:
        return facesOf<Hex>(i);
    case CellType::HEX20:
        return facesOf<Hex20>(i);
    case CellType::PRISM6:
        return facesOf<Prism>(i);
    case CellType::PRISM15:
        return facesOf<Prism15>(i);
    case CellType::PYRAMID5:
        return facesOf<Pyramid>(i);
    case CellType::PYRAMID13:
        return facesOf<Pyramid13>(i);
    default:
        return {};
    }
}
} // namespace MeshLib
