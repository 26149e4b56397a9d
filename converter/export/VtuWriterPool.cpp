/*
 * Queues finished meshes on the calling thread and lets two worker threads drain the queue into
 * VTU files. write() enqueues a job under the mutex; run() takes it through nextJob(), writes it
 * with the mutex released and records the outcome by job number. finish() closes the queue, joins
 * the workers and then returns the outcomes or rethrows, so no write() may follow it.
 */
#include "converter/export/VtuWriterPool.h"

#include "MeshLib/Mesh.h"
#include "MeshLib/Vtk/VtuInterface.h"

#include <algorithm>

VtuWriterPool::VtuWriterPool(std::size_t queue_budget, WriteFunction write)
    : write_(write ? std::move(write)
                   : WriteFunction([](MeshLib::Mesh const& mesh, std::string const& path,
                                      MeshLib::VtuCells const* cells)
                                   { return MeshLib::writeVtuData(mesh, path, cells); })),
      queue_budget_(queue_budget), workers_{std::thread([this] { run(); }),
                                            std::thread([this] { run(); })}
{
}

VtuWriterPool::~VtuWriterPool()
{
    stop();
}

std::size_t VtuWriterPool::write(std::unique_ptr<MeshLib::Mesh> mesh, std::string path,
                                 std::shared_ptr<MeshLib::VtuCells const> cells)
{
    MeshLib::announceVtuWrite(path);
    std::size_t const weight =
        mesh->ownsItems() ? mesh->getNodeCount() + mesh->getElementCount() : 0;
    std::size_t number = 0;
    {
        std::unique_lock lock(mutex_);
        // An empty queue admits a mesh of any weight, since one heavier than the budget would
        // otherwise wait forever. With a budget of 100 and 70 queued, a mesh of 40 waits until
        // workers have taken enough.
        room_.wait(lock,
                   [&] { return queue_.empty() || queued_weight_ + weight <= queue_budget_; });
        queued_weight_ += weight;
        number = handed_over_++;
        written_.push_back(false);
        queue_.push_back({number, std::move(mesh), std::move(path), weight, std::move(cells)});
    }
    work_.notify_one();
    return number;
}

void VtuWriterPool::waitUntilIdle()
{
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return queue_.empty() && in_flight_.empty(); });
}

std::vector<bool> VtuWriterPool::finish()
{
    stop();
    if (failure_)
    {
        std::rethrow_exception(failure_);
    }
    return written_;
}

void VtuWriterPool::stop()
{
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    work_.notify_all();
    for (auto& worker : workers_)
    {
        // finish() and the destructor both come here; the second pass finds nothing joinable.
        if (worker.joinable())
        {
            worker.join();
        }
    }
}

std::deque<VtuWriterPool::Job>::iterator VtuWriterPool::nextJob()
{
    // Needs the mutex held. Skipping paths in flight keeps two threads off one file, and searching
    // from the front keeps jobs for one path in order: with a.vtu in flight, a queue of a.vtu,
    // b.vtu yields b.vtu.
    return std::find_if(
        queue_.begin(), queue_.end(),
        [this](Job const& job)
        { return std::find(in_flight_.begin(), in_flight_.end(), job.path) == in_flight_.end(); });
}

void VtuWriterPool::run()
{
    for (;;)
    {
        Job job;
        bool failed = false;
        {
            std::unique_lock lock(mutex_);
            work_.wait(lock,
                       [this] { return (done_ && queue_.empty()) || nextJob() != queue_.end(); });
            // An empty queue here means done_ is set, because nextJob() can find a job only in a
            // non-empty one.
            if (queue_.empty())
            {
                return;
            }
            auto const next = nextJob();
            job = std::move(*next);
            queue_.erase(next);
            queued_weight_ -= job.weight;
            in_flight_.push_back(job.path);
            failed = failure_ != nullptr;
        }
        room_.notify_one();
        bool written = false;
        if (!failed) // after a failure the conversion fails: drop what is left
        {
            try
            {
                written = write_(*job.mesh, job.path, job.cells.get());
            }
            catch (...)
            {
                std::lock_guard lock(mutex_);
                failure_ = std::current_exception();
            }
        }
        // Freed before the path leaves in_flight_, so that waitUntilIdle() returns only once the
        // mesh is gone too.
        job.mesh.reset();
        job.cells.reset();
        {
            std::lock_guard lock(mutex_);
            written_[job.number] = written;
            in_flight_.erase(std::find(in_flight_.begin(), in_flight_.end(), job.path));
        }
        work_.notify_all(); // a job for the same file may wait
        room_.notify_all(); // and the caller may wait for the writers to be idle
    }
}
