#pragma once

// The domain mesh: every node and every supported element of the deck in one
// mesh, instances placed, tied surfaces merged, with the material of every
// element in the cell property "MaterialIDs".

#include "MeshLib/Mesh.h"
#include "converter/assemble/TieMerging.h"
#include "converter/model/InpModel.h"
#include "converter/model/NumberMap.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
std::unique_ptr<MeshLib::Mesh> buildDomainMesh(InpModel const& model, std::string const& mesh_name,
                                               NumberMap* node_number_map,
                                               NumberMap* element_number_map,
                                               ElementTally* tally = nullptr);

/// The node and element lists of a deck without instances, taken out of the
/// model for the assembly, which owns them until the domain is built.
struct DeckMesh
{
    std::vector<InpNode> nodes;
    InpElementList elements;
};

/// Moves the model's own node and element lists out (the model keeps its
/// sets, and the parts and instances keep theirs).
DeckMesh takeDeckMesh(InpModel& model);

/// Every distinct element type name of the deck: those of the parts, then
/// of the instances, then of the deck's own elements, in that order.
std::vector<std::string> elementTypesOf(InpModel const& model, InpElementList const& deck_elements);

/// What the assembly hands on: the domain mesh (null when the deck has no
/// usable mesh), the number maps, the material numbering of its
/// MaterialIDs, the elements converted and skipped per type, and the
/// element types of the deck.
struct DomainAssembly
{
    std::unique_ptr<MeshLib::Mesh> mesh;
    NumberMap node_numbers;
    NumberMap element_numbers;
    std::map<std::string, std::int32_t> material_ids;
    ElementTally elements;
    std::vector<std::string> element_types;
};

/// Builds the domain of the model and of its own lists `deck` (the model's
/// own node and element lists are not read); the lists are freed once the
/// domain is built.
DomainAssembly assembleDomain(InpModel const& model, DeckMesh deck, std::string const& mesh_name);
