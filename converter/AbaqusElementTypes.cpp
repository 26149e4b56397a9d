#include "converter/AbaqusElementTypes.h"

std::map<std::string, AbaqusElementType> const& abaqusElementTypes()
{
    static std::map<std::string, AbaqusElementType> const table = []
    {
        std::map<std::string, AbaqusElementType> t;
        auto add = [&t](std::initializer_list<char const*> names, std::int32_t dimension,
                        std::int32_t node_count)
        {
            for (auto const* name : names)
                t.emplace(name, AbaqusElementType{dimension, node_count});
        };
        add({"CPS3", "CPS3T", "CPE3", "CPE3T", "CPE3H"}, 2, 3);
        add({"CPS4", "CPS4R", "CPS4T", "CPE4", "CPE4R", "CPE4T", "CPE4H", "CPE4RT"}, 2, 4);
        add({"CPS6", "CPE6", "CPE6T"}, 2, 6);
        add({"CPS8", "CPE8", "CPE8T"}, 2, 8);
        add({"C3D4", "C3D4T"}, 3, 4);
        add({"C3D6", "C3D6T"}, 3, 6);
        add({"C3D8", "C3D8R", "C3D8T"}, 3, 8);
        add({"C3D10", "C3D10T"}, 3, 10);
        add({"C3D15"}, 3, 15);
        add({"C3D20", "C3D20R", "C3D20T"}, 3, 20);
        add({"CPE4P"}, 2, 4);
        add({"CPE8P", "CPE8RP"}, 2, 8);
        add({"C3D8P", "C3D8PT"}, 3, 8);
        add({"C3D20P", "C3D20RP"}, 3, 20);
        add({"DC2D3"}, 2, 3);
        add({"DC2D4"}, 2, 4);
        add({"DC2D6"}, 2, 6);
        add({"DC2D8"}, 2, 8);
        add({"DC3D4"}, 3, 4);
        add({"DC3D8"}, 3, 8);
        add({"DC3D10"}, 3, 10);
        add({"DC3D15"}, 3, 15);
        add({"DC3D20"}, 3, 20);
        return t;
    }();
    return table;
}

AbaqusElementType const* findAbaqusElementType(std::string const& type)
{
    auto const& table = abaqusElementTypes();
    auto const it = table.find(type);
    return it == table.end() ? nullptr : &it->second;
}
