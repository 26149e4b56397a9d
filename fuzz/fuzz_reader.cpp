// Fuzzes the deck reader with in-memory decks (the path readInpFile takes
// after reading the file).
#include "BaseLib/Logging.h"
#include "converter/read/InpReader.h"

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
        auto const model =
            readInpText(std::string_view(reinterpret_cast<char const*>(data), size), "fuzz.inp");
        (void)model;
    }
    catch (std::exception const&)
    {
        // Conversion errors end the read; that is a valid outcome.
    }
    return 0;
}
