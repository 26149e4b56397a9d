#include "converter/export/SubMeshExport.h"

#include "BaseLib/Logging.h"
#include "BaseLib/Progress.h"
#include "MeshLib/Elements/Element.h"
#include "MeshLib/Mesh.h"
#include "MeshLib/Utils/addPropertyToMesh.h"
#include "MeshLib/Vtk/VtuInterface.h"
#include "converter/export/DomainExport.h"
#include "converter/export/ExportPlan.h"
#include "converter/export/MeshNames.h"
#include "converter/export/NodeSetSubMesh.h"
#include "converter/export/SubMeshCommon.h"
#include "converter/export/SurfaceSubMesh.h"
#include "converter/export/VolumeSubMesh.h"
#include "converter/export/VtuWriterPool.h"
#include "converter/model/NameLookup.h"
#include "converter/model/OrderedLookup.h"
#include "converter/model/SetResolution.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace
{
using OffsetMap = std::map<std::string, std::uint64_t>;

std::vector<std::uint64_t> domainNodeIndices(std::vector<std::uint64_t> const& global_numbers,
                                             NumberMap const& node_number_map)
{
    if (node_number_map.empty())
    {
        return global_numbers;
    }
    std::vector<std::uint64_t> indices;
    indices.reserve(global_numbers.size());
    OrderedLookup lookup(node_number_map);
    for (auto const g : global_numbers)
    {
        if (auto const it = lookup.find(g + 1); it != lookup.end())
        {
            indices.push_back(it->second);
        }
    }
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

/// The faces of a node set collected ahead, on two helper threads, while the
/// caller builds other meshes; the caller joins in when it needs them.
class FacesCollectedAhead
{
public:
    FacesCollectedAhead(MeshLib::Mesh const& domain, std::vector<std::uint64_t> const& nodes)
        : faces_(domain, nodes)
    {
        for (int i = 0; i < 2; ++i)
        {
            helpers_.push_back(std::async(std::launch::async, [this] { faces_.collect(); }));
        }
    }

    /// Collects what is left alongside the helpers, then the finished faces.
    NodeSetFaces const& get()
    {
        faces_.collect();
        for (auto& helper : helpers_)
        {
            helper.get(); // rethrows what the helper threw
        }
        helpers_.clear();
        faces_.finish();
        return faces_;
    }

private:
    NodeSetFaces faces_;
    std::vector<std::future<void>> helpers_; // destroyed first: waits for them
};

/// Carries the plan out, mesh by mesh in plan order: builds each mesh,
/// hands it to the writers, and records in the plan what became of it.
class PlanExecutor
{
public:
    PlanExecutor(ExportPlan& plan, MeshLib::Mesh const& domain, InpModel const& model,
                 NumberMap const& node_numbers, NumberMap const& element_numbers,
                 std::string const& output_directory, bool compress)
        : plan_(plan), domain_(domain), model_(model), node_numbers_(node_numbers),
          element_numbers_(element_numbers), output_directory_(output_directory),
          node_offsets_(buildNodeOffsetMap(model)),
          element_offsets_(buildElementOffsetMap(model)), context_{element_offsets_,
                                                                   element_numbers_},
          // About one domain's worth of copied meshes may wait for the writers.
          writers_(domain.getNodeCount() + domain.getElementCount(),
                   [compress](MeshLib::Mesh const& mesh, std::string const& path,
                              MeshLib::VtuCells const* cells)
                   {
                       bool const written =
                           MeshLib::writeVtuData(mesh, path, cells, nullptr, compress);
                       BaseLib::Progress::advance();
                       return written;
                   })
    {
    }

    void run(std::shared_ptr<MeshLib::VtuCells const> domain_cells)
    {
        // The all-nodes mesh comes late in the plan, and its faces take
        // longest to collect. Collecting logs nothing and only reads the
        // domain, so it starts on two other threads while the meshes before
        // it are built.
        std::vector<std::uint64_t> all_nodes;
        std::optional<FacesCollectedAhead> all_node_faces;
        bool const has_all_nodes =
            std::any_of(plan_.meshes.begin(), plan_.meshes.end(),
                        [](PlannedMesh const& m) { return m.source == MeshSource::AllNodes; });
        if (has_all_nodes)
        {
            all_nodes = SubMesh::identityIds(domain_.getNodeCount());
            domain_.buildConnectedElements();
            all_node_faces.emplace(domain_, all_nodes);
        }

        for (std::size_t i = 0; i < plan_.meshes.size(); ++i)
        {
            PlannedMesh& mesh = plan_.meshes[i];
            if (mesh.state != MeshState::Planned)
                continue; // a label that names no face: nothing to make
            switch (mesh.source)
            {
            case MeshSource::NodeSet:
                nodeSet(i);
                break;
            case MeshSource::ElementSet:
                volume(i, domain_cells);
                break;
            case MeshSource::Surface:
                surface(i);
                break;
            case MeshSource::AllNodes:
                // The volumes are done. The all-nodes mesh is about as
                // large as the domain: it is built once the writers have
                // let go of the domain's cell arrays and of the volumes.
                domain_cells.reset();
                writers_.waitUntilIdle();
                allNodes(i, all_nodes, *all_node_faces);
                break;
            case MeshSource::BodyFlux:
                bodyFlux(i);
                break;
            }
        }
        domain_cells.reset();

        auto const written = writers_.finish();
        for (auto const& [job, mesh] : jobs_)
        {
            PlannedMesh& planned = plan_.meshes[mesh];
            if (written[job])
            {
                planned.state = MeshState::Written;
            }
            else
            {
                planned.state = MeshState::WriteFailed;
                planned.reason = "the file could not be written";
            }
        }
    }

private:
    void notMade(std::size_t i, MeshState state, std::string reason)
    {
        plan_.meshes[i].state = state;
        plan_.meshes[i].reason = std::move(reason);
    }

    void write(std::size_t i, std::unique_ptr<MeshLib::Mesh> mesh,
               std::shared_ptr<MeshLib::VtuCells const> cells = nullptr)
    {
        auto path = outputPath(output_directory_, plan_.meshes[i].file);
        plan_.meshes[i].points = mesh->getNodeCount();
        plan_.meshes[i].cells = mesh->getElementCount();
        jobs_.emplace_back(writers_.write(std::move(mesh), std::move(path), std::move(cells)), i);
    }

    void nodeSet(std::size_t i)
    {
        PlannedMesh const& planned = plan_.meshes[i];
        bool found = false;
        auto const indices = domainNodeIndices(
            resolveNodeSet(model_, planned.set, node_offsets_, &found), node_numbers_);
        if (!found)
        {
            notMade(i, MeshState::UnknownSet, "no node set or node of that name");
            return;
        }
        if (indices.empty())
        {
            ZEB_WARN("NSET '{:s}' resolved to empty set, skipping sub-mesh", planned.set);
            notMade(i, MeshState::EmptySelection, "the set has no node in the domain");
            return;
        }
        if (auto mesh = createNodeSetSubMesh(domain_, planned.name, indices))
            write(i, std::move(mesh));
        else
            notMade(i, MeshState::EmptySelection, "no mesh could be made of its nodes");
    }

    /// A volume of the whole domain is a view of the domain's own elements
    /// and is written with the domain file's cell arrays, when kept.
    void volume(std::size_t i, std::shared_ptr<MeshLib::VtuCells const> const& domain_cells)
    {
        PlannedMesh const& planned = plan_.meshes[i];
        auto const elements =
            resolveElementSet(model_, planned.set, element_offsets_, element_numbers_);
        if (elements.empty())
        {
            notMade(i, MeshState::EmptySelection, "the set has no element in the domain");
            return;
        }
        if (auto mesh = createVolumeSubMesh(domain_, planned.name, elements, planned.whole_set))
        {
            bool const is_view = !mesh->ownsItems();
            write(i, std::move(mesh), is_view ? domain_cells : nullptr);
        }
        else
        {
            notMade(i, MeshState::EmptySelection, "the set is a single layer of elements");
        }
    }

    void surface(std::size_t i)
    {
        PlannedMesh const& planned = plan_.meshes[i];
        InpSurface const* surface = planned.derived_surface ? &*planned.derived_surface : nullptr;
        if (surface == nullptr)
        {
            auto const it = NameLookup::findNamed(model_.surfaces, planned.set, "surface");
            if (it == model_.surfaces.end())
            {
                ZEB_WARN("Surface '{:s}' not found", planned.set);
                notMade(i, MeshState::UnknownSet, "no surface of that name");
                return;
            }
            surface = &it->second;
        }
        if (surface->node_based)
        {
            ZEB_WARN("Surface '{:s}' is a surface of nodes (TYPE=NODE); a load on it is not "
                     "converted",
                     planned.set);
            notMade(i, MeshState::SkippedLabel, "it is a surface of nodes, not of element faces");
            return;
        }
        if (auto mesh = createSurfaceSubMesh(domain_, model_, *surface, planned.set, planned.name,
                                             context_))
            write(i, std::move(mesh));
        else
            notMade(i, MeshState::EmptySelection, "the surface has no face in the domain");
    }

    /// Every domain node, from its faces collected ahead, carrying the
    /// domain's temperature field.
    void allNodes(std::size_t i, std::vector<std::uint64_t> const& all, FacesCollectedAhead& faces)
    {
        PlannedMesh const& planned = plan_.meshes[i];
        auto const& collected = faces.get();
        // The connected-element lists serve the node sets and volumes, which
        // are all done now; freed, they make room for the all-nodes mesh.
        domain_.releaseConnectedElements();
        // Its cells are listed while it is built, in parts side by side,
        // rather than from its million elements when it is written.
        std::shared_ptr<MeshLib::VtuCells const> cells;
        auto mesh = createNodeSetSubMesh(domain_, planned.name, all, collected, &cells);
        if (!mesh)
        {
            notMade(i, MeshState::EmptySelection, "no mesh could be made of the domain's nodes");
            return;
        }
        auto& properties = mesh->getProperties();
        if (auto* field = properties.addPropertyVector<double>("temperature_ic",
                                                               MeshLib::MeshItemType::Node, 1))
        {
            auto const n = mesh->getNodeCount();
            field->assign(n, 0.0);
            auto const& bulk_ids = *properties.getPropertyVector<std::uint64_t>("bulk_node_ids");
            auto const& domain_field =
                *domain_.getProperties().getPropertyVector<double>("temperature_ic");
            for (std::size_t k = 0; k < n; ++k)
            {
                if (auto const b = bulk_ids[k]; b < domain_field.size())
                {
                    (*field)[k] = domain_field[b];
                }
            }
        }
        write(i, std::move(mesh), std::move(cells));
    }

    /// The domain elements of a body flux's element set, with their nodes
    /// and both bulk id arrays.
    void bodyFlux(std::size_t i)
    {
        PlannedMesh const& planned = plan_.meshes[i];
        bool found = false;
        auto selected =
            resolveElementSet(model_, planned.set, element_offsets_, element_numbers_, &found);
        std::sort(selected.begin(), selected.end());
        selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
        auto const element_count = domain_.getElementCount();
        selected.erase(std::find_if(selected.begin(), selected.end(),
                                    [&](auto e) { return e >= element_count; }),
                       selected.end());
        if (selected.empty())
        {
            ZEB_WARN("DFLUX element set '{:s}' resolved to empty set, skipping body flux sub-mesh",
                     planned.set);
            notMade(i, found ? MeshState::EmptySelection : MeshState::UnknownSet,
                    found ? "the set has no element in the domain" : "no element set of that name");
            return;
        }
        std::vector<MeshLib::Element*> clones;
        clones.reserve(selected.size());
        for (auto const e : selected)
        {
            clones.push_back(domain_.getElement(e)->clone());
        }
        write(i, MeshLib::createMeshFromElementSelection(planned.name, std::move(clones), false));
    }

    ExportPlan& plan_;
    MeshLib::Mesh const& domain_;
    InpModel const& model_;
    NumberMap const& node_numbers_;
    NumberMap const& element_numbers_;
    std::string const& output_directory_;
    OffsetMap const node_offsets_;
    OffsetMap const element_offsets_;
    SetResolutionContext const context_;
    VtuWriterPool writers_;
    std::vector<std::pair<std::size_t, std::size_t>> jobs_; ///< (job, planned mesh)
};
} // namespace

void exportSubMeshes(ExportPlan& plan, MeshLib::Mesh const& domain, InpModel const& model,
                     NumberMap const& node_number_map, NumberMap const& element_number_map,
                     std::string const& output_directory,
                     std::shared_ptr<MeshLib::VtuCells const> domain_cells, bool compress)
{
    PlanExecutor(plan, domain, model, node_number_map, element_number_map, output_directory,
                 compress)
        .run(std::move(domain_cells));
}
