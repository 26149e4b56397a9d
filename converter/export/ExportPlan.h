#pragma once

// The export plan: every sub-mesh a conversion writes, decided once from the
// deck before any is written. Each planned mesh knows its name and file, what
// it is cut from, and every condition of the deck that uses it. The sub-mesh
// stage carries the plan out and records, per mesh, whether it was written
// and why not; the project writer takes the meshes and their state from the
// plan and from nothing else, so the project names only files that exist.

#include "converter/model/InpModel.h"

#include <compare>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

/// What a planned mesh is cut from.
enum class MeshSource
{
    NodeSet,    ///< boundary faces of a node set (conditions on nodes)
    ElementSet, ///< volume of an element set
    Surface,    ///< faces of an element-based surface
    AllNodes,   ///< every domain node, for nodal temperatures
    BodyFlux,   ///< the elements of a body flux's element set
};

/// The kinds of deck records that need a mesh.
enum class ConditionKind
{
    Boundary,         ///< *BOUNDARY
    Cload,            ///< *CLOAD
    Dload,            ///< *DLOAD pressure
    Sfilm,            ///< *SFILM
    Film,             ///< *FILM
    Dflux,            ///< *DFLUX
    Dsload,           ///< *DSLOAD pressure
    Dsflux,           ///< *DSFLUX
    Cflux,            ///< *CFLUX
    NodeTemperatures, ///< *TEMPERATURE (the whole field)
};

/// One record of the deck: its kind, its step (1-based; 0 for the records
/// outside steps) and its position in that list.
struct ConditionRef
{
    ConditionKind kind = ConditionKind::Boundary;
    std::size_t step = 0;
    std::size_t index = 0;

    // clang-tidy 14 reads the defaulted comparison as a comparison with 0.
    // NOLINTNEXTLINE(modernize-use-nullptr)
    friend auto operator<=>(ConditionRef const&, ConditionRef const&) = default;
};

/// A condition that uses a planned mesh, described for messages
/// ("*BOUNDARY on FIX, DOF 1 to 3, step 1").
struct PlannedCondition
{
    ConditionRef ref;
    std::string description;
    /// Set once a message has said that the condition is left out because
    /// its mesh was not written.
    mutable bool named_left_out = false;
};

enum class MeshState
{
    Planned,
    Written,
    EmptySelection, ///< the set or surface selects nothing in the domain
    UnknownSet,     ///< no set or surface of that name
    SkippedLabel,   ///< the load's label names no face the converter reads
    WriteFailed,
};

struct PlannedMesh
{
    std::string name; ///< the mesh name the project refers to
    std::string file; ///< name + ".vtu", in the output directory
    MeshSource source = MeshSource::NodeSet;
    /// The node set, element set or surface name as the deck writes it.
    std::string set;
    /// For a surface the deck does not define: the single face of the load
    /// (element set and face label) that the mesh is cut from.
    std::optional<InpSurface> derived_surface;
    /// Listed in the project's meshes section (volumes, and the sets written
    /// only because every set was asked for, are written only).
    bool listed = true;
    /// An element set written even when it is a single layer of elements.
    bool whole_set = false;
    std::vector<PlannedCondition> conditions;

    MeshState state = MeshState::Planned;
    std::string reason; ///< why it was not written
    /// The points and cells of the mesh as handed to the writer.
    std::size_t points = 0;
    std::size_t cells = 0;
};

class ExportPlan
{
public:
    std::vector<PlannedMesh> meshes;

    /// The planned mesh a condition uses; null when it uses none.
    PlannedMesh const* meshOf(ConditionRef const& ref) const;
    /// Links a condition to meshes[mesh].
    void link(ConditionRef const& ref, std::size_t mesh);

    std::size_t written() const;
    std::size_t listedAndWritten() const;

private:
    std::map<ConditionRef, std::size_t> mesh_of_;
};

/// The plan of a deck, in the order the meshes are written: node sets of
/// boundary conditions, concentrated loads and concentrated fluxes,
/// element-set volumes, the surfaces of surface films, pressures and fluxes
/// (*SFILM, *DSLOAD, *DSFLUX, step by step), pressure loads, the all-nodes mesh of nodal
/// temperatures, films, body fluxes and surface fluxes. Each mesh appears once however many
/// conditions use it. File names are fixed here and unique within the run
/// (see MeshNames::uniqueFileNames); a load whose label names no face the
/// converter reads gets a mesh in the state SkippedLabel.
///
/// With `all_sets`, the plan also holds a mesh of every node set, element
/// set and element-based surface of the deck, those of the parts through
/// their instances ("instance.set"); the project does not list them.
ExportPlan planExport(InpModel const& model, std::string const& stem, bool all_sets = false);

/// "written", or why not: "the set selects no node of the domain", ...
std::string describeState(PlannedMesh const& mesh);

/// Warns once that a condition of a mesh that was not written is left out.
void warnLeftOutWithItsMesh(PlannedCondition const& condition, PlannedMesh const& mesh);
