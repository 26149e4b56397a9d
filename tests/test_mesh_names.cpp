#include "converter/export/MeshNames.h"

#include <gtest/gtest.h>
#include <string>

// A mesh name becomes a file name in the output folder: it must stay one
// name there, on any system, and show no control characters.
TEST(MeshNames, SafeFileNameReplacesWhatAFileNameCannotHold)
{
    struct Case
    {
        std::string name;
        std::string safe;
    };
    for (auto const& c :
         {Case{"block_FIX", "block_FIX"}, Case{"a/b\\c", "a_b_c"}, Case{"<>:\"|?*", "_______"},
          Case{"x\x1b[2J\x07\x7f", "x_[2J__"}, Case{std::string("nul\0", 4), "nul_"},
          Case{"Stra\u00dfe (copy)", "Stra\u00dfe (copy)"}})
    {
        EXPECT_EQ(MeshNames::safeFileName(c.name), c.safe) << c.safe;
    }
    EXPECT_EQ(MeshNames::nodeSetMeshName("b", "A:B"), "b_A_B");
}
