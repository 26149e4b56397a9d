#pragma once

#include "MeshLib/CellType.h"
#include "MeshLib/Elements/Element.h"
#include "MeshLib/Elements/ElementRules.h"
#include "MeshLib/Elements/TemplateElement.h"

#include <array>
#include <cstddef>
#include <memory>
#include <span>

namespace MeshLib
{
using Point = TemplateElement<PointRule1>;
using Line = TemplateElement<LineRule2>;
using Line3 = TemplateElement<LineRule3>;
using Tri = TemplateElement<TriRule3>;
using Tri6 = TemplateElement<TriRule6>;
using Quad = TemplateElement<QuadRule4>;
using Quad8 = TemplateElement<QuadRule8>;
using Tet = TemplateElement<TetRule4>;
using Tet10 = TemplateElement<TetRule10>;
using Hex = TemplateElement<HexRule8>;
using Hex20 = TemplateElement<HexRule20>;
using Prism = TemplateElement<PrismRule6>;
using Prism15 = TemplateElement<PrismRule15>;
using Pyramid = TemplateElement<PyramidRule5>;
using Pyramid13 = TemplateElement<PyramidRule13>;

extern template class TemplateElement<PointRule1>;
extern template class TemplateElement<LineRule2>;
extern template class TemplateElement<LineRule3>;
extern template class TemplateElement<TriRule3>;
extern template class TemplateElement<TriRule6>;
extern template class TemplateElement<QuadRule4>;
extern template class TemplateElement<QuadRule8>;
extern template class TemplateElement<TetRule4>;
extern template class TemplateElement<TetRule10>;
extern template class TemplateElement<HexRule8>;
extern template class TemplateElement<HexRule20>;
extern template class TemplateElement<PrismRule6>;
extern template class TemplateElement<PrismRule15>;
extern template class TemplateElement<PyramidRule5>;
extern template class TemplateElement<PyramidRule13>;

/// A new element of the kind with the given cell type over the first
/// node-count pointers of `nodes` (copied); null for INVALID, QUAD9, HEX27
/// and PRISM18, which have no element kind.
Element* createElement(CellType type, Node* const* nodes, std::size_t id = Element::no_id);

/// Elements of any kinds made in a few large blocks per kind instead of
/// one allocation each; they live as long as the blocks.
class ElementBlocks
{
public:
    ElementBlocks();
    ~ElementBlocks();
    ElementBlocks(ElementBlocks const&) = delete;
    ElementBlocks& operator=(ElementBlocks const&) = delete;

    /// createElement() in the blocks.
    Element* create(CellType type, Node* const* nodes, std::size_t id);

    /// The blocks of one kind.
    struct Kind
    {
        virtual ~Kind() = default;
    };

private:
    static constexpr std::size_t kind_count = static_cast<std::size_t>(CellType::PYRAMID13) + 1;
    std::array<std::unique_ptr<Kind>, kind_count> kinds_;
};

/// The local node indices of face i of the element kind with the given cell
/// type, read from the kind's rule table: what getFaceNodeIndices(i) of such
/// an element gives (the edge for 2D kinds). Empty when the kind has no face
/// i, for 1D and 0D kinds and for cell types without an element kind.
std::span<unsigned const> faceNodeIndices(CellType type, unsigned i);
} // namespace MeshLib
