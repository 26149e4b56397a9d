#include "MeshLib/Elements/Elements.h"

#include <algorithm>
#include <array>

namespace MeshLib
{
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
template <typename E>
Element* make(Node* const* nodes, std::size_t id)
{
    std::array<Node*, E::n_all_nodes> a;
    std::copy_n(nodes, E::n_all_nodes, a.begin());
    return new E(a, id);
}
}  // namespace

Element* createElement(CellType type, Node* const* nodes, std::size_t id)
{
    switch (type)
    {
        case CellType::POINT1:
            return make<Point>(nodes, id);
        case CellType::LINE2:
            return make<Line>(nodes, id);
        case CellType::LINE3:
            return make<Line3>(nodes, id);
        case CellType::TRI3:
            return make<Tri>(nodes, id);
        case CellType::TRI6:
            return make<Tri6>(nodes, id);
        case CellType::QUAD4:
            return make<Quad>(nodes, id);
        case CellType::QUAD8:
            return make<Quad8>(nodes, id);
        case CellType::TET4:
            return make<Tet>(nodes, id);
        case CellType::TET10:
            return make<Tet10>(nodes, id);
        case CellType::HEX8:
            return make<Hex>(nodes, id);
        case CellType::HEX20:
            return make<Hex20>(nodes, id);
        case CellType::PRISM6:
            return make<Prism>(nodes, id);
        case CellType::PRISM15:
            return make<Prism15>(nodes, id);
        case CellType::PYRAMID5:
            return make<Pyramid>(nodes, id);
        case CellType::PYRAMID13:
            return make<Pyramid13>(nodes, id);
        default:
            return nullptr;
    }
}
}  // namespace MeshLib
