// Materials, their property keywords and solid sections.
#include "converter/model/InpFields.h"
#include "converter/read/InpReaderState.h"

namespace InpReaderDetail
{
using InpFields::toFiniteReal;

namespace
{
// Fills the model's materials and the current scope's section list from keyword lines and the data
// lines after them. A material keyword makes its name current, and each property keyword then sets
// a data mode. The matching data function passes its line to one shared template, which looks the
// material up by that name and stores the values. A property therefore has to follow its material,
// and without a current one its values are dropped.
InpMaterial* currentMaterial(ReaderState& state)
{
    auto const it = state.model.materials.find(state.current_material);
    return it == state.model.materials.end() ? nullptr : &it->second;
}

/// A property keyword uses only the first data line after it: the first
/// `needed` values go to the current material when there is one.
template <std::size_t needed, typename Apply>
void readPropertyLine(ReaderState& state, std::string_view line, Apply apply)
{
    // Cleared before the checks below, so a line that is too short still uses up the keyword.
    // After 2.1e11, 0.3 a second table row is not read as another elastic pair.
    state.mode = InpDataMode::None;
    InpMaterial* const material = currentMaterial(state);
    if (material == nullptr)
    {
        return;
    }
    auto const& fields = state.compact(line);
    // Guards the indexing in `apply`: an elastic line holding just 2.1e11 has one field of two and
    // changes neither value. Extra fields are ignored.
    if (fields.size() < needed)
    {
        return;
    }
    apply(*material, fields);
}

using Fields = std::vector<std::string_view>;
} // namespace

// *Material, name=Steel
void keywordMaterial(ReaderState& state, InpKeyword const& keyword)
{
    std::string const name = keyword.value("NAME");
    InpMaterial& material = state.model.materials[name];
    // A repeated name starts from defaults again, so properties from its earlier block do not
    // survive.
    material = InpMaterial{};
    material.name = name;
    state.current_material = name;
}

// *Elastic
void keywordElastic(ReaderState& state, InpKeyword const&)
{
    state.mode = InpDataMode::Elastic;
}

// 2.1e11, 0.3
void dataElastic(ReaderState& state, std::string_view line)
{
    readPropertyLine<2>(state, line,
                        [](InpMaterial& m, Fields const& f)
                        {
                            m.youngs_modulus = toFiniteReal(f[0]);
                            m.poisson_ratio = toFiniteReal(f[1]);
                        });
}

// *Density
void keywordDensity(ReaderState& state, InpKeyword const&)
{
    state.mode = InpDataMode::Density;
}

// 7850.
void dataDensity(ReaderState& state, std::string_view line)
{
    readPropertyLine<1>(state, line,
                        [](InpMaterial& m, Fields const& f) { m.density = toFiniteReal(f[0]); });
}

// *Conductivity
void keywordConductivity(ReaderState& state, InpKeyword const&)
{
    state.mode = InpDataMode::Conductivity;
}

// 45.
void dataConductivity(ReaderState& state, std::string_view line)
{
    readPropertyLine<1>(
        state, line, [](InpMaterial& m, Fields const& f) { m.conductivity = toFiniteReal(f[0]); });
}

// *Specific Heat
void keywordSpecificHeat(ReaderState& state, InpKeyword const&)
{
    state.mode = InpDataMode::SpecificHeat;
}

// 460.
void dataSpecificHeat(ReaderState& state, std::string_view line)
{
    readPropertyLine<1>(
        state, line, [](InpMaterial& m, Fields const& f) { m.specific_heat = toFiniteReal(f[0]); });
}

// *Expansion
void keywordExpansion(ReaderState& state, InpKeyword const&)
{
    state.mode = InpDataMode::Expansion;
}

// 1.2e-5
void dataExpansion(ReaderState& state, std::string_view line)
{
    readPropertyLine<1>(state, line,
                        [](InpMaterial& m, Fields const& f) { m.expansion = toFiniteReal(f[0]); });
}

// *Permeability, specific=10.
void keywordPermeability(ReaderState& state, InpKeyword const& keyword)
{
    if (InpMaterial* const material = currentMaterial(state))
    {
        // Stored from the keyword line itself, before any data line: specific=10. gives 10, and
        // leaving the option out gives 1.0.
        material->specific_weight =
            keyword.has("SPECIFIC") ? toFiniteReal(keyword.value("SPECIFIC")) : 1.0;
    }
    state.mode = InpDataMode::Permeability;
}

// 1e-10
void dataPermeability(ReaderState& state, std::string_view line)
{
    readPropertyLine<1>(
        state, line, [](InpMaterial& m, Fields const& f) { m.permeability = toFiniteReal(f[0]); });
}

// *Solid Section, elset=Solid, material=Steel
void keywordSolidSection(ReaderState& state, InpKeyword const& keyword)
{
    // The section goes to whichever scope is current and keeps plain names; neither is looked up
    // here, so the material may be defined later in the deck.
    state.scope.sections->push_back(InpSection{keyword.value("ELSET"), keyword.value("MATERIAL")});
}
} // namespace InpReaderDetail
