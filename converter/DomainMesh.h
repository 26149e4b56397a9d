#pragma once

// The domain mesh: every node and every supported element of the deck in one
// mesh, instances placed, tied surfaces merged, with the material of every
// element in the cell property "MaterialIDs".

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "MeshLib/Mesh.h"
#include "converter/NumberMap.h"
#include "converter/InpModel.h"
#include "converter/TieMerging.h"

/// Every material name of the model, in name order, numbered from 0.
std::map<std::string, std::int32_t> buildMaterialIndexMap(InpModel const& model);

/// The deck's nodes and elements in one global numbering with their
/// material ids: the top-level lists as they are (labels serve as numbers)
/// when there are no instances, otherwise every instance in name order,
/// placed by its translation and rotation and numbered 1, 2, 3, ...
CombinedMesh combineDeckMesh(InpModel const& model,
                             std::map<std::string, std::int32_t> const& material_index);

/// How many elements of one type went into the domain and how many were
/// left out, with the reason for those.
struct ElementTypeCount
{
    std::size_t converted = 0;
    std::size_t skipped = 0;
    std::string reason; ///< why elements of the type were skipped
};
/// Per element type name.
using ElementTally = std::map<std::string, ElementTypeCount>;

/// Builds the domain mesh, or returns null (with an error line) when the
/// deck has no usable mesh. The maps, when given, receive global node
/// (element) number -> index in the mesh; the tally, when given, counts the
/// elements converted and skipped per type.
std::unique_ptr<MeshLib::Mesh> buildDomainMesh(
    InpModel const& model, std::string const& mesh_name,
    NumberMap* node_number_map,
    NumberMap* element_number_map,
    ElementTally* tally = nullptr);

/// Once the domain mesh is built, the deck's top-level node list and the
/// node lists of its top-level elements are no longer read: the stages after
/// the assembly look at element types only. Frees those lists and keeps the
/// first element record of every distinct type, in deck order.
void releaseDeckMeshLists(InpModel& model);
