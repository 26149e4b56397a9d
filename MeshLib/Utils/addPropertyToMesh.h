#pragma once

#include "MeshLib/MeshItemType.h"
#include "MeshLib/PropertyVector.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace MeshLib
{
class Element;
class Mesh;

/// Creates the unsigned 64-bit vector `name` on the mesh and fills it with
/// `values`. Fatal when the number of tuples does not match the node
/// (element) count of a Node (Cell) vector, or when the name is taken.
void addPropertyToMesh(Mesh& mesh, std::string_view name, MeshItemType item_type,
                       int number_of_components, std::span<std::size_t const> values);
/// The same, taking the values over instead of copying them.
void addPropertyToMesh(Mesh& mesh, std::string_view name, MeshItemType item_type,
                       int number_of_components, std::vector<std::size_t>&& values);

/// The mesh's "MaterialIDs" vector (int, cell, one component), or null
/// (with a warning when a vector of that name has another form).
PropertyVector<int> const* getMaterialIDs(Mesh const& mesh);
PropertyVector<int>* getMaterialIDs(Mesh& mesh);

/// A self-contained mesh of the given elements (taken over), each of which
/// still points at nodes of its source mesh and carries its source index as
/// id. The elements get their own copies of the nodes; "bulk_element_ids"
/// and "bulk_node_ids" record where elements and nodes came from. Element
/// neighbours are filled unless `compute_neighbors` is false (callers that
/// only write the mesh have no use for them).
std::unique_ptr<Mesh> createMeshFromElementSelection(std::string mesh_name,
                                                     std::vector<Element*> elements,
                                                     bool compute_neighbors = true);
} // namespace MeshLib
