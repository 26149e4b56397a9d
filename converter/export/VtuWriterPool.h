#pragma once

// Writes meshes to VTU files on background threads while the caller builds
// the next meshes. The log reads as if the files were written on the spot:
// each file is announced when it is handed over. A file handed over twice is
// written in hand-over order, never by two threads at once.
//
// Meshes waiting to be written hold memory. Those that own their nodes and
// elements may wait only up to a budget of nodes and elements in all;
// beyond it, handing over waits for a writer (a mesh is always taken when
// nothing else waits).

#include <array>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace MeshLib
{
class Mesh;
class VtuCells;
} // namespace MeshLib

class VtuWriterPool
{
public:
    /// Writes `mesh` to `path` (with the cell arrays `cells` when given) and
    /// says whether the file was written.
    using WriteFunction = std::function<bool(MeshLib::Mesh const& mesh, std::string const& path,
                                             MeshLib::VtuCells const* cells)>;

    /// The meshes are written by MeshLib::writeVtuData, or by `write`.
    explicit VtuWriterPool(std::size_t queue_budget, WriteFunction write = {});
    ~VtuWriterPool();

    VtuWriterPool(VtuWriterPool const&) = delete;
    VtuWriterPool& operator=(VtuWriterPool const&) = delete;

    /// Announces and hands over one mesh; returns its job number (0, 1, ...
    /// in hand-over order).
    std::size_t write(std::unique_ptr<MeshLib::Mesh> mesh, std::string path,
                      std::shared_ptr<MeshLib::VtuCells const> cells = nullptr);

    /// Waits until every mesh handed over so far is written and freed.
    void waitUntilIdle();

    /// Waits until every handed-over mesh is written and returns, per job
    /// number, whether its file was written. Rethrows what a write threw;
    /// after such a failure the meshes still waiting are not written.
    std::vector<bool> finish();

private:
    struct Job
    {
        std::size_t number = 0;
        std::unique_ptr<MeshLib::Mesh> mesh;
        std::string path;
        std::size_t weight = 0;
        std::shared_ptr<MeshLib::VtuCells const> cells;
    };

    void stop();
    void run();
    std::deque<Job>::iterator nextJob();

    WriteFunction write_;
    std::size_t const queue_budget_;
    std::mutex mutex_;
    std::condition_variable work_; // a job or the end, for the writers
    std::condition_variable room_; // room in the queue, for the caller
    std::deque<Job> queue_;
    std::vector<std::string> in_flight_; // files being written
    std::size_t queued_weight_ = 0;
    std::size_t handed_over_ = 0;
    std::vector<bool> written_; // per job number, set by the writers
    bool done_ = false;
    std::exception_ptr failure_; // set by a writer under the mutex
    std::array<std::thread, 2> workers_;
};
