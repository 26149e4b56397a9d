// Tie pairing on two coincident faces of n x n nodes each (also with one
// slave node at 1e300, which the pairing must refuse quickly), and the whole
// tie merge of two slabs of hexahedra tied face to face.

#include "BaseLib/Logging.h"
#include "converter/assemble/DomainMesh.h"
#include "converter/assemble/TieMerging.h"
#include "tests/TiePairingReference.h"

#include <benchmark/benchmark.h>

namespace
{
struct Faces
{
    // Nodes of both faces, masters first; the two sets refer to them by number, not by position.
    std::vector<InpNode> nodes;
    std::set<std::uint64_t> slaves;
    std::set<std::uint64_t> masters;
};

/// Master face nodes 1 .. n*n, then the coincident slave face.
Faces coincidentFaces(int n)
{
    Faces f;
    for (int face = 0; face < 2; ++face)
    {
        for (int j = 0; j < n; ++j)
        {
            for (int i = 0; i < n; ++i)
            {
                // Numbers are position + 1 across both faces. With n = 3 the masters are 1 to 9
                // and the slaves 10 to 18, so slave s lies exactly on master s - n * n.
                std::uint64_t const number = f.nodes.size() + 1;
                f.nodes.push_back({number, double(i), double(j), 1.0});
                (face == 0 ? f.masters : f.slaves).insert(number);
            }
        }
    }
    return f;
}

void BM_PairTiedNodes(benchmark::State& state)
{
    auto const f = coincidentFaces(static_cast<int>(state.range(0)));
    // Computed once before the loop, so only the pairing itself is timed.
    double const tolerance = tieTolerance(f.nodes, f.slaves, f.masters);
    for ([[maybe_unused]] auto _ : state)
    {
        auto pairs = pairTiedNodes(f.nodes, f.slaves, f.masters, tolerance);
        benchmark::DoNotOptimize(pairs);
        // An empty result means the pairing was refused, so it is tested before the size is read.
        // Each slave has a master at distance zero, so anything other than n * n pairs is an
        // error.
        if (!pairs || pairs->size() != f.slaves.size())
            state.SkipWithError("not every slave paired");
    }
    state.counters["slaves"] = static_cast<double>(f.slaves.size());
}
BENCHMARK(BM_PairTiedNodes)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

/// The same faces with the last slave node moved to x = 1e300: the tie's
/// tolerance becomes 1e297 and every other node shares one grid cell.
void BM_PairTiedNodesOutlier(benchmark::State& state)
{
    auto f = coincidentFaces(static_cast<int>(state.range(0)));
    // The slave face is appended second, so back() is the last slave, number 2 * n * n. It has to
    // move before tieTolerance() runs, because the huge tolerance comes from this coordinate.
    f.nodes.back().x = 1e300;
    double const tolerance = tieTolerance(f.nodes, f.slaves, f.masters);
    for ([[maybe_unused]] auto _ : state)
    {
        auto pairs = pairTiedNodes(f.nodes, f.slaves, f.masters, tolerance);
        benchmark::DoNotOptimize(pairs);
        // The reverse of the check in BM_PairTiedNodes: here a result is the error, since the
        // benchmark is meant to time the refusal.
        if (pairs)
            state.SkipWithError("crowded grid not refused");
    }
}
BENCHMARK(BM_PairTiedNodesOutlier)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// Times the reference pairing from the tests on the same input as BM_PairTiedNodes, so the figures
// for 30 and 100 can be compared directly. The result is not checked here.
void BM_PairTiedNodesExhaustive(benchmark::State& state)
{
    auto const f = coincidentFaces(static_cast<int>(state.range(0)));
    double const tolerance = tieTolerance(f.nodes, f.slaves, f.masters);
    for ([[maybe_unused]] auto _ : state)
    {
        auto pairs = tie_reference::pairTiedNodes(f.nodes, f.slaves, f.masters, tolerance);
        benchmark::DoNotOptimize(pairs);
    }
}
BENCHMARK(BM_PairTiedNodesExhaustive)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);

/// Two slabs of (n-1) x (n-1) C3D8 elements, one above the other, tied on
/// the n x n nodes of their common face.
InpModel tiedSlabs(int n)
{
    // One part, a single layer of elements between z = 0 and z = 1, is instanced twice. Both
    // instances therefore share node and element labels and differ only in name and translation.
    InpModel model;
    InpPart part;
    auto number = [n](int i, int j, int k)
    {
        // Labels start at 1, with i fastest and k slowest. For n = 3, number(2, 1, 1) = 9 + 3 + 2
        // + 1 = 15.
        int const label = k * n * n + j * n + i + 1;
        return static_cast<std::uint64_t>(label);
    };
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                part.nodes.push_back({number(i, j, k), double(i), double(j), double(k)});
    std::uint64_t id = 0;
    for (int j = 0; j + 1 < n; ++j)
    {
        for (int i = 0; i + 1 < n; ++i)
        {
            // The id is incremented first, so elements are numbered 1 to (n - 1)^2, and the elset
            // line below reuses the same id. Nodes go round the lower quad, then the upper: for n
            // = 2 they are 1, 2, 4, 3, 5, 6, 8, 7.
            part.elements.push_back({++id,
                                     "C3D8",
                                     {number(i, j, 0), number(i + 1, j, 0), number(i + 1, j + 1, 0),
                                      number(i, j + 1, 0), number(i, j, 1), number(i + 1, j, 1),
                                      number(i + 1, j + 1, 1), number(i, j + 1, 1)}});
            part.elsets["All"].push_back(id);
        }
    }
    model.parts["Slab"] = part;
    model.instances["Lower"].part = "Slab";
    auto& upper = model.instances["Upper"];
    upper.part = "Slab";
    // Lifts the upper slab by its own thickness, so its lower nodes coincide with the upper nodes
    // of the lower slab at z = 1.
    upper.translation = {0, 0, 1};
    upper.has_translation = true;
    // On a C3D8, S2 is the face of nodes 5 to 8 and S1 that of nodes 1 to 4. Top is thus the upper
    // side of the lower slab and Bottom the lower side of the upper one; changing the node order
    // above would move both.
    model.surfaces["Top"].faces = {{"Lower.All", "S2"}};
    model.surfaces["Bottom"].faces = {{"Upper.All", "S1"}};
    model.ties.push_back({"Glue", true, "Bottom", "Top"});
    return model;
}

void BM_MergeTiedSlabs(benchmark::State& state)
{
    BaseLib::setConsoleLogLevel("warn");
    auto const model = tiedSlabs(static_cast<int>(state.range(0)));
    auto const combined = combineDeckMesh(model, buildMaterialIndexMap(model));
    for ([[maybe_unused]] auto _ : state)
    {
        // Each pass merges a fresh copy of the untied mesh, and the copying is kept out of the
        // measured time.
        state.PauseTiming();
        auto copy = combined;
        state.ResumeTiming();
        auto merged = mergeTiedNodes(model, copy);
        benchmark::DoNotOptimize(merged);
        // The common face has n * n nodes, so 300 must give 90000 merged entries; fewer would mean
        // that part of the tie was missed.
        if (merged.size() != static_cast<std::size_t>(state.range(0) * state.range(0)))
            state.SkipWithError("not every face node merged");
    }
    BaseLib::setConsoleLogLevel("info");
}
BENCHMARK(BM_MergeTiedSlabs)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_BuildTiedSlabDomain(benchmark::State& state)
{
    BaseLib::setConsoleLogLevel("warn");
    auto const model = tiedSlabs(static_cast<int>(state.range(0)));
    for ([[maybe_unused]] auto _ : state)
    {
        // Declared inside the loop so that each build starts with empty maps; creating and
        // destroying them, and destroying the mesh, counts towards the time.
        NumberMap nodes;
        NumberMap elements;
        auto mesh = buildDomainMesh(model, "slabs", &nodes, &elements);
        benchmark::DoNotOptimize(mesh);
    }
    BaseLib::setConsoleLogLevel("info");
}
BENCHMARK(BM_BuildTiedSlabDomain)->Arg(300)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
