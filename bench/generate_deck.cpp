// Writes deterministic benchmark decks: a structured block of C3D8 elements.
//
//   generate_deck block    N out.inp   N x N x N elements, mesh and one material
//   generate_deck flat     N out.inp   the block with six face node sets (each
//                                      with a boundary condition), element sets
//                                      (all, a core region, the top layer), nodal
//                                      temperatures and a static step with loads
//   generate_deck assembly N out.inp   two instances of one N/2 x N x N part
//                                      touching along x, element surfaces on the
//                                      touching faces and a *TIE between them
//
// N = 50 gives 125,000 elements, N = 100 gives 1,000,000.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using Label = std::uint64_t;

// A grid of nx by ny by nz elements with edge length h. It has one more node than elements along
// each axis, so node indices run to nx inclusive and element indices stop at nx - 1.
struct Block
{
    int nx = 0;
    int ny = 0;
    int nz = 0;
    double h = 1.0;

    // Labels start at 1 and run without gaps, i fastest and k slowest. In a 2 x 2 x 2 block,
    // node(1, 2, 0) is 1 + 2 * 3 + 0 + 1 = 8, and the last node(2, 2, 2) is 2 + 6 + 18 + 1 = 27,
    // equal to nodeCount(). The generated set ALLN relies on this gapless numbering.
    Label node(int i, int j, int k) const
    {
        return static_cast<Label>(i) + static_cast<Label>(j) * (nx + 1) +
               static_cast<Label>(k) * (nx + 1) * (ny + 1) + 1;
    }
    // The same scheme with element strides: in a 2 x 2 x 2 block, element(1, 1, 1) is 1 + 2 + 4 +
    // 1 = 8, equal to elementCount().
    Label element(int i, int j, int k) const
    {
        return static_cast<Label>(i) + static_cast<Label>(j) * nx +
               static_cast<Label>(k) * nx * ny + 1;
    }
    Label nodeCount() const { return static_cast<Label>(nx + 1) * (ny + 1) * (nz + 1); }
    Label elementCount() const { return static_cast<Label>(nx) * ny * nz; }
};

/// Writes labels 16 to a line, as Abaqus data lines allow.
class LabelWriter
{
public:
    explicit LabelWriter(std::FILE* f) : f_(f) {}
    void add(Label l)
    {
        // The separator goes before a label, not after it, so no line ends in a comma.
        std::fprintf(f_, count_ == 0 ? "%llu" : ", %llu", static_cast<unsigned long long>(l));
        if (++count_ == 16)
        {
            std::fputc('\n', f_);
            count_ = 0;
        }
    }
    // Ends a partly filled line, so the writer must go out of scope before the next keyword is
    // printed. After 0, 16 or 32 labels count_ is 0 and no blank line appears.
    ~LabelWriter()
    {
        if (count_ != 0)
            std::fputc('\n', f_);
    }

private:
    // Borrowed, not closed here; main opens and closes the file.
    std::FILE* f_;
    int count_ = 0;
};

// Nodes come first, then the elements that refer to them, both in ascending label order. The
// element keyword also puts every element in the set ALL, which the solid sections name.
void writeMesh(std::FILE* f, Block const& b)
{
    std::fprintf(f, "*NODE\n");
    for (int k = 0; k <= b.nz; ++k)
        for (int j = 0; j <= b.ny; ++j)
            for (int i = 0; i <= b.nx; ++i)
                std::fprintf(f, "%llu, %.6g, %.6g, %.6g\n",
                             static_cast<unsigned long long>(b.node(i, j, k)), i * b.h, j * b.h,
                             k * b.h);
    std::fprintf(f, "*ELEMENT, TYPE=C3D8, ELSET=ALL\n");
    for (int k = 0; k < b.nz; ++k)
        for (int j = 0; j < b.ny; ++j)
            for (int i = 0; i < b.nx; ++i)
            {
                // The lower face goes round counterclockwise seen from +k, then the upper face in
                // the same order. The first element of a 2 x 2 x 2 block gets 1, 2, 5, 4, 10, 11,
                // 14, 13. The order also fixes the face numbers used by the loads and surfaces
                // below: face 2 lies at k + 1, face 4 at i + 1 and face 6 at i.
                Label const n[8] = {b.node(i, j, k),
                                    b.node(i + 1, j, k),
                                    b.node(i + 1, j + 1, k),
                                    b.node(i, j + 1, k),
                                    b.node(i, j, k + 1),
                                    b.node(i + 1, j, k + 1),
                                    b.node(i + 1, j + 1, k + 1),
                                    b.node(i, j + 1, k + 1)};
                std::fprintf(f, "%llu", static_cast<unsigned long long>(b.element(i, j, k)));
                for (Label l : n)
                    std::fprintf(f, ", %llu", static_cast<unsigned long long>(l));
                std::fputc('\n', f);
            }
}

// The predicate receives grid indices, not labels, and is asked once per node. An instance name is
// needed when the set is defined at assembly level, where a bare label would not say which copy of
// the part is meant; null writes a plain set.
template <typename Pred>
void writeNodeSet(std::FILE* f, Block const& b, char const* name, Pred pred,
                  char const* instance = nullptr)
{
    if (instance)
        std::fprintf(f, "*NSET, NSET=%s, INSTANCE=%s\n", name, instance);
    else
        std::fprintf(f, "*NSET, NSET=%s\n", name);
    LabelWriter w(f);
    for (int k = 0; k <= b.nz; ++k)
        for (int j = 0; j <= b.ny; ++j)
            for (int i = 0; i <= b.nx; ++i)
                if (pred(i, j, k))
                    w.add(b.node(i, j, k));
}

// Here the predicate sees element indices, so the last layer along x is nx - 1, whereas a node set
// tests for nx.
template <typename Pred>
void writeElementSet(std::FILE* f, Block const& b, char const* name, Pred pred)
{
    std::fprintf(f, "*ELSET, ELSET=%s\n", name);
    LabelWriter w(f);
    for (int k = 0; k < b.nz; ++k)
        for (int j = 0; j < b.ny; ++j)
            for (int i = 0; i < b.nx; ++i)
                if (pred(i, j, k))
                    w.add(b.element(i, j, k));
}

// The name STEEL must match the MATERIAL parameter of the solid sections written by the three deck
// writers.
void writeMaterial(std::FILE* f)
{
    std::fprintf(f, "*MATERIAL, NAME=STEEL\n*ELASTIC\n2.1e11, 0.3\n*DENSITY\n7850.\n");
}

void writeFlat(std::FILE* f, int n)
{
    Block const b{n, n, n};
    std::fprintf(f, "*HEADING\nBenchmark: flat %d x %d x %d block of C3D8 elements\n", n, n, n);
    writeMesh(f, b);
    writeNodeSet(f, b, "XMIN", [](int i, int, int) { return i == 0; });
    writeNodeSet(f, b, "XMAX", [&](int i, int, int) { return i == b.nx; });
    writeNodeSet(f, b, "YMIN", [](int, int j, int) { return j == 0; });
    writeNodeSet(f, b, "YMAX", [&](int, int j, int) { return j == b.ny; });
    writeNodeSet(f, b, "ZMIN", [](int, int, int k) { return k == 0; });
    writeNodeSet(f, b, "ZMAX", [&](int, int, int k) { return k == b.nz; });
    // The reader takes at most 10,000,000 generated entries from one line.
    std::fprintf(f, "*NSET, NSET=ALLN, GENERATE\n");
    // Longer ranges are split into consecutive lines. N = 215 has 216^3 = 10,077,696 nodes, giving
    // the ranges 1 to 10,000,000 and 10,000,001 to 10,077,696; N = 214 still fits on one line.
    unsigned long long constexpr per_line = 10'000'000;
    auto const nodes = static_cast<unsigned long long>(b.nodeCount());
    for (unsigned long long first = 1; first <= nodes; first += per_line)
        std::fprintf(f, "%llu, %llu, 1\n", first, std::min(nodes, first + per_line - 1));
    writeElementSet(f, b, "CORE",
                    [&](int i, int j, int k)
                    {
                        // The middle half of each axis, with integer division: for N = 10 the
                        // indices run from 2 to 6, which gives 125 elements. At the smallest size,
                        // N = 2, the range is index 0 alone, so the set is not empty.
                        return i >= b.nx / 4 && i < 3 * b.nx / 4 && j >= b.ny / 4 &&
                               j < 3 * b.ny / 4 && k >= b.nz / 4 && k < 3 * b.nz / 4;
                    });
    writeElementSet(f, b, "TOPL", [&](int, int, int k) { return k == b.nz - 1; });
    writeMaterial(f);
    std::fprintf(f, "*SOLID SECTION, ELSET=ALL, MATERIAL=STEEL\n");
    std::fprintf(f, "*STEP, NAME=Load\n*STATIC\n0.1, 1.\n");
    std::fprintf(f, "*BOUNDARY\nXMIN, 1, 1, 0.\nYMIN, 2, 2, 0.\nZMIN, 3, 3, 0.\n"
                    "XMAX, 1, 1, 0.001\nYMAX, 2, 2, 0.\nZMAX, 3, 3, -0.001\n");
    std::fprintf(f, "*CLOAD\n%llu, 3, -100.\n",
                 static_cast<unsigned long long>(b.node(b.nx, b.ny, b.nz)));
    // P2 presses on element face 2, the one at k + 1, which for the layer TOPL is the outer top of
    // the block.
    std::fprintf(f, "*DLOAD\nTOPL, P2, 1.e6\n");
    std::fprintf(f, "*TEMPERATURE\nALLN, 20.\n");
    std::fprintf(f, "*END STEP\n");
}

// The part is halved along x so that both instances together make roughly the N x N x N block. An
// odd N rounds down: 5 gives two parts of 2 x 5 x 5 elements.
void writeAssembly(std::FILE* f, int n)
{
    Block const b{n / 2, n, n};
    std::fprintf(f, "*HEADING\nBenchmark: two tied %d x %d x %d instances of one part\n", b.nx,
                 b.ny, b.nz);
    std::fprintf(f, "*PART, NAME=BLOCK\n");
    writeMesh(f, b);
    writeElementSet(f, b, "XMINFACE", [](int i, int, int) { return i == 0; });
    // For N = 2 or 3 the part is one element thick along x, so this set and XMINFACE hold the same
    // elements and only the face number tells the two surfaces apart.
    writeElementSet(f, b, "XMAXFACE", [&](int i, int, int) { return i == b.nx - 1; });
    std::fprintf(f, "*SOLID SECTION, ELSET=ALL, MATERIAL=STEEL\n*END PART\n");
    std::fprintf(f, "*ASSEMBLY, NAME=Assembly\n");
    std::fprintf(f, "*INSTANCE, NAME=LEFT, PART=BLOCK\n*END INSTANCE\n");
    // The data line shifts the second instance by the part's length, so its low x face lands on
    // the high x face of LEFT. For N = 50 the shift is 25.
    std::fprintf(f, "*INSTANCE, NAME=RIGHT, PART=BLOCK\n%.6g, 0., 0.\n*END INSTANCE\n", b.nx * b.h);
    writeNodeSet(
        f, b, "FIXED", [](int i, int, int) { return i == 0; }, "LEFT");
    // S4 is the face at i + 1 and S6 the face at i, so the two surfaces lie in the same plane
    // after the shift. Changing the node order in writeMesh would break this.
    std::fprintf(f, "*SURFACE, NAME=LEFT_X, TYPE=ELEMENT\nLEFT.XMAXFACE, S4\n");
    std::fprintf(f, "*SURFACE, NAME=RIGHT_X, TYPE=ELEMENT\nRIGHT.XMINFACE, S6\n");
    std::fprintf(f, "*TIE, NAME=GLUE\nRIGHT_X, LEFT_X\n*END ASSEMBLY\n");
    writeMaterial(f);
    // Only the low x end of LEFT is fixed; RIGHT is held through the tie alone.
    std::fprintf(f, "*STEP, NAME=Load\n*STATIC\n0.1, 1.\n*BOUNDARY\nFIXED, 1, 3, 0.\n*END STEP\n");
}

// The smallest form: it has no sets beyond ALL, no step and no loads, so the mesh makes up nearly
// the whole deck.
void writeBlock(std::FILE* f, int n)
{
    Block const b{n, n, n};
    std::fprintf(f, "*HEADING\nBenchmark: %d x %d x %d block of C3D8 elements\n", n, n, n);
    writeMesh(f, b);
    writeMaterial(f);
    std::fprintf(f, "*SOLID SECTION, ELSET=ALL, MATERIAL=STEEL\n");
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "Usage: generate_deck block|flat|assembly N output.inp\n");
        return 1;
    }
    std::string const form = argv[1];
    // std::atoi yields 0 for text that is not a number, which the range check then rejects.
    int const n = std::atoi(argv[2]);
    // The lower bound keeps N / 2 at 1 or more, so an assembly part has at least one element along
    // x.
    if (n < 2 || n > 1000)
    {
        std::fprintf(stderr, "N must be between 2 and 1000\n");
        return 1;
    }
    std::FILE* f = std::fopen(argv[3], "w");
    if (!f)
    {
        std::perror(argv[3]);
        return 1;
    }
    if (form == "block")
        writeBlock(f, n);
    else if (form == "flat")
        writeFlat(f, n);
    else if (form == "assembly")
        writeAssembly(f, n);
    else
    {
        std::fprintf(stderr, "unknown deck form '%s'\n", form.c_str());
        std::fclose(f);
        return 1;
    }
    // Closing flushes buffered output, so a failure at this point must also give a failing status.
    return std::fclose(f) == 0 ? 0 : 1;
}
