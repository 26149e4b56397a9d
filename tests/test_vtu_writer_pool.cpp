// The background writers: files come out as if written one after the other
// on the calling thread, the log announces them in hand-over order, a file
// handed over twice holds the later mesh, and waiting meshes stay within
// their budget.

#include "LogCapture.h"
#include "MeshLib/Mesh.h"
#include "MeshLib/Vtk/VtuInterface.h"
#include "MeshTestHelpers.h"
#include "TestHelpers.h"
#include "converter/export/VtuWriterPool.h"

#include <atomic>
#include <condition_variable>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>

using namespace testing_helpers;
using ::testing::ElementsAre;

namespace
{
/// A row of n hexahedra: n + 1 layers of 4 nodes.
std::unique_ptr<MeshLib::Mesh> row(std::size_t n, std::string const& name)
{
    std::vector<MeshLib::Node*> nodes;
    for (std::size_t i = 0; i <= n; ++i)
    {
        auto const x = static_cast<double>(i);
        for (auto const& [y, z] : {std::pair{0., 0.}, {1., 0.}, {1., 1.}, {0., 1.}})
            nodes.push_back(new MeshLib::Node(x, y, z, nodes.size()));
    }
    std::vector<MeshLib::Element*> elements;
    for (std::size_t i = 0; i < n; ++i)
    {
        std::size_t const a = 4 * i;
        std::size_t const b = 4 * (i + 1);
        std::array<MeshLib::Node*, 8> const corners = {nodes[a],     nodes[b],     nodes[b + 1],
                                                       nodes[a + 1], nodes[a + 3], nodes[b + 3],
                                                       nodes[b + 2], nodes[a + 2]};
        elements.push_back(MeshLib::createElement(MeshLib::CellType::HEX8, corners.data(), i));
    }
    return MeshLib::createMesh(name, std::move(nodes), std::move(elements));
}
} // namespace

TEST(VtuWriterPool, SameFilesAndLogAsWritingOneAfterTheOther)
{
    TempDir dir;
    fs::create_directories(dir / "one");
    fs::create_directories(dir / "pool");
    LogCapture sequential_log;
    for (std::size_t n = 1; n <= 6; ++n)
    {
        auto const mesh = row(n, "m");
        ASSERT_TRUE(
            MeshLib::writeVtuFile(*mesh, (dir / "one" / fmt::format("m{:d}.vtu", n)).string()));
    }
    std::string const expected_log = sequential_log.text();

    std::string pool_log;
    {
        LogCapture log;
        VtuWriterPool pool(1000);
        for (std::size_t n = 1; n <= 6; ++n)
            pool.write(row(n, "m"), (dir / "pool" / fmt::format("m{:d}.vtu", n)).string());
        auto const written = pool.finish();
        EXPECT_THAT(written, ElementsAre(true, true, true, true, true, true));
        pool_log = log.text();
    }
    for (std::size_t n = 1; n <= 6; ++n)
    {
        std::string const name = fmt::format("m{:d}.vtu", n);
        EXPECT_EQ(readFile(dir / "one" / name), readFile(dir / "pool" / name)) << name;
    }
    auto const in_pool = [&](std::string log)
    {
        for (std::size_t at = 0; (at = log.find("/one/")) != std::string::npos;)
            log.replace(at, 5, "/pool/");
        return log;
    };
    EXPECT_EQ(pool_log, in_pool(expected_log));
}

TEST(VtuWriterPool, FileHandedOverTwiceHoldsTheLaterMesh)
{
    TempDir dir;
    auto const path = (dir / "same.vtu").string();
    for (int round = 0; round < 5; ++round)
    {
        VtuWriterPool pool(1000);
        pool.write(row(3, "first"), path);
        pool.write(row(1, "second"), path);
        pool.finish();
        auto const expected = row(1, "second");
        ASSERT_TRUE(MeshLib::writeVtuFile(*expected, (dir / "expected.vtu").string()));
        EXPECT_EQ(readFile(path), readFile(dir / "expected.vtu"));
    }
}

TEST(VtuWriterPool, FailedWritesAreReportedPerJob)
{
    TempDir dir;
    VtuWriterPool pool(1000,
                       [](MeshLib::Mesh const& mesh, std::string const&, MeshLib::VtuCells const*)
                       { return mesh.getElementCount() % 2 == 0; });
    for (std::size_t n = 1; n <= 4; ++n)
        pool.write(row(n, "m"), (dir / fmt::format("m{:d}.vtu", n)).string());
    EXPECT_THAT(pool.finish(), ElementsAre(false, true, false, true));
}

// Meshes that own their items wait for the writers only up to the budget of
// nodes and elements: handing over blocks until a writer takes one.
TEST(VtuWriterPool, WaitingMeshesStayWithinTheirBudget)
{
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> writing{0};
    VtuWriterPool::WriteFunction const blocked =
        [&](MeshLib::Mesh const&, std::string const&, MeshLib::VtuCells const*)
    {
        ++writing;
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
        return true;
    };
    // A row of 2 hexahedra weighs 12 nodes + 2 elements = 14.
    VtuWriterPool pool(20, blocked);
    std::atomic<int> handed_over{0};
    std::thread caller(
        [&]
        {
            for (int i = 0; i < 5; ++i)
            {
                pool.write(row(2, "m"), fmt::format("m{:d}.vtu", i));
                ++handed_over;
            }
        });
    // Two writers hold a mesh each; one more fits the budget; the fourth
    // waits for room.
    while (writing < 2 || handed_over < 3)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(handed_over.load(), 3);
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    caller.join();
    EXPECT_EQ(handed_over.load(), 5);
    EXPECT_EQ(pool.finish().size(), 5u);
}

// Waiting until the writers are idle returns only once every mesh handed
// over is written and freed, cell arrays included.
TEST(VtuWriterPool, IdleWritersHaveWrittenAndFreedEverything)
{
    std::atomic<int> written{0};
    VtuWriterPool pool(1000,
                       [&](MeshLib::Mesh const&, std::string const&, MeshLib::VtuCells const*)
                       {
                           std::this_thread::sleep_for(std::chrono::milliseconds(20));
                           ++written;
                           return true;
                       });
    std::shared_ptr<MeshLib::VtuCells const> cells = MeshLib::VtuCellsBuilder(1, 8).finish();
    std::weak_ptr<MeshLib::VtuCells const> const held = cells;
    for (int i = 0; i < 4; ++i)
        pool.write(row(1, "m"), fmt::format("m{:d}.vtu", i), cells);
    cells.reset();
    pool.waitUntilIdle();
    EXPECT_EQ(written.load(), 4);
    EXPECT_TRUE(held.expired());
    EXPECT_THAT(pool.finish(), ElementsAre(true, true, true, true));
}
