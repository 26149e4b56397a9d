#include "converter/Driver.h"

#include <cstdio>
#include <exception>
#include <filesystem>

#include "BaseLib/Logging.h"
#include "converter/InpReader.h"

std::string fileStem(std::string const& path)
{
    return std::filesystem::path(path).stem().string();
}

int runInp2veld(int argc, char const* const* argv)
{
    BaseLib::initZEBLogger("info");
    if (argc < 2)
    {
        std::fputs("Usage: inp2veld <input.inp> [output_directory]\n", stderr);
        return 1;
    }
    std::string const input_path = argv[1];
    std::string const output_directory = argc > 2 ? argv[2] : ".";
    std::string const stem = fileStem(input_path);

    ZEB_INFO("=== INP to VELD Converter ===");
    ZEB_INFO("Input:  {:s}", input_path);
    ZEB_INFO("Output: {:s}", output_directory);

    try
    {
        InpModel model = readInpFile(input_path);
        (void)model;
        (void)stem;
    }
    catch (std::exception const& e)
    {
        ZEB_ERR("Error: {:s}", e.what());
        return 1;
    }
    return 0;
}
