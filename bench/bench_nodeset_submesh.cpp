// Boundary meshes of node sets on a large hexahedron block: the all-nodes
// mesh (every domain node) and a small face set.

#include "BaseLib/Logging.h"
#include "MeshLib/Elements/Elements.h"
#include "MeshLib/Mesh.h"
#include "converter/export/NodeSetSubMesh.h"
#include "converter/export/SubMeshCommon.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

namespace
{
// Builds a cube of n x n x n unit hexahedra on (n + 1)^3 nodes. Nodes are created with i running
// fastest and k slowest; at() and bottomFace() both depend on that order.
std::unique_ptr<MeshLib::Mesh> hexBlock(int n)
{
    std::vector<MeshLib::Node*> nodes;
    for (int k = 0; k <= n; ++k)
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                nodes.push_back(new MeshLib::Node(i, j, k));
    auto const at = [n](int i, int j, int k)
    {
        // Position of grid point (i, j, k) in `nodes`; it must mirror the nesting of the loops
        // above. For n = 2, at(1, 2, 1) = 1 + 3 * (2 + 3 * 1) = 16. The arithmetic is in int, so
        // (n + 1)^3 has to fit in one.
        int const index = i + (n + 1) * (j + (n + 1) * k);
        return static_cast<std::size_t>(index);
    };
    std::vector<MeshLib::Element*> elements;
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
            {
                // The lower quad goes round its perimeter, then the upper quad in the same sense.
                // For n = 1 the positions are 0, 1, 3, 2, 4, 5, 7, 6; plain counting order would
                // give a twisted element.
                std::array<MeshLib::Node*, 8> const hex = {nodes[at(i, j, k)],
                                                           nodes[at(i + 1, j, k)],
                                                           nodes[at(i + 1, j + 1, k)],
                                                           nodes[at(i, j + 1, k)],
                                                           nodes[at(i, j, k + 1)],
                                                           nodes[at(i + 1, j, k + 1)],
                                                           nodes[at(i + 1, j + 1, k + 1)],
                                                           nodes[at(i, j + 1, k + 1)]};
                elements.push_back(new MeshLib::Hex(hex));
            }
    return MeshLib::createMesh("domain", std::move(nodes), std::move(elements));
}

std::vector<std::uint64_t> everyNode(MeshLib::Mesh const& domain)
{
    return SubMesh::identityIds(domain.getNodeCount());
}

void allNodes(benchmark::State& state)
{
    BaseLib::setConsoleLogLevel("warn");
    auto const domain = hexBlock(static_cast<int>(state.range(0)));
    auto const list = everyNode(*domain);
    for ([[maybe_unused]] auto _ : state)
    {
        // The mesh is local to the loop body, so its destruction is timed together with its
        // construction.
        auto mesh = createNodeSetSubMesh(*domain, "allnodes", list);
        benchmark::DoNotOptimize(mesh);
    }
    // Complexity is fitted against the element count n^3, not the edge length: 25, 50 and 100
    // become 15625, 125000 and 1000000.
    state.SetComplexityN(static_cast<std::int64_t>(domain->getElementCount()));
}
BENCHMARK(allNodes)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Complexity();

// Only the face collection of the all-nodes mesh, without building it.
void allNodeFaces(benchmark::State& state)
{
    BaseLib::setConsoleLogLevel("warn");
    auto const domain = hexBlock(static_cast<int>(state.range(0)));
    auto const list = everyNode(*domain);
    // Done ahead of the loop, so this step stays out of the measured time.
    domain->buildConnectedElements();
    for ([[maybe_unused]] auto _ : state)
    {
        NodeSetFaces faces(*domain, list);
        faces.collect();
        faces.finish();
        benchmark::DoNotOptimize(faces);
    }
}
BENCHMARK(allNodeFaces)->Arg(100)->Unit(benchmark::kMillisecond);

void bottomFace(benchmark::State& state)
{
    BaseLib::setConsoleLogLevel("warn");
    int const n = static_cast<int>(state.range(0));
    auto const domain = hexBlock(n);
    auto const side = static_cast<std::size_t>(n) + 1;
    std::vector<std::uint64_t> list(side * side);
    // hexBlock() creates the k = 0 layer first, so the ids 0 to side * side - 1 are exactly the
    // bottom nodes. For n = 100 that is 10201 of 1030301 nodes.
    std::iota(list.begin(), list.end(), std::uint64_t{0});
    for ([[maybe_unused]] auto _ : state)
    {
        auto mesh = createNodeSetSubMesh(*domain, "bottom", list);
        benchmark::DoNotOptimize(mesh);
    }
}
BENCHMARK(bottomFace)->Arg(100)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
