// Fuzzes a whole conversion: the deck is written to a temporary file and
// converted into a temporary directory, which is removed afterwards.
#include "BaseLib/Logging.h"
#include "converter/Driver.h"
#include "fuzz/FuzzLimits.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    namespace fs = std::filesystem;
    static fs::path const work = []
    {
        BaseLib::setConsoleLogLevel("none");
        auto dir = fs::temp_directory_path() / ("inp2veld_fuzz_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        return dir;
    }();

    auto const deck = work / "deck.inp";
    {
        std::ofstream out(deck, std::ios::binary | std::ios::trunc);
        // libFuzzer hands over bytes; the stream writes chars.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
        auto const* const text = reinterpret_cast<char const*>(data);
        out.write(text, static_cast<std::streamsize>(size));
    }
    auto const output = work / "out";
    ConversionOptions options;
    options.reader_limits = fuzzReaderLimits();
    convertDeck(deck.string(), output.string(), options);
    std::error_code ec;
    fs::remove_all(output, ec);
    return 0;
}
