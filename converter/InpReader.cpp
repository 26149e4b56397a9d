// Placeholder until the deck reader lands: opens the file and returns an
// empty model.
#include "converter/InpReader.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "BaseLib/Logging.h"

InpModel readInpText(std::string_view /*text*/, std::string const& source_name)
{
    ZEB_INFO("Parsing INP file: {:s}", source_name);
    return InpModel{};
}

InpModel readInpFile(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        ZEB_ERR("Cannot open INP file: {:s}", path);
        throw std::runtime_error("Cannot open INP file: " + path);
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    return readInpText(buffer.str(), path);
}
