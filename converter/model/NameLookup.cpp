/*
 * Compares names with ASCII case folded and logs how a lookup that ignores case ended, while the
 * header's templates do the searching.
 */
#include "converter/model/NameLookup.h"

namespace NameLookup
{
namespace
{
// Works without the locale, so bytes outside A-Z, including UTF-8 ones, stay distinct.
char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    // Equal sizes also keep b[i] in range below.
    if (a.size() != b.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        if (lower(a[i]) != lower(b[i]))
        {
            return false;
        }
    }
    return true;
}

void reportCaseMatch(std::string_view what, std::string_view name, std::string_view found)
{
    ZEB_WARN("{:s} '{:s}' is not defined; using '{:s}', which differs only in case", what, name,
             found);
}

void reportAmbiguous(std::string_view what, std::string_view name,
                     std::vector<std::string_view> const& candidates)
{
    std::string list;
    for (auto const candidate : candidates)
    {
        // An empty list marks the first candidate, which gets no comma: Steel and STEEL give
        // 'Steel', 'STEEL'.
        list += list.empty() ? "'" : ", '";
        list.append(candidate);
        list += "'";
    }
    ZEB_WARN("{:s} '{:s}' is not defined, and {:s} differ from it and each other only in case; "
             "none of them is used",
             what, name, list);
}
} // namespace NameLookup
