/*
 * Computes size, boundaries, point containment and validity of mesh elements from the constant
 * tables of a rule class. Shape-dependent branches are chosen at compile time by the rule's
 * dimension or geometry type, so a rule is not asked for tables it has no use for. The tables hold
 * local indices that lead to nodes through nodes_, and edges and faces are built as new elements
 * over the same node pointers. Volumes and point tests of larger shapes are reduced to triangles
 * and tetrahedra. validate() combines the volume, checkNodeOrder() and, for some shapes, the flags
 * of faces.
 */
#pragma once

#include "BaseLib/Logging.h"
#include "MeshLib/Elements/Element.h"
#include "MeshLib/Elements/ElementRules.h"
#include "MeshLib/Node.h"
#include "geometry/GeometricBasics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <span>
#include <type_traits>

namespace MeshLib
{
namespace detail
{
// Tetrahedra that make up the 3D kinds, for volumes and point tests.
inline constexpr unsigned hex_tets[6][4] = {{4, 7, 5, 0}, {5, 3, 1, 0}, {5, 7, 3, 0},
                                            {5, 7, 6, 2}, {1, 3, 5, 2}, {3, 7, 5, 2}};
// The three tetrahedra share the diagonal from node 2 to node 3, so they fit together without
// overlap in a prism with flat sides.
inline constexpr unsigned prism_tets[3][4] = {{0, 1, 2, 3}, {1, 4, 2, 3}, {2, 4, 5, 3}};
// Same split along the base diagonal 0-2 as in pyramid_point_tets; only the vertex order of the
// second tetrahedron differs.
inline constexpr unsigned pyramid_volume_tets[2][4] = {{0, 1, 2, 4}, {2, 3, 0, 4}};
inline constexpr unsigned pyramid_point_tets[2][4] = {{0, 1, 2, 4}, {0, 2, 3, 4}};
} // namespace detail

/// The element kind described by `Rule`. All element behaviour is written
/// here once and reads the rule's constants.
template <typename Rule>
class TemplateElement final : public Element
{
public:
    using RuleType = Rule;
    static constexpr unsigned dimension = Rule::dimension;
    static constexpr unsigned n_all_nodes = Rule::n_all_nodes;
    // Corner nodes come first in the node order: loops up to n_base_nodes see the linear shape,
    // loops up to n_all_nodes also see the extra nodes of quadratic kinds.
    static constexpr unsigned n_base_nodes = Rule::n_base_nodes;

    /// Copies the node pointers.
    explicit TemplateElement(std::array<Node*, n_all_nodes> const& nodes, std::size_t id = no_id)
        : Element(id), nodes_(nodes)
    {
    }

    /// Copies the node pointers from a heap array of n_all_nodes entries
    /// (allocated with new[]) and frees that array.
    TemplateElement(Node** nodes, std::size_t id) : Element(id)
    {
        // Only the array of pointers is taken over and freed; the nodes themselves stay with their
        // owner. The caller must not use the array afterwards.
        std::copy_n(nodes, n_all_nodes, nodes_.begin());
        delete[] nodes;
    }

    // The result is a length, an area or a volume depending on the dimension. It is computed from
    // the corner nodes alone, so moving a midside node of a quadratic element does not change it.
    // Nothing is cached, so moved corners show up at the next call.
    double computeVolume() const override
    {
        constexpr auto type = Rule::mesh_elem_type;
        if constexpr (type == MeshElemType::POINT)
        {
            return 0.0;
        }
        else if constexpr (type == MeshElemType::LINE)
        {
            return std::sqrt(MathLib::sqrDist(*nodes_[0], *nodes_[1]));
        }
        else if constexpr (type == MeshElemType::TRIANGLE)
        {
            return MathLib::calcTriangleArea(*nodes_[0], *nodes_[1], *nodes_[2]);
        }
        else if constexpr (type == MeshElemType::QUAD)
        {
            // The quadrilateral is cut along the diagonal 0-2. A unit square gives 0.5 + 0.5 = 1.
            return MathLib::calcTriangleArea(*nodes_[0], *nodes_[1], *nodes_[2]) +
                   MathLib::calcTriangleArea(*nodes_[2], *nodes_[3], *nodes_[0]);
        }
        else if constexpr (type == MeshElemType::TETRAHEDRON)
        {
            return MathLib::calcTetrahedronVolume(*nodes_[0], *nodes_[1], *nodes_[2], *nodes_[3]);
        }
        else if constexpr (type == MeshElemType::HEXAHEDRON)
        {
            return sumOfTets(detail::hex_tets);
        }
        else if constexpr (type == MeshElemType::PRISM)
        {
            return sumOfTets(detail::prism_tets);
        }
        else
        {
            static_assert(type == MeshElemType::PYRAMID);
            return sumOfTets(detail::pyramid_volume_tets);
        }
    }

    Node const* getNode(unsigned i) const override { return nodes_[i]; }
    Node* getNode(unsigned i) override { return nodes_[i]; }
    void setNode(unsigned i, Node* node) override { nodes_[i] = node; }
    Node* const* getNodes() const override { return nodes_.data(); }
    unsigned getDimension() const override { return dimension; }

    // The edge is a new element without an id that the caller owns. It points to the same nodes as
    // this element, so it must not be used after those nodes are gone.
    std::unique_ptr<Element> getEdge(unsigned i) const override
    {
        if constexpr (Rule::n_edges == 0)
        {
            (void)i;
            return nullptr;
        }
        else
        {
            if (i >= Rule::n_edges)
            {
                ZEB_ERR("Error in MeshLib::Element::getEdge() - Index does not exist.");
                return nullptr;
            }
            using EdgeRule = typename Rule::EdgeRule;
            std::array<Node*, EdgeRule::n_all_nodes> edge_nodes{};
            for (unsigned k = 0; k < EdgeRule::n_all_nodes; ++k)
            {
                // The table row translates position k on the edge to a local index of this
                // element, and nodes_ translates that to the node. The row order becomes the node
                // order of the edge.
                edge_nodes[k] = nodes_[Rule::edge_nodes[i][k]];
            }
            return std::make_unique<TemplateElement<EdgeRule>>(edge_nodes);
        }
    }

    std::unique_ptr<Element> getFace(unsigned i) const override
    {
        if constexpr (dimension == 3)
        {
            if (i >= Rule::n_faces)
            {
                ZEB_ERR("Error in MeshLib::Element::getFace() - Index {:d} does not exist.", i);
                return nullptr;
            }
            using TriRule = typename Rule::TriFaceRule;
            using QuadRule = typename Rule::QuadFaceRule;
            // This has to be decided at compile time: makeFace<QuadRule> contains a static_assert
            // that would stop the build for rows narrower than a quadrilateral.
            if constexpr (face_row_width < QuadRule::n_all_nodes)
            {
                // Rows too narrow for a quadrilateral (tetrahedra): every
                // face is a triangle.
                return makeFace<TriRule>(i);
            }
            else
            {
                // Kinds with mixed faces are told apart by the node count of the single face. If
                // it equals that of the triangle rule the face is a triangle, otherwise it is a
                // quadrilateral.
                if (Rule::n_face_nodes[i] == TriRule::n_all_nodes)
                {
                    return makeFace<TriRule>(i);
                }
                return makeFace<QuadRule>(i);
            }
        }
        else if constexpr (dimension == 2)
        {
            // The faces of a 2D element are its edges, so the index check and the null result for
            // a bad index are those of getEdge().
            return getEdge(i);
        }
        else
        {
            (void)i;
            return nullptr;
        }
    }

    std::unique_ptr<Element> getBoundary(unsigned i) const override
    {
        if constexpr (dimension == 3)
        {
            return getFace(i);
        }
        else if constexpr (dimension == 2)
        {
            return getEdge(i);
        }
        else
        {
            // Lines and points have no boundary element to build. The request is reported as fatal
            // here, while getFace() answers it with null.
            ZEB_FATAL("TemplateElement::getBoundary for boundary {:d} failed.", i);
        }
    }

    unsigned getBoundaryCount() const override { return Rule::n_boundaries; }
    unsigned getEdgeCount() const override { return Rule::n_edges; }
    unsigned getFaceCount() const override { return Rule::n_faces; }
    unsigned getNeighborCount() const override { return Rule::n_neighbors; }
    unsigned getBaseNodeCount() const override { return n_base_nodes; }
    unsigned getNodeCount() const override { return n_all_nodes; }
    MeshElemType getGeometryType() const override { return Rule::mesh_elem_type; }
    CellType getCellType() const override { return Rule::cell_type; }

    // Takes local indices, not node ids, and accepts the two ends in either order.
    bool isEdge(unsigned i, unsigned j) const override
    {
        // A point has a one-entry placeholder edge table and no edges.
        if constexpr (Rule::n_edges > 0)
        {
            for (unsigned e = 0; e < Rule::n_edges; ++e)
            {
                // Only the two end nodes of the row are compared. A midside node in the third
                // place of a quadratic edge therefore never forms an edge with one of the ends.
                auto const& row = Rule::edge_nodes[e];
                if ((row[0] == i && row[1] == j) || (row[0] == j && row[1] == i))
                {
                    return true;
                }
            }
        }
        return false;
    }

    // eps is the tolerance of the test. Like the volume, the test sees the corner nodes only, so
    // curved sides of quadratic elements are treated as straight.
    bool containsPoint(MathLib::Point3d const& p, double eps) const override
    {
        constexpr auto type = Rule::mesh_elem_type;
        auto const& n = nodes_;
        if constexpr (type == MeshElemType::POINT)
        {
            return eps > MathLib::sqrDist(p, *n[0]);
        }
        else if constexpr (type == MeshElemType::LINE)
        {
            double const sqr_eps = eps * eps;
            // Points close to an end are accepted first, because the projection below rejects
            // those lying slightly beyond it.
            if (sqr_eps > MathLib::sqrDist(p, *n[0]) || sqr_eps > MathLib::sqrDist(p, *n[1]))
            {
                return true;
            }
            MathLib::Vector3 const dir = *n[1] - *n[0];
            double const len2 = MathLib::sqrNorm(dir);
            // Both ends coincide and p is near neither of them. Leaving here also avoids the
            // division by zero in the next step.
            if (len2 == 0)
            {
                return false;
            }
            // t is the position of the foot of p along the line, 0 at node 0 and 1 at node 1. For
            // ends (0,0,0) and (2,0,0) and p = (1,0.1,0), t = 2 / 4 = 0.5 and q = (1,0,0), so p is
            // inside for eps = 0.2.
            double const t = MathLib::dot(p - *n[0], dir) / len2;
            if (t < 0 || t > 1)
            {
                return false;
            }
            MathLib::Point3d const q(
                {(*n[0])[0] + t * dir[0], (*n[0])[1] + t * dir[1], (*n[0])[2] + t * dir[2]});
            return std::sqrt(MathLib::sqrDist(p, q)) < eps;
        }
        else if constexpr (type == MeshElemType::TRIANGLE)
        {
            return MathLib::isPointInTriangle(p, *n[0], *n[1], *n[2], eps);
        }
        else if constexpr (type == MeshElemType::QUAD)
        {
            // Uses the same diagonal 0-2 as computeVolume(); a point in either triangle is enough.
            return MathLib::isPointInTriangle(p, *n[0], *n[1], *n[2], eps) ||
                   MathLib::isPointInTriangle(p, *n[0], *n[2], *n[3], eps);
        }
        else if constexpr (type == MeshElemType::TETRAHEDRON)
        {
            return MathLib::isPointInTetrahedron(p, *n[0], *n[1], *n[2], *n[3], eps);
        }
        else if constexpr (type == MeshElemType::HEXAHEDRON)
        {
            return inAnyTet(p, eps, detail::hex_tets);
        }
        else if constexpr (type == MeshElemType::PRISM)
        {
            return inAnyTet(p, eps, detail::prism_tets);
        }
        else
        {
            static_assert(type == MeshElemType::PYRAMID);
            return inAnyTet(p, eps, detail::pyramid_point_tets);
        }
    }

    // Starts from cleared flags and sets one for each check that fails, so a result with no flag
    // set means that the checks made for this shape passed.
    ElementErrorFlags validate() const override
    {
        constexpr auto type = Rule::mesh_elem_type;
        constexpr auto zero_volume = static_cast<std::size_t>(ElementErrorFlag::ZeroVolume);
        constexpr auto non_coplanar = static_cast<std::size_t>(ElementErrorFlag::NonCoplanar);
        constexpr auto non_convex = static_cast<std::size_t>(ElementErrorFlag::NonConvex);
        constexpr auto node_order = static_cast<std::size_t>(ElementErrorFlag::NodeOrder);

        ElementErrorFlags flags;
        // The limit is absolute and the same for lengths, areas and volumes, so it does not scale
        // with the size of the mesh.
        flags[zero_volume] = computeVolume() < 2.220446049250313e-16;
        auto const& n = nodes_;
        if constexpr (type == MeshElemType::TRIANGLE || type == MeshElemType::TETRAHEDRON)
        {
            flags[node_order] = !checkNodeOrder();
        }
        else if constexpr (type == MeshElemType::QUAD)
        {
            flags[non_coplanar] = !MathLib::isCoplanar(*n[0], *n[1], *n[2], *n[3]);
            // The convexity test is skipped for a quadrilateral without area, which then reports
            // ZeroVolume but not NonConvex.
            if (!flags[zero_volume])
            {
                // Each diagonal in turn serves as the dividing line for the two nodes off it: 1-3
                // for nodes 0 and 2, then 0-2 for nodes 1 and 3. Failing one of the two sets the
                // flag.
                flags[non_convex] = !(MathLib::dividedByLine(*n[1], *n[3], *n[0], *n[2]) &&
                                      MathLib::dividedByLine(*n[0], *n[2], *n[1], *n[3]));
            }
            flags[node_order] = !checkNodeOrder();
        }
        else if constexpr (type == MeshElemType::HEXAHEDRON)
        {
            // Problems of the faces are merged into the flags of the solid, and the loop ends
            // early once no further flag could be added.
            for (unsigned i = 0; i < Rule::n_faces && !flags.all(); ++i)
            {
                flags |= getFace(i)->validate();
            }
            // Assigned, not merged: the node-order bits of the faces come from the 2D test, which
            // looks at the z direction only and says nothing about a face in space. The 3D test
            // replaces them.
            flags[node_order] = !checkNodeOrder();
        }
        else if constexpr (type == MeshElemType::PRISM)
        {
            for (unsigned i = 1; i < 4; ++i)
            {
                auto const face = getFace(i);
                if (face->getCellType() == CellType::QUAD4)
                {
                    flags |= face->validate();
                }
                else
                {
                    flags[node_order] = true;
                }
            }
            flags[node_order] = !checkNodeOrder();
        }
        else if constexpr (type == MeshElemType::PYRAMID)
        {
            // Only a linear base is checked for its shape; the node order
            // comes from the orientation test for both orders.
            auto const base = getFace(4);
            if (base->getCellType() == CellType::QUAD4)
            {
                flags |= base->validate();
            }
            flags[node_order] = !checkNodeOrder();
        }
        return flags;
    }

    // Hands the array to the constructor that frees it, so nodes must come from new[]. The new
    // element starts without the neighbors of this one.
    Element* clone(Node** nodes, std::size_t id) const override
    {
        return new TemplateElement(nodes, id);
    }

    // Keeps the id and the neighbor links and shares the nodes instead of copying them. The caller
    // owns the returned element.
    Element* clone() const override
    {
        auto* copy = new TemplateElement(nodes_, getID());
        copy->copyNeighbors(*this);
        return copy;
    }

    double getContent() const override { return computeVolume(); }

    // Finds the face (3D), edge (2D) or end (1D) by comparing node pointers, so equal coordinates
    // in different nodes do not match. The first 3, 2 or 1 entries of nodes are read, depending on
    // the dimension, and their order does not matter.
    unsigned identifyFace(Node const* const* nodes) const override
    {
        if constexpr (dimension == 3)
        {
            for (unsigned f = 0; f < Rule::n_faces; ++f)
            {
                // The given nodes must be distinct, since pairs are counted: {a, a, b} would also
                // reach 3 on a face that holds a and b.
                if (countMatches(Rule::face_nodes[f], nodes, 3) == 3)
                {
                    return f;
                }
            }
        }
        else if constexpr (dimension == 2)
        {
            for (unsigned e = 0; e < Rule::n_edges; ++e)
            {
                if (countMatches(Rule::edge_nodes[e], nodes, 2) == 2)
                {
                    return e;
                }
            }
        }
        else if constexpr (dimension == 1)
        {
            // The boundaries of a line are its two end nodes, numbered like the local nodes; a
            // midside node is not a boundary.
            if (nodes[0] == nodes_[0])
            {
                return 0;
            }
            if (nodes[0] == nodes_[1])
            {
                return 1;
            }
        }
        else
        {
            if (nodes[0] == nodes_[0])
            {
                return 0;
            }
        }
        return no_face;
    }

    // In 3D the first three nodes of each face must run counter-clockwise when seen from outside.
    // In 2D the first three nodes must run counter-clockwise when seen from positive z. Lines and
    // points have no order to violate.
    bool checkNodeOrder() const override
    {
        if constexpr (dimension == 3)
        {
            MathLib::Vector3 c{0, 0, 0};
            for (unsigned i = 0; i < n_base_nodes; ++i)
            {
                for (int k = 0; k < 3; ++k)
                {
                    c[k] += (*nodes_[i])[k];
                }
            }
            for (int k = 0; k < 3; ++k)
            {
                c[k] /= n_base_nodes;
            }
            // The mean of the corners serves as an inside point, from which the vector v to a face
            // points outwards.
            MathLib::Point3d const center(c);
            for (unsigned f = 0; f < Rule::n_faces; ++f)
            {
                auto const& row = Rule::face_nodes[f];
                Node const& f0 = *nodes_[row[0]];
                Node const& f1 = *nodes_[row[1]];
                Node const& f2 = *nodes_[row[2]];
                MathLib::Vector3 const v = f1 - center;
                MathLib::Vector3 const normal = MathLib::cross(f0 - f1, f2 - f1);
                // The cross product points inwards for a correct face. With the center at the
                // origin and f0 = (0,0,1), f1 = (1,0,1), f2 = (0,1,1), the normal is (0,0,-1) and
                // the product with v is -1, which passes. Zero fails too, so a face whose three
                // nodes are collinear is rejected.
                if (MathLib::dot(v, normal) >= 0)
                {
                    return false;
                }
            }
            return true;
        }
        else if constexpr (dimension == 2)
        {
            MathLib::Vector3 const normal =
                MathLib::cross(*nodes_[0] - *nodes_[1], *nodes_[2] - *nodes_[1]);
            // For (0,0), (1,0), (0,1) the z component is -1, which is correct. An element standing
            // upright has z component 0 and is reported as wrongly ordered.
            return normal[2] < 0;
        }
        else
        {
            return true;
        }
    }

    // There is no range check, unlike in getEdge(): edge must be below the edge count and k below
    // the number of nodes on an edge.
    Node* getEdgeNode(unsigned edge, unsigned k) const override
    {
        if constexpr (Rule::n_edges == 0)
        {
            (void)edge;
            (void)k;
            return nullptr;
        }
        else
        {
            return nodes_[Rule::edge_nodes[edge][k]];
        }
    }

    // The span refers to the static table of the rule, so it stays valid after the element is
    // gone. The index is not checked.
    std::span<unsigned const> getEdgeNodeIndices(unsigned i) const override
    {
        if constexpr (Rule::n_edges == 0)
        {
            (void)i;
            return {};
        }
        else
        {
            return Rule::edge_nodes[i];
        }
    }

    std::span<unsigned const> getFaceNodeIndices(unsigned i) const override
    {
        return faceNodeIndices(i);
    }

    /// The rule's local node indices of face i (3D; edge i for 2D), in face
    /// order without fillers; empty for 1D and 0D. No range check: i stays
    /// below Rule::n_boundaries.
    static std::span<unsigned const> faceNodeIndices(unsigned i)
    {
        if constexpr (dimension == 3)
        {
            // The stored count cuts off the fillers: a triangle with count 3 in a row of 4 entries
            // gives a span of 3.
            return {Rule::face_nodes[i], Rule::n_face_nodes[i]};
        }
        else if constexpr (dimension == 2)
        {
            return Rule::edge_nodes[i];
        }
        else
        {
            (void)i;
            return {};
        }
    }

    unsigned getFaceNodeCount(unsigned i) const override
    {
        return static_cast<unsigned>(getFaceNodeIndices(i).size());
    }

    unsigned getFaceBaseNodeCount(unsigned i) const override
    {
        if constexpr (dimension == 3)
        {
            // A face with as many nodes as the triangle rule has 3 corners, also when that count
            // is 6 for quadratic triangles; other faces are quadrilaterals with 4.
            return Rule::n_face_nodes[i] == Rule::TriFaceRule::n_all_nodes ? 3 : 4;
        }
        else if constexpr (dimension == 2)
        {
            (void)i;
            return 2;
        }
        else
        {
            (void)i;
            return 0;
        }
    }

    // Chooses by the same comparison as getFace(), so the two agree on the kind of a face; here no
    // element has to be built.
    CellType getFaceCellType(unsigned i) const override
    {
        if constexpr (dimension == 3)
        {
            return Rule::n_face_nodes[i] == Rule::TriFaceRule::n_all_nodes
                       ? Rule::TriFaceRule::cell_type
                       : Rule::QuadFaceRule::cell_type;
        }
        else if constexpr (dimension == 2)
        {
            (void)i;
            return Rule::EdgeRule::cell_type;
        }
        else
        {
            (void)i;
            return CellType::INVALID;
        }
    }

private:
    template <std::size_t N>
    double sumOfTets(unsigned const (&tets)[N][4]) const
    {
        double v = 0;
        for (auto const& t : tets)
        {
            v += MathLib::calcTetrahedronVolume(*nodes_[t[0]], *nodes_[t[1]], *nodes_[t[2]],
                                                *nodes_[t[3]]);
        }
        return v;
    }

    // The tolerance applies to each tetrahedron separately, and the search stops at the first one
    // that holds p.
    template <std::size_t N>
    bool inAnyTet(MathLib::Point3d const& p, double eps, unsigned const (&tets)[N][4]) const
    {
        auto const holds_p = [&](auto const& t)
        {
            return MathLib::isPointInTetrahedron(p, *nodes_[t[0]], *nodes_[t[1]], *nodes_[t[2]],
                                                 *nodes_[t[3]], eps);
        };
        return std::ranges::any_of(tets, holds_p);
    }

    /// Number of (row entry, given node) pairs naming the same node; 99
    /// fillers are skipped.
    template <std::size_t N>
    unsigned countMatches(unsigned const (&row)[N], Node const* const* nodes,
                          unsigned n_given) const
    {
        unsigned count = 0;
        for (unsigned const idx : row)
        {
            // The filler is not a valid local index, so it must be skipped before nodes_ is read
            // with it.
            if (idx == face_row_filler)
            {
                continue;
            }
            for (unsigned g = 0; g < n_given; ++g)
            {
                if (nodes_[idx] == nodes[g])
                {
                    ++count;
                }
            }
        }
        return count;
    }

    /// Number of entries of a face table row (0 for rules without faces).
    static constexpr std::size_t face_row_width = []
    {
        // The face table is named only for 3D rules, so rules of lower dimension need not define
        // one.
        if constexpr (dimension == 3)
        {
            return std::extent_v<decltype(Rule::face_nodes), 1>;
        }
        else
        {
            return std::size_t{0};
        }
    }();

    // The caller must have checked i and chosen FaceRule to match the node count of the face; a
    // larger rule would read fillers as indices.
    template <typename FaceRule>
    std::unique_ptr<Element> makeFace(unsigned i) const
    {
        static_assert(FaceRule::n_all_nodes <= face_row_width,
                      "face kind has more nodes than a face table row");
        std::array<Node*, FaceRule::n_all_nodes> face_nodes{};
        for (unsigned k = 0; k < FaceRule::n_all_nodes; ++k)
        {
            face_nodes[k] = nodes_[Rule::face_nodes[i][k]];
        }
        return std::make_unique<TemplateElement<FaceRule>>(face_nodes);
    }

    // Pointers to nodes owned elsewhere, in the local order of the rule. The index tables of the
    // rule are valid only for this order.
    std::array<Node*, n_all_nodes> nodes_;
};
} // namespace MeshLib
