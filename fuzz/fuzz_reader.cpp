// Fuzzes the deck reader with in-memory decks (the path readInpFile takes
// after reading the file).
#include "BaseLib/Logging.h"
#include "converter/read/InpReader.h"
#include "fuzz/FuzzLimits.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    static bool const quiet = []
    {
        BaseLib::setConsoleLogLevel("none");
        return true;
    }();
    (void)quiet;
    try
    {
        // libFuzzer hands over bytes; the reader reads chars.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
        auto const* const text = reinterpret_cast<char const*>(data);
        auto const model =
            readInpText(std::string_view(text, size), "fuzz.inp", fuzzReaderLimits());
        (void)model;
    }
    catch (std::exception const&)
    {
        // Conversion errors end the read; that is a valid outcome.
    }
    return 0;
}
