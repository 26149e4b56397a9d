#include "converter/SubMeshExport.h"

#include "BaseLib/Logging.h"
#include "MeshLib/Elements/Element.h"
#include "MeshLib/Mesh.h"
#include "MeshLib/Utils/addPropertyToMesh.h"
#include "MeshLib/Vtk/VtuInterface.h"
#include "converter/DomainExport.h"
#include "converter/MeshNames.h"
#include "converter/NodeSetSubMesh.h"
#include "converter/OrderedLookup.h"
#include "converter/SetResolution.h"
#include "converter/SubMeshCommon.h"
#include "converter/SurfaceSubMesh.h"
#include "converter/VolumeSubMesh.h"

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

/// Writes the sub-meshes on two background threads, each taking the next
/// mesh in the order they are handed over, while the caller builds the next
/// ones. The log announces each file when it is handed over, so the log
/// reads as if the files were written on the spot.
///
/// Meshes waiting to be written hold memory. Those that own their nodes and
/// elements may wait only up to `queue_budget` nodes and elements in all;
/// beyond it, handing over waits for a writer (a mesh is always taken when
/// nothing else waits).
class SubMeshWriter
{
public:
    SubMeshWriter(std::string output_directory, std::vector<std::string>& written,
                  std::size_t queue_budget)
        : output_directory_(std::move(output_directory)), written_(written),
          queue_budget_(queue_budget),
          workers_{std::thread([this] { run(); }), std::thread([this] { run(); })}
    {
    }

    ~SubMeshWriter() { stop(); }

    SubMeshWriter(SubMeshWriter const&) = delete;
    SubMeshWriter& operator=(SubMeshWriter const&) = delete;

    /// Writes the mesh as <mesh name>.vtu, with `cells` when given (see
    /// MeshLib::VtuCells); a listed mesh is recorded for the project file
    /// whether or not the write succeeds.
    void write(std::unique_ptr<MeshLib::Mesh> mesh, std::string const& mesh_name, bool listed,
               std::shared_ptr<MeshLib::VtuCells const> cells = nullptr)
    {
        auto const file_name = MeshNames::vtuFileName(mesh_name);
        auto path = outputPath(output_directory_, file_name);
        MeshLib::announceVtuWrite(path);
        std::size_t const weight =
            mesh->ownsItems() ? mesh->getNodeCount() + mesh->getElementCount() : 0;
        {
            std::unique_lock lock(mutex_);
            room_.wait(lock, [&]
                       { return queue_.empty() || queued_weight_ + weight <= queue_budget_; });
            queued_weight_ += weight;
            queue_.push_back({std::move(mesh), std::move(path), weight, std::move(cells)});
        }
        work_.notify_one();
        if (listed)
        {
            written_.push_back(file_name);
        }
    }

    bool isListed(std::string const& file_name) const
    {
        return std::find(written_.begin(), written_.end(), file_name) != written_.end();
    }

    /// Waits until every handed-over mesh is written; rethrows what a write threw.
    void finish()
    {
        stop();
        if (failure_)
        {
            std::rethrow_exception(failure_);
        }
    }

private:
    struct Job
    {
        std::unique_ptr<MeshLib::Mesh> mesh;
        std::string path;
        std::size_t weight = 0;
        std::shared_ptr<MeshLib::VtuCells const> cells;
    };

    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        work_.notify_all();
        for (auto& worker : workers_)
        {
            if (worker.joinable())
            {
                worker.join();
            }
        }
    }

    bool failed()
    {
        std::lock_guard lock(mutex_);
        return failure_ != nullptr;
    }

    /// The first waiting job whose file no writer is writing: a file handed
    /// over twice is written in that order, never by both writers at once.
    std::deque<Job>::iterator nextJob()
    {
        return std::find_if(queue_.begin(), queue_.end(),
                            [this](Job const& job)
                            {
                                return std::find(in_flight_.begin(), in_flight_.end(),
                                                 job.path) == in_flight_.end();
                            });
    }

    void run()
    {
        for (;;)
        {
            Job job;
            {
                std::unique_lock lock(mutex_);
                work_.wait(lock, [this]
                           { return (done_ && queue_.empty()) || nextJob() != queue_.end(); });
                if (queue_.empty())
                {
                    return;
                }
                auto const next = nextJob();
                job = std::move(*next);
                queue_.erase(next);
                queued_weight_ -= job.weight;
                in_flight_.push_back(job.path);
            }
            room_.notify_one();
            if (!failed())  // after a failure the conversion fails: drop what is left
            {
                try
                {
                    MeshLib::writeVtuData(*job.mesh, job.path, job.cells.get());
                }
                catch (...)
                {
                    std::lock_guard lock(mutex_);
                    failure_ = std::current_exception();
                }
            }
            job.mesh.reset();
            {
                std::lock_guard lock(mutex_);
                in_flight_.erase(std::find(in_flight_.begin(), in_flight_.end(), job.path));
            }
            work_.notify_all();  // a job for the same file may wait
        }
    }

    std::string output_directory_;
    std::vector<std::string>& written_;
    std::size_t const queue_budget_;
    std::mutex mutex_;
    std::condition_variable work_;  // a job or the end for the writer
    std::condition_variable room_;  // room in the queue for the caller
    std::deque<Job> queue_;
    std::vector<std::string> in_flight_;  // files being written
    std::size_t queued_weight_ = 0;
    bool done_ = false;
    std::exception_ptr failure_;  // set by a writer under the mutex, read after join
    std::array<std::thread, 2> workers_;
};

/// Adds a single-face surface under `name` unless the model has one already.
void addDerivedSurface(InpModel& model, std::string const& name, std::string const& elset,
                       std::string const& face)
{
    if (!model.surfaces.contains(name))
    {
        model.surfaces[name].faces.push_back(InpSurfaceFace{elset, face});
    }
}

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

void exportNodeSets(MeshLib::Mesh const& domain, InpModel const& model,
                    NumberMap const& node_number_map, std::string const& stem,
                    SubMeshWriter& writer)
{
    std::set<std::string> names;
    for (auto const& bc : model.boundaries)
    {
        names.insert(bc.nset);
    }
    for (auto const& step : model.steps)
    {
        for (auto const& bc : step.boundaries)
        {
            names.insert(bc.nset);
        }
        for (auto const& load : step.cloads)
        {
            names.insert(load.target);
        }
    }

    auto const node_offsets = buildNodeOffsetMap(model);
    for (auto const& name : names)
    {
        auto const indices =
            domainNodeIndices(resolveNodeSet(model, name, node_offsets), node_number_map);
        if (indices.empty())
        {
            ZEB_WARN("NSET '{:s}' resolved to empty set, skipping sub-mesh", name);
            continue;
        }
        auto const mesh_name = MeshNames::nodeSetMeshName(stem, name);
        if (auto mesh = createNodeSetSubMesh(domain, mesh_name, indices))
        {
            writer.write(std::move(mesh), mesh_name, true);
        }
    }
}

/// `domain_cells`, when given, are the domain file's cell arrays: a volume
/// of the whole domain is a view of the domain's own elements and is
/// written with them.
void exportVolumes(MeshLib::Mesh const& domain, InpModel const& model,
                   OffsetMap const& element_offsets, NumberMap const& element_number_map,
                   std::string const& stem, SubMeshWriter& writer,
                   std::shared_ptr<MeshLib::VtuCells const> const& domain_cells)
{
    std::set<std::string> names;
    for (auto const& [name, set] : model.assembly_elsets)
    {
        names.insert(name);
    }
    for (auto const& [name, set] : model.elsets)
    {
        names.insert(name);
    }
    for (auto const& name : names)
    {
        if (name.empty() || name.front() == '_')
        {
            continue; // generated sets of single-element loads
        }
        auto const elements = resolveElementSet(model, name, element_offsets, element_number_map);
        if (elements.empty())
        {
            continue;
        }
        auto const mesh_name = MeshNames::volumeMeshName(stem, name);
        if (auto mesh = createVolumeSubMesh(domain, mesh_name, elements))
        {
            bool const is_view = !mesh->ownsItems();
            writer.write(std::move(mesh), mesh_name, false, is_view ? domain_cells : nullptr);
        }
    }
}

void exportSurface(MeshLib::Mesh const& domain, InpModel const& model,
                   std::string const& surface_name, std::string const& stem,
                   SetResolutionContext const& context, SubMeshWriter& writer)
{
    auto const mesh_name = MeshNames::surfaceMeshName(stem, surface_name);
    if (auto mesh = createSurfaceSubMesh(domain, model, surface_name, mesh_name, context))
    {
        writer.write(std::move(mesh), mesh_name, true);
    }
}

/// The surface of an element-based load: a single-face surface added under
/// `surface_name` unless the model has one already, then exported.
void exportDerivedSurface(MeshLib::Mesh const& domain, InpModel& model,
                          std::string const& surface_name, std::string const& elset,
                          std::string const& face, std::string const& stem,
                          SetResolutionContext const& context, SubMeshWriter& writer)
{
    addDerivedSurface(model, surface_name, elset, face);
    exportSurface(domain, model, surface_name, stem, context, writer);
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
            helper.get();  // rethrows what the helper threw
        }
        helpers_.clear();
        faces_.finish();
        return faces_;
    }

private:
    NodeSetFaces faces_;
    std::vector<std::future<void>> helpers_;  // destroyed first: waits for them
};

/// The all-nodes mesh of `all` (every domain node, ascending), from its faces being
/// collected ahead.
void exportAllNodes(MeshLib::Mesh const& domain, std::vector<std::uint64_t> const& all,
                    FacesCollectedAhead& faces, std::string const& stem, SubMeshWriter& writer)
{
    auto const mesh_name = MeshNames::allNodesMeshName(stem);
    auto const& collected = faces.get();
    // The connected-element lists serve the node sets and volumes, which are
    // all done now; freed, they make room for the all-nodes mesh.
    domain.releaseConnectedElements();
    // Its cells are listed while it is built, in parts side by side, rather
    // than from its million elements when it is written.
    std::shared_ptr<MeshLib::VtuCells const> cells;
    auto mesh = createNodeSetSubMesh(domain, mesh_name, all, collected, &cells);
    if (!mesh)
    {
        return;
    }
    auto& properties = mesh->getProperties();
    if (auto* field =
            properties.addPropertyVector<double>("temperature_ic", MeshLib::MeshItemType::Node, 1))
    {
        auto const n = mesh->getNodeCount();
        field->assign(n, 0.0);
        auto const& bulk_ids = *properties.getPropertyVector<std::uint64_t>("bulk_node_ids");
        auto const& domain_field =
            *domain.getProperties().getPropertyVector<double>("temperature_ic");
        for (std::size_t i = 0; i < n; ++i)
        {
            if (auto const b = bulk_ids[i]; b < domain_field.size())
            {
                (*field)[i] = domain_field[b];
            }
        }
    }
    writer.write(std::move(mesh), mesh_name, true, std::move(cells));
}

/// The domain elements of a body flux's element set, with their nodes and
/// both bulk id arrays.
void exportBodyFlux(MeshLib::Mesh const& domain, InpModel const& model, std::string const& elset,
                    SetResolutionContext const& context, std::string const& stem,
                    SubMeshWriter& writer)
{
    auto const mesh_name = MeshNames::bodyFluxMeshName(stem, elset);
    if (writer.isListed(MeshNames::vtuFileName(mesh_name)))
    {
        return;
    }
    auto selected =
        resolveElementSet(model, elset, context.element_offsets, context.element_number_map);
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    auto const element_count = domain.getElementCount();
    selected.erase(
        std::find_if(selected.begin(), selected.end(), [&](auto e) { return e >= element_count; }),
        selected.end());
    if (selected.empty())
    {
        ZEB_WARN("DFLUX element set '{:s}' resolved to empty set, skipping body flux sub-mesh",
                 elset);
        return;
    }
    std::vector<MeshLib::Element*> clones;
    clones.reserve(selected.size());
    for (auto const e : selected)
    {
        clones.push_back(domain.getElement(e)->clone());
    }
    writer.write(MeshLib::createMeshFromElementSelection(mesh_name, std::move(clones), false),
                 mesh_name, true);
}
} // namespace

SubMeshExportResult exportSubMeshes(MeshLib::Mesh const& domain, InpModel& model,
                                    NumberMap const& node_number_map,
                                    NumberMap const& element_number_map, std::string const& stem,
                                    std::string const& output_directory,
                                    std::shared_ptr<MeshLib::VtuCells const> domain_cells)
{
    SubMeshExportResult result;
    std::int32_t next_id = 0;
    for (auto const& [name, material] : model.materials)
    {
        result.material_ids[name] = next_id++;
    }

    // About one domain's worth of copied meshes may wait for the writer.
    SubMeshWriter writer(output_directory, result.written_meshes,
                         domain.getNodeCount() + domain.getElementCount());

    // The all-nodes mesh comes late in the plan, and its faces take longest
    // to collect. Collecting logs nothing and only reads the domain, so it
    // starts on two other threads while the meshes before it are built.
    std::vector<std::uint64_t> all_nodes;
    std::optional<FacesCollectedAhead> all_node_faces;
    if (!model.node_temperatures.empty())
    {
        all_nodes = SubMesh::identityIds(domain.getNodeCount());
        domain.buildConnectedElements();
        all_node_faces.emplace(domain, all_nodes);
    }
    exportNodeSets(domain, model, node_number_map, stem, writer);

    auto const element_offsets = buildElementOffsetMap(model);
    exportVolumes(domain, model, element_offsets, element_number_map, stem, writer,
                  domain_cells);
    domain_cells.reset();  // a write that uses them holds them on
    SetResolutionContext const context{element_offsets, element_number_map};

    for (auto const& step : model.steps)
    {
        for (auto const& film : step.sfilms)
        {
            exportSurface(domain, model, film.target, stem, context, writer);
        }
    }

    for (auto const& step : model.steps)
    {
        for (auto const& load : step.dloads)
        {
            if (load.is_gravity)
            {
                continue;
            }
            auto const label = MeshNames::dloadLabel(load.load_type);
            if (label.size() < 2 || label.front() != 'P')
            {
                continue;
            }
            auto const surface_name = MeshNames::dloadSurfaceName(load.elset, load.load_type);
            exportDerivedSurface(domain, model, surface_name, load.elset,
                                 std::string("S").append(label, 1), stem, context, writer);
        }
    }

    if (!model.node_temperatures.empty())
    {
        exportAllNodes(domain, all_nodes, *all_node_faces, stem, writer);
    }

    for (auto const& step : model.steps)
    {
        for (auto const& film : step.films)
        {
            auto const face = MeshNames::filmFaceLabel(film.face);
            if (face.size() < 2 || face.front() != 'F')
            {
                continue;
            }
            auto const surface_name = MeshNames::filmSurfaceName(film.target, film.face);
            exportDerivedSurface(domain, model, surface_name, film.target,
                                 std::string("S").append(face, 1), stem, context, writer);
        }
    }

    for (auto const& step : model.steps)
    {
        for (auto const& flux : step.dfluxes)
        {
            auto const label = MeshNames::dfluxLabel(flux.load_type);
            if (MeshNames::isBodyFluxLabel(label))
            {
                exportBodyFlux(domain, model, flux.elset, context, stem, writer);
            }
            else if (label.size() >= 2 && label.front() == 'S')
            {
                auto const surface_name = MeshNames::dfluxSurfaceName(flux.elset, flux.load_type);
                exportDerivedSurface(domain, model, surface_name, flux.elset, label, stem, context,
                                     writer);
            }
        }
    }
    writer.finish();
    return result;
}
