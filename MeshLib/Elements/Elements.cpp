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
    std::array<Node*, E::n_all_nodes> a{};
    std::copy_n(nodes, E::n_all_nodes, a.begin());
    return new E(a, id);
}

template <typename E>
std::span<unsigned const> facesOf(unsigned i)
{
    if (i >= E::RuleType::n_boundaries)
    {
        return {};
    }
    return E::faceNodeIndices(i);
}
} // namespace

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
