/*
 * Turns the element faces listed by a surface, or edges in a 2D domain, into a mesh of their own.
 * Each face line is resolved to domain element indices, its label to a local face index, and the
 * valid pairs are collected. One pass over the collected faces then gives their nodes local
 * indices, and a second pass in the same order builds the face elements from copies of those
 * nodes. Both passes must visit the faces alike, because they share one flat node list.
 */
#include "converter/export/SurfaceSubMesh.h"

#include "BaseLib/Logging.h"
#include "MeshLib/Elements/Element.h"
#include "MeshLib/Mesh.h"
#include "converter/export/SubMeshCommon.h"
#include "converter/model/AbaqusElementTypes.h"
#include "converter/model/AbaqusFaces.h"
#include "converter/model/InpFields.h"
#include "converter/model/NameLookup.h"
#include "converter/model/SetResolution.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

namespace
{
/// One selected face: the domain element and which of its faces (or edges).
struct CollectedFace
{
    // Borrowed from the domain mesh, which must outlive the collected faces.
    MeshLib::Element const* element;
    // Local index as the SubMesh boundary functions count it, not the label of the deck.
    unsigned index;
    // Position in the domain's element list, passed on as the bulk element id.
    std::uint64_t domain_index;
};

/// The elements of a face line: its element set, or, when no set has that
/// name, the one element its label names.
std::vector<std::uint64_t> faceLineElements(InpModel const& model, std::string const& elset,
                                            SetResolutionContext const& context)
{
    bool found = false;
    auto elements = resolveElementSet(model, elset, context.element_offsets,
                                      context.element_number_map, &found);
    // A set that exists wins over an element label, even when it resolves to no element.
    if (found || !InpFields::isNumericLabel(elset))
    {
        return elements;
    }
    std::uint64_t label = 0;
    try
    {
        label = InpFields::toLabel(elset);
    }
    catch (std::exception const&)
    {
        return {};
    }
    // Labels count from 1; a zero would wrap around to the largest index in the subtraction below.
    if (label == 0)
    {
        return {};
    }
    if (context.element_number_map.empty())
    {
        // Without a number map, label 7 means index 6. The range is not checked here but by the
        // caller, against the domain's elements.
        return {label - 1};
    }
    if (auto const it = context.element_number_map.find(label);
        it != context.element_number_map.end())
    {
        return {it->second};
    }
    return {};
}
} // namespace

std::unique_ptr<MeshLib::Mesh> createSurfaceSubMesh(MeshLib::Mesh const& domain,
                                                    InpModel const& model,
                                                    std::string const& surface_name,
                                                    std::string const& sub_mesh_name,
                                                    SetResolutionContext const& context)
{
    auto const surface = NameLookup::findNamed(model.surfaces, surface_name, "surface");
    if (surface == model.surfaces.end())
    {
        ZEB_WARN("Surface '{:s}' not found", surface_name);
        return nullptr;
    }
    return createSurfaceSubMesh(domain, model, surface->second, surface_name, sub_mesh_name,
                                context);
}

std::unique_ptr<MeshLib::Mesh>
createSurfaceSubMesh(MeshLib::Mesh const& domain, InpModel const& model, InpSurface const& surface,
                     std::string const& surface_name, std::string const& sub_mesh_name,
                     SetResolutionContext const& context)
{
    if (surface.node_based)
    {
        ZEB_WARN("Surface '{:s}' is a surface of nodes (TYPE=NODE); a load on it is not "
                 "converted",
                 surface_name);
        return nullptr;
    }

    unsigned const dimension = domain.getDimension();
    bool const use_faces = dimension != 2;
    auto const& elements = domain.getElements();

    std::vector<CollectedFace> collected;
    for (auto const& [elset, face_label] : surface.faces)
    {
        int const f = parseFaceIdentifier(face_label);
        if (f < 0)
        {
            ZEB_WARN("Invalid face identifier '{:s}' in surface '{:s}'", face_label, surface_name);
            continue;
        }
        auto const element_indices = faceLineElements(model, elset, context);
        for (auto const e : element_indices)
        {
            if (e >= elements.size())
            {
                ZEB_WARN("Element ID {:d} out of range for surface '{:s}'", e, surface_name);
                continue;
            }
            auto const& element = *elements[e];
            // In 3D the face index depends on the cell type; in 2D the parsed number serves
            // unchanged as the edge index.
            unsigned const index =
                use_faces ? toElementFaceIndex(element.getCellType(), f) : static_cast<unsigned>(f);
            if (index >= SubMesh::boundaryCount(element, use_faces))
            {
                continue;
            }
            // The order of the face lines is kept, and a face named by two lines is collected
            // twice.
            collected.push_back({&element, index, e});
        }
    }

    if (collected.empty())
    {
        ZEB_WARN("No faces collected for surface sub-mesh '{:s}'", sub_mesh_name);
        return nullptr;
    }

    SubMesh::LocalNodeMap local(domain.getNodeCount());
    // Local node indices of all faces end to end: a face of 4 nodes followed by one of 3 fills
    // entries 0 to 3 and 4 to 6.
    std::vector<std::size_t> face_nodes;
    for (auto const& face : collected)
    {
        for (auto const k : SubMesh::boundaryNodeIndices(*face.element, use_faces, face.index))
        {
            face_nodes.push_back(local.add(face.element->getNode(k)->getID()));
        }
    }
    // Copied only after every face has added its nodes, so that the local indices match positions
    // in this list.
    auto nodes = SubMesh::copyDomainNodes(domain, local.bulkIds());

    std::vector<std::unique_ptr<MeshLib::Element>> sub_elements;
    std::vector<std::uint64_t> bulk_element_ids;
    std::vector<MeshLib::Node*> face_node_pointers;
    std::size_t next = 0;
    for (auto const& face : collected)
    {
        std::size_t const n =
            SubMesh::boundaryNodeIndices(*face.element, use_faces, face.index).size();
        face_node_pointers.clear();
        for (std::size_t k = 0; k < n; ++k)
        {
            // The cursor moves on before the element is created, so a face skipped as unsupported
            // still uses up its entries and the next one starts at the right place.
            face_node_pointers.push_back(nodes[face_nodes[next++]].get());
        }
        auto element = SubMesh::createFaceElement(face_node_pointers, dimension);
        if (!element)
        {
            ZEB_WARN("Unsupported surface face with {:d} nodes", n);
            continue;
        }
        sub_elements.push_back(std::move(element));
        // Added only along with an element, which keeps ids and elements parallel.
        bulk_element_ids.push_back(face.domain_index);
    }

    if (sub_elements.empty())
    {
        return nullptr;
    }

    auto mesh = SubMesh::buildSubMesh(sub_mesh_name, std::move(nodes), std::move(sub_elements),
                                      local.bulkIds(), &bulk_element_ids);
    ZEB_INFO("Surface sub-mesh '{:s}': {:d} nodes, {:d} elements", sub_mesh_name,
             mesh->getNodeCount(), mesh->getElementCount());
    return mesh;
}
