/*
 * Feeds small input decks to readDeck and compares the model it returns with the materials,
 * boundary conditions, loads, step procedures and amplitudes the deck describes. Keyword order
 * inside a deck matters, because a data line belongs to the material or step open at that point,
 * and conditions given outside a step land in the model itself. Several tests run a table of decks
 * through one loop and print the deck line on a mismatch. Dof and dofs reduce boundary records to
 * plain values, so that whole lists can be compared at once.
 */
#include "LogCapture.h"
#include "ReaderTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace testing_helpers;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace
{
// Holds the part of a boundary record that the tests compare as a whole. The amplitude is left out
// and has to be checked separately.
struct Dof
{
    std::string nset;
    int first;
    int last;
    double value;
    // Compares field by field, the value exactly and without tolerance. That works here because
    // the expected numbers are the same literals as in the decks.
    bool operator==(Dof const&) const = default;
};

// Keeps the order of the records and any duplicates, so a comparison with the result also checks
// both.
std::vector<Dof> dofs(std::vector<InpBoundary> const& boundaries)
{
    std::vector<Dof> result;
    result.reserve(boundaries.size());
    for (auto const& b : boundaries)
    {
        result.push_back({b.nset, b.first_dof, b.last_dof, b.value});
    }
    return result;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Dof. Without it a failed comparison would not show the records in this readable form.
void PrintTo(Dof const& d, std::ostream* os)
{
    *os << d.nset << "(" << d.first << "," << d.last << "," << d.value << ")";
}
} // namespace

TEST(ReaderMaterials, PropertiesTakeTheFirstDataLineOfTheCurrentMaterial)
{
    auto const model = readDeck(R"(*HEADING
property lines: first line only, elastic needs two values, a property before any material
*Density
1.
*Material, name=Steel
*Elastic
2.1e11
*Elastic
2.1e11, 0.3
2.0e11, 0.3, 100.
*Conductivity
45.
*Specific Heat
460.
*Expansion
1.2e-5
*Permeability, specific=10.
1e-10
*Material, name=Soil
*Density
1800.
*Material, name=Old
*Density
5.
*Material, name=Old
*Step
*Density
1900.
*Permeability
2e-9
)");
    // Steel, Soil and Old. The second *Material, name=Old replaces the first instead of adding a
    // fourth entry.
    ASSERT_EQ(model.materials.size(), 3u);
    auto const& steel = model.materials.at("Steel");
    EXPECT_EQ(steel.name, "Steel");
    // The first *Elastic has one value where two are needed. The second gives the pair on its
    // first data line, and the 2.0e11 line below it must not overwrite that pair.
    EXPECT_EQ(steel.youngs_modulus, 2.1e11);
    EXPECT_EQ(steel.poisson_ratio, 0.3);
    // The density of 1. comes before any *Material and is dropped. Steel has no *Density of its
    // own, so it keeps 0.
    EXPECT_EQ(steel.density, 0.0);
    EXPECT_EQ(steel.conductivity, 45.);
    EXPECT_EQ(steel.specific_heat, 460.);
    EXPECT_EQ(steel.expansion, 1.2e-5);
    EXPECT_EQ(steel.permeability, 1e-10);
    EXPECT_EQ(steel.specific_weight, 10.);
    EXPECT_EQ(model.materials.at("Soil").density, 1800.);
    auto const& old = model.materials.at("Old");
    EXPECT_EQ(old.density, 1900.); // reset by the second *Material, set after *Step
    // A *Step does not close the current material: this value comes after it and still reaches
    // Old.
    EXPECT_EQ(old.permeability, 2e-9);
    // Without the specific parameter the weight is 1, not 0.
    EXPECT_EQ(old.specific_weight, 1.0);
}

TEST(ReaderMaterials, PermeabilityWithoutSpecificPutsTheWeightBack)
{
    auto const model =
        readDeck("*Material, name=M\n*Permeability, specific=9.81\n1e-8\n*Permeability\n1e-9\n");
    // The second *Permeability replaces both values: 9.81 goes back to 1 because the parameter is
    // absent, and 1e-8 becomes 1e-9.
    EXPECT_EQ(model.materials.at("M").specific_weight, 1.0);
    EXPECT_EQ(model.materials.at("M").permeability, 1e-9);
}

TEST(ReaderSteps, BoundaryTypeWordsAndNumericTargets)
{
    struct Case
    {
        // The data line placed under *Boundary, also printed when a check fails.
        char const* line;
        std::vector<Dof> records;
        char const* auto_set; ///< generated node set holding node 5, or empty
    };
    // A type word expands to one record per fixed degree of freedom, so ENCASTRE gives six and
    // PINNED three, in any letter case. A numeric target is replaced by a generated set named
    // after the range: "5, 1, 3, 0.5" gives _auto_bc_dof1_3, while equal ends as in "5, 3, 3, 7."
    // give _auto_bc_dof3. An empty last field takes the first one, so "5, 1, , 0.1" covers 1 to 1.
    // A target alone gives no record.
    std::vector<Case> const cases = {
        {"Set-1, ENCASTRE",
         {{"Set-1", 1, 1, 0.},
          {"Set-1", 2, 2, 0.},
          {"Set-1", 3, 3, 0.},
          {"Set-1", 4, 4, 0.},
          {"Set-1", 5, 5, 0.},
          {"Set-1", 6, 6, 0.}},
         ""},
        {"Set-1, pinned", {{"Set-1", 1, 1, 0.}, {"Set-1", 2, 2, 0.}, {"Set-1", 3, 3, 0.}}, ""},
        {"Set-1, XSYMM", {{"Set-1", 1, 1, 0.}}, ""},
        {"Set-1, YSYMM", {{"Set-1", 2, 2, 0.}}, ""},
        {"5, ZSYMM", {{"_auto_bc_dofZSYMM", 3, 3, 0.}}, "_auto_bc_dofZSYMM"},
        {"5, 1, 3, 0.5", {{"_auto_bc_dof1_3", 1, 3, 0.5}}, "_auto_bc_dof1_3"},
        {"5, 2", {{"_auto_bc_dof2", 2, 2, 0.}}, "_auto_bc_dof2"},
        {"5, 1, , 0.1", {{"_auto_bc_dof1", 1, 1, 0.1}}, "_auto_bc_dof1"},
        {"5, 3, 3, 7.", {{"_auto_bc_dof3", 3, 3, 7.}}, "_auto_bc_dof3"},
        {"Set-1, 11, 11, -2.", {{"Set-1", 11, 11, -2.}}, ""},
        {"Set-1", {}, ""},
    };
    for (auto const& c : cases)
    {
        // There is no *Step in the deck, so the records are found in model.boundaries.
        auto const model = readDeck(std::string("*Boundary, amplitude=ramp\n") + c.line + "\n");
        EXPECT_EQ(dofs(model.boundaries), c.records) << c.line;
        for (auto const& b : model.boundaries)
        {
            // Amplitude names are stored in upper case. For the case without records this loop has
            // nothing to check.
            EXPECT_EQ(b.amplitude, "RAMP");
        }
        // An empty auto_set means that the line names a set itself, and then no node set may be
        // generated.
        if (*c.auto_set)
        {
            EXPECT_THAT(model.nsets.at(c.auto_set), ElementsAre(5u)) << c.line;
        }
        else
        {
            EXPECT_THAT(model.nsets, IsEmpty()) << c.line;
        }
    }
}

TEST(ReaderSteps, BoundaryLinesGoToTheOpenStepAndKeepDuplicates)
{
    auto const model = readDeck(R"(*HEADING
boundaries before, inside and after a step; same dof on two nodes
*Boundary
1, 1
*Step, name=S
*Boundary
5, 1, 1, 0.
6, 1, 1, 2.
5, 1, 1, 0.
*End Step
*Boundary
7, 2
)");
    // The lines before *Step and after *End Step both belong to the model, in file order.
    EXPECT_EQ(dofs(model.boundaries),
              (std::vector<Dof>{{"_auto_bc_dof1", 1, 1, 0.}, {"_auto_bc_dof2", 2, 2, 0.}}));
    ASSERT_EQ(model.steps.size(), 1u);
    // The repeated line for node 5 is kept, so three lines give three records.
    EXPECT_EQ(model.steps[0].boundaries.size(), 3u);
    // The generated set is shared by the model and its steps. It collects node 1 from the global
    // line and then 5, 6, 5 from the step, repeats included.
    EXPECT_THAT(model.nsets.at("_auto_bc_dof1"), ElementsAre(1u, 5u, 6u, 5u));
}

TEST(ReaderSteps, SingleElementLoadsAreDeduplicatedInsideSteps)
{
    auto const model = readDeck(R"(*HEADING
single-element DLOAD, DFLUX, FILM lines collect in generated sets, one record per step
*Dload
10, P, 5.0
*Dflux
3, BF, 1.
*Film
4, F1, 20., 5.
*Step
*Dload
10, P, 5.0
11, P, 7.0
10, p, 9.0
Top, P, 1.
Top, P, 1.
*Dflux, amplitude=heat
5, BFNU, 100.
6, BF, 50.
7, S2, 10.
Side, S2, 1.
Side, S2, 1.
*Film
4, f1, 20., 5.
8, f1, 30., 6.
4, F1, 20., 5.
Skin, F2, 1., 2.
Skin, F2, 1., 2.
*Cload
12, 2, -1000.
Tip, 1
)");
    // Element 10 is named before the step and twice inside it, but enters the set once. The
    // lower-case p leads to the same set as P.
    EXPECT_THAT(model.elsets.at("_auto_dload_P"), ElementsAre(10u, 11u));
    // BF and BFNU share one set: 3 comes from the global line, 5 from BFNU and 6 from BF.
    EXPECT_THAT(model.elsets.at("_auto_dflux_BF"), ElementsAre(3u, 5u, 6u));
    EXPECT_THAT(model.elsets.at("_auto_dflux_S2"), ElementsAre(7u));
    EXPECT_THAT(model.elsets.at("_auto_film_F1"), ElementsAre(4u, 8u));
    ASSERT_EQ(model.steps.size(), 1u);
    auto const& step = model.steps[0];

    // Joins the fields into one string per load, so that a single matcher checks content, order
    // and count. std::to_string writes six decimals.
    std::vector<std::string> dloads;
    for (auto const& d : step.dloads)
    {
        dloads.push_back(d.elset + "/" + d.load_type + "/" + std::to_string(d.magnitude));
    }
    // Lines for single elements give one record per generated set and load type as written.
    // Element 11 therefore adds no record beside the one for 10, while p differs from P and gets
    // its own. The two equal lines for the named set Top both stay.
    EXPECT_THAT(dloads, ElementsAre("_auto_dload_P/P/5.000000", "_auto_dload_P/p/9.000000",
                                    "Top/P/1.000000", "Top/P/1.000000"));

    std::vector<std::string> dfluxes;
    for (auto const& d : step.dfluxes)
    {
        dfluxes.push_back(d.elset + "/" + d.load_type + "/" + d.amplitude);
    }
    // BFNU and BF use the same set but remain two records, because the type differs. The amplitude
    // heat is stored as HEAT.
    EXPECT_THAT(dfluxes, ElementsAre("_auto_dflux_BF/BFNU/HEAT", "_auto_dflux_BF/BF/HEAT",
                                     "_auto_dflux_S2/S2/HEAT", "Side/S2/HEAT", "Side/S2/HEAT"));

    std::vector<std::string> films;
    for (auto const& f : step.films)
    {
        films.push_back(f.target + "/" + f.face);
    }
    // The face is compared as written, so f1 and F1 give two records on one set. The line for
    // element 8 adds only its label to that set.
    EXPECT_THAT(films, ElementsAre("_auto_film_F1/f1", "_auto_film_F1/F1", "Skin/F2", "Skin/F2"));
    // The record holds the values of the line that created it, 20 and 5.
    EXPECT_EQ(step.films[0].sink_temperature, 20.);
    EXPECT_EQ(step.films[0].film_coefficient, 5.);

    // "Tip, 1" has no magnitude and gives no record. The target 12 stays a text label, with no
    // generated set.
    ASSERT_EQ(step.cloads.size(), 1u);
    EXPECT_EQ(step.cloads[0].target, "12");
    EXPECT_EQ(step.cloads[0].dof, 2);
    EXPECT_EQ(step.cloads[0].magnitude, -1000.);
}

TEST(ReaderSteps, GravityIsLoggedAndNeverDeduplicated)
{
    // Must exist before the deck is read, because the message checked below is written during the
    // read.
    LogCapture log;
    auto const model = readDeck(R"(*Step
*Dload
All, GRAV, 9.81, 0., 0., -1.
All, GRAV, 9.81, 0., 0., -1.
5, GRAV, 3.
)");
    auto const& dloads = model.steps.at(0).dloads;
    // The first two lines are identical and both must stay, since each one is a load of its own.
    ASSERT_EQ(dloads.size(), 3u);
    EXPECT_TRUE(dloads[0].is_gravity);
    EXPECT_EQ(dloads[0].direction, (std::array<double, 3>{0., 0., -1.}));
    // Without a direction the line is not treated as gravity. It also keeps its target "5" as
    // written, so no element set is generated.
    EXPECT_FALSE(dloads[2].is_gravity);
    EXPECT_EQ(dloads[2].elset, "5");
    EXPECT_THAT(model.elsets, IsEmpty());
    EXPECT_THAT(log.text(), HasSubstr("info: Parsed GRAV load: magnitude=9.810000, "
                                      "direction=(0.0000, 0.0000, -1.0000)\n"));
}

TEST(ReaderSteps, SfilmGoesToTheStepOrTheModel)
{
    auto const model =
        readDeck("*Sfilm\nTop, F, 20., 5.\n4, F, 1., 2.\n*Step\n*Sfilm\nTop, F, 20., 5.\n"
                 "Top, F, 20., 5.\nTop, F, 20.\n");
    // The element label 4 stays a plain target here, unlike with *Film, which collects single
    // elements in a generated set.
    EXPECT_EQ(model.sfilms.size(), 2u);
    EXPECT_EQ(model.sfilms[1].target, "4");
    // Of the three lines in the step the two equal ones are both kept, and the one with only three
    // fields is dropped.
    EXPECT_EQ(model.steps.at(0).sfilms.size(), 2u);
    EXPECT_THAT(model.elsets, IsEmpty());
}

TEST(ReaderSteps, ProceduresSetTypeSteadyStateAndIncrements)
{
    struct Case
    {
        char const* deck;
        char const* procedure;
        bool steady;
        bool nlgeom;
        // Initial increment, time period, minimum and maximum increment, in the order of the data
        // line.
        std::array<double, 4> increments;
    };
    // Only the first data line after a procedure counts, and values not given stay at 1, 1, 1e-5
    // and 1. In ", 2., 3." the empty field holds no place, so 2 is the initial increment and 3 the
    // period. A fifth value is ignored. A later *Static replaces the procedure name but leaves the
    // steady flag set, and a *Static before any *Step has no effect.
    std::vector<Case> const cases = {
        {"*Step\n*Static\n0.1, 1.0\n0.5, 0.5\n", "STATIC", false, false, {0.1, 1.0, 1e-5, 1.0}},
        {"*Step, nlgeom\n*Heat Transfer, steady state\n",
         "HEAT TRANSFER",
         true,
         true,
         {1.0, 1.0, 1e-5, 1.0}},
        {"*Step, nlgeom=NO\n*Soils, consolidation, end=ss\n, 2., 3.\n",
         "SOILS",
         true,
         false,
         {2., 3., 1e-5, 1.0}},
        {"*Step, nlgeom=yes\n*Soils, consolidation, end=PERIOD\n1, 2, 3, 4, 5\n",
         "SOILS",
         false,
         true,
         {1., 2., 3., 4.}},
        {"*Step\n*Coupled Temperature-Displacement, steady-state\n*Static\n",
         "STATIC",
         true,
         false,
         {1.0, 1.0, 1e-5, 1.0}},
        {"*Static\n0.1, 2.\n*Step\n", "", false, false, {1.0, 1.0, 1e-5, 1.0}},
    };
    for (auto const& c : cases)
    {
        auto const model = readDeck(c.deck);
        // Stops the test here on a wrong count, because steps[0] below needs an element.
        ASSERT_EQ(model.steps.size(), 1u) << c.deck;
        auto const& step = model.steps[0];
        EXPECT_EQ(step.procedure, c.procedure) << c.deck;
        EXPECT_EQ(step.steady_state, c.steady) << c.deck;
        EXPECT_EQ(step.nlgeom, c.nlgeom) << c.deck;
        EXPECT_EQ((std::array<double, 4>{step.initial_increment, step.time_period,
                                         step.min_increment, step.max_increment}),
                  c.increments)
            << c.deck;
    }
}

TEST(ReaderSteps, AmplitudesPairValuesAndAppendWhenReopened)
{
    auto const model = readDeck(R"(*HEADING
an unpaired last value is ignored; a reopened amplitude keeps its points
*Amplitude, name=ramp
0., 0., 1., 1., 2.
*Amplitude
5., 5.
*Amplitude, name=RAMP
3., 3.
)");
    // The *Amplitude without a name creates no entry, and ramp and RAMP are the same one.
    ASSERT_EQ(model.amplitudes.size(), 1u);
    auto const& ramp = model.amplitudes.at("RAMP");
    EXPECT_EQ(ramp.name, "RAMP");
    using P = std::pair<double, double>;
    // The five values 0, 0, 1, 1, 2 make two pairs and the last 2 is left over. The point 5, 5 of
    // the unnamed block must not be added to the amplitude read before it.
    EXPECT_THAT(ramp.points, ElementsAre(P{0., 0.}, P{1., 1.}, P{3., 3.}));
}
