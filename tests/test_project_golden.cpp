// Whole project files compared with the expected documents in
// tests/data/project. Each model below is what the deck of the same name in
// that directory reads into, and each context lists the sub-meshes the
// export writes for that deck, in writing order; the end-to-end tests run
// the program on the same decks against the same expected files.

#include "LogCapture.h"
#include "PlanTestSupport.h"
#include "TestHelpers.h"
#include "converter/project/ProjectFile.h"

#include <cstdlib>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace testing_helpers;

namespace
{
using MaterialIds = std::map<std::string, std::int32_t>;

// The default for z lets the plane models list two coordinates; their nodes then lie at z = 0.
InpNode node(std::uint64_t id, double x, double y, double z = 0.0)
{
    return InpNode{id, x, y, z};
}

/// The eight nodes of the unit cube, numbered bottom face first.
std::vector<InpNode> unitCubeNodes()
{
    // Each face runs counter-clockwise seen from above, and the upper four repeat the order of the
    // lower four. That is the node order of a C3D8 element, so the models can use range(1, 8) as
    // its connectivity.
    return {node(1, 0, 0, 0), node(2, 1, 0, 0), node(3, 1, 1, 0), node(4, 0, 1, 0),
            node(5, 0, 0, 1), node(6, 1, 0, 1), node(7, 1, 1, 1), node(8, 0, 1, 1)};
}

// Sets the name and leaves the other members at their defaults. The models store the result under
// the same name as its map key, and the sections refer to it by that key.
InpMaterial material(std::string name)
{
    InpMaterial m;
    m.name = std::move(name);
    return m;
}

InpStep step(std::string procedure, double initial_increment, double time_period)
{
    InpStep s;
    s.procedure = std::move(procedure);
    s.initial_increment = initial_increment;
    s.time_period = time_period;
    return s;
}

// Both ends belong to the result: range(1, 4) is 1, 2, 3, 4. It serves for node sets and for
// connectivity alike, and gives an empty list when first is greater than last.
std::vector<std::uint64_t> range(std::uint64_t first, std::uint64_t last)
{
    std::vector<std::uint64_t> ids;
    for (auto i = first; i <= last; ++i)
    {
        ids.push_back(i);
    }
    return ids;
}

// block.inp
InpModel blockModel()
{
    InpModel m;
    m.nodes = unitCubeNodes();
    m.elements = {{1, "C3D8", range(1, 8)}};
    m.elsets["BLOCK"] = {1};
    m.nsets["FIX"] = {1, 2, 3, 4};
    InpMaterial steel = material("STEEL");
    steel.youngs_modulus = 2.1e11;
    steel.poisson_ratio = 0.3;
    steel.density = 7850;
    m.materials["STEEL"] = steel;
    m.sections = {{"BLOCK", "STEEL"}};
    InpStep s = step("STATIC", 1.0, 1.0);
    // The values are the set, the first and the last DOF, and the prescribed value: here DOF 1 to
    // 3 of the bottom face are held at zero.
    s.boundaries = {{"FIX", 1, 3, 0.0, ""}};
    m.steps = {s};
    return m;
}

// heat.inp
InpModel heatModel()
{
    InpModel m;
    for (std::uint64_t i = 0; i < 12; ++i)
    {
        // Three columns, two rows, two layers.
        std::uint64_t const column = i % 3;
        // Dividing by 3 counts rows through both layers, and the remainder brings rows 2 and 3 of
        // the upper layer back to 0 and 1. For i = 7 this gives column 1, row 0, layer 1, so node
        // 8 lies at (1, 0, 1).
        std::uint64_t const row = (i / 3) % 2;
        std::uint64_t const layer = i / 6;
        m.nodes.push_back(node(i + 1, static_cast<double>(column), static_cast<double>(row),
                               static_cast<double>(layer)));
    }
    // Within a layer the node above another in y has an id greater by 3, and the next layer adds
    // 6. Element 1 thus has the base 1, 2, 5, 4 and the top 7, 8, 11, 10; element 2 is the same
    // with 1 added to each id.
    m.elements = {{1, "DC3D8", {1, 2, 5, 4, 7, 8, 11, 10}},
                  {2, "DC3D8", {2, 3, 6, 5, 8, 9, 12, 11}}};
    m.elsets["SLAB"] = {1, 2};
    m.nsets["HOT"] = {1, 4, 7, 10};
    m.nsets["ALLN"] = range(1, 12);
    m.elsets["WALL"] = {2};
    m.elsets["TOP"] = {1, 2};
    m.surfaces["OUTER"].faces = {{"WALL", "S4"}};
    InpMaterial copper = material("Copper");
    copper.conductivity = 400;
    copper.specific_heat = 385;
    copper.density = 8960;
    m.materials["Copper"] = copper;
    m.sections = {{"SLAB", "Copper"}};
    m.initial_conditions = {{"TEMPERATURE", "ALLN", 20.0}};
    InpStep s = step("HEAT TRANSFER", 1.0, 1.0);
    s.name = "Heat";
    // For a steady heat transfer step the increment and period given above do not reach the
    // document: timeStepping replaces both with 1e10 and makes one step.
    s.steady_state = true;
    s.boundaries = {{"HOT", 11, 11, 100.0, ""}};
    // In both kinds of film the sink temperature comes before the coefficient, so this is a
    // temperature of 25 with a coefficient of 10.
    s.sfilms = {{"OUTER", "F", 25.0, 10.0}};
    s.films = {{"WALL", "F3", 20.0, 15.0}};
    s.dfluxes = {{"TOP", "S2", 500.0, ""}, {"SLAB", "BF", 5.0, ""}};
    m.steps = {s};
    return m;
}

// soils.inp
InpModel soilsModel()
{
    InpModel m;
    m.nodes = unitCubeNodes();
    m.elements = {{1, "C3D8P", range(1, 8)}};
    m.elsets["SOIL"] = {1};
    m.nsets["BASE"] = {1, 2, 3, 4};
    m.nsets["TOPN"] = {5, 6, 7, 8};
    m.nsets["ALLN"] = range(1, 8);
    InpMaterial clay = material("Clay");
    clay.youngs_modulus = 1e7;
    clay.poisson_ratio = 0.3;
    clay.density = 1800;
    clay.permeability = 1e-5;
    // Equal to the magnitude of the gravity load below. The writer divides the specific weight by
    // that magnitude, so the fluid density comes out as 9.81 / 9.81 = 1.
    clay.specific_weight = 9.81;
    m.materials["Clay"] = clay;
    m.sections = {{"SOIL", "Clay"}};
    m.initial_conditions = {{"RATIO", "ALLN", 0.6}};
    InpStep s = step("SOILS", 0.1, 1.0);
    s.name = "Consolidation";
    // DOF 8 is the pore pressure. Its condition goes to the pressure variable, while DOF 1 to 3 go
    // to the displacement.
    s.boundaries = {{"BASE", 1, 3, 0.0, ""}, {"TOPN", 8, 8, 5.0, ""}};
    InpDload gravity{"SOIL", "GRAV", 9.81, true, {0.0, 0.0, -1.0}, ""};
    s.dloads = {gravity};
    m.steps = {s};
    return m;
}

// plate.inp
InpModel plateModel()
{
    InpModel m;
    m.nodes = {node(1, 0, 0), node(2, 1, 0), node(3, 2, 0),
               node(4, 0, 1), node(5, 1, 1), node(6, 2, 1)};
    m.elements = {{1, "CPS4", {1, 2, 5, 4}}, {2, "CPS4", {2, 3, 6, 5}}};
    m.elsets["PLATE"] = {1, 2};
    m.nsets["LEFT"] = {1, 4};
    m.nsets["RIGHT"] = {3, 6};
    m.nsets["TIP"] = {6};
    InpMaterial al = material("Al");
    al.youngs_modulus = 7e10;
    al.poisson_ratio = 0.33;
    al.density = 2700;
    m.materials["Al"] = al;
    m.sections = {{"PLATE", "Al"}};
    m.amplitudes["RAMP"] = {"RAMP", {{0.0, 0.0}, {1.0, 1.0}}};
    // The increment does not divide the period evenly: 1.0 / 0.3 = 3.33 is cut to 3 steps.
    InpStep s = step("STATIC", 0.3, 1.0);
    s.boundaries = {{"LEFT", 1, 2, 0.0, ""}, {"RIGHT", 1, 1, 0.01, "RAMP"}};
    // The loads cover three cases: a set with a DOF of the plane, the same set with DOF 3, which a
    // 2D model does not have, and a bare node label, "3", for which the plan has a mesh of its
    // own, plate_3.vtu.
    s.cloads = {{"TIP", 2, -1000.0, ""}, {"TIP", 3, 50.0, ""}, {"3", 1, 200.0, ""}};
    m.steps = {s};
    return m;
}

// nodaltemp.inp
InpModel nodalTemperatureModel()
{
    InpModel m;
    m.nodes = unitCubeNodes();
    m.elements = {{1, "C3D8", range(1, 8)}};
    m.elsets["BLOCK"] = {1};
    m.nsets["FIX"] = {1, 2, 3, 4};
    m.nsets["ALLN"] = range(1, 8);
    InpMaterial steel = material("STEEL");
    steel.youngs_modulus = 2.1e11;
    steel.poisson_ratio = 0.3;
    steel.density = 7850;
    steel.expansion = 1.2e-5;
    m.materials["STEEL"] = steel;
    m.sections = {{"BLOCK", "STEEL"}};
    InpStep s = step("STATIC", 0.5, 2.0);
    // The deck's keyword is expanded into six conditions of one DOF each, not one condition with
    // the range 1 to 6, because the model must equal what the reader makes of the deck.
    for (std::int32_t dof = 1; dof <= 6; ++dof) // ENCASTRE
    {
        s.boundaries.push_back({"FIX", dof, dof, 0.0, ""});
    }
    m.steps = {s};
    for (std::uint64_t label = 1; label <= 8; ++label)
    {
        // One node differs from the rest, so the temperatures form a real field that no single
        // constant could stand for.
        m.node_temperatures[label] = label == 7 ? 100.0 : 20.0;
    }
    return m;
}

// The stem ties a case together: it names the written project, the expected document and the
// prefix of the mesh files. The model is a function, so it is built when its case runs.
struct GoldenCase
{
    std::string stem;
    InpModel (*model)();
    std::vector<std::string> sub_mesh_files;
    MaterialIds material_ids;
};

// The file lists are in plan order, which writeProject compares element by element, so both a
// changed order and a changed name fail there. Each model has one material, hence the single id 0.
std::vector<GoldenCase> goldenCases()
{
    return {
        {"block", blockModel, {"block_FIX.vtu"}, {{"STEEL", 0}}},
        {"heat",
         heatModel,
         {"heat_HOT.vtu", "heat_OUTER.vtu", "heat_film_WALL_F3.vtu", "heat_dflux_TOP_S2.vtu",
          "heat_dflux_bf_SLAB.vtu"},
         {{"Copper", 0}}},
        {"soils", soilsModel, {"soils_BASE.vtu", "soils_TOPN.vtu"}, {{"Clay", 0}}},
        {"plate",
         plateModel,
         {"plate_3.vtu", "plate_LEFT.vtu", "plate_RIGHT.vtu", "plate_TIP.vtu"},
         {{"Al", 0}}},
        {"nodaltemp",
         nodalTemperatureModel,
         {"nodaltemp_FIX.vtu", "nodaltemp_allnodes.vtu"},
         {{"STEEL", 0}}},
    };
}

/// Writes the project of the model as if every planned mesh had been
/// written; the plan lists `sub_mesh_files` when they are given.
std::string writeProject(InpModel const& model, std::string const& stem,
                         std::filesystem::path const& directory,
                         std::vector<std::string> const& sub_mesh_files,
                         MaterialIds const& material_ids)
{
    ExportPlan const plan = writtenPlan(model, stem);
    // An empty list means that the caller does not want the plan checked, not that the plan must
    // be empty. The log test below uses this.
    if (!sub_mesh_files.empty())
    {
        EXPECT_EQ(listedFiles(plan), sub_mesh_files);
    }
    ProjectFileContext const context{stem, directory, stem + "_domain.vtu", plan};
    EXPECT_TRUE(writeProjectFile(model, context, material_ids));
    return readFile(directory / (stem + ".prj"));
}

void expectWellFormedXml(std::filesystem::path const& file)
{
    std::string const command = "xmllint --noout " + shellQuote(file.string()) + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << file;
}

/// Equal documents; on a difference names the first differing line.
void expectSameDocument(std::string const& actual, std::string const& expected)
{
    // The decision rests on the whole texts, line ends included. The split into lines that follows
    // serves just to build a readable message.
    if (actual == expected)
    {
        return;
    }
    auto const a = splitLines(actual);
    auto const e = splitLines(expected);
    std::size_t i = 0;
    while (i < a.size() && i < e.size() && a[i] == e[i])
    {
        ++i;
    }
    ADD_FAILURE() << "documents differ from line " << i + 1
                  << ":\n  actual:   " << (i < a.size() ? a[i] : "<end>")
                  << "\n  expected: " << (i < e.size() ? e[i] : "<end>") << "\n(actual has "
                  << a.size() << " lines, expected " << e.size() << ")";
}
} // namespace

TEST(ProjectGolden, WholeDocumentsMatchTheExpectedFiles)
{
    for (auto const& c : goldenCases())
    {
        // Names the deck in each failure, since the helpers report their own lines and not the
        // case.
        SCOPED_TRACE(c.stem);
        TempDir dir;
        std::string const actual =
            writeProject(c.model(), c.stem, dir.path(), c.sub_mesh_files, c.material_ids);
        expectSameDocument(actual, readFile(testData("project/" + c.stem + ".prj")));
        expectWellFormedXml(dir / (c.stem + ".prj"));
    }
}

TEST(ProjectGolden, LogsGenerationAndTheOnePlaneStressWarning)
{
    TempDir dir;
    LogCapture log;
    writeProject(plateModel(), "plate", dir.path(), {}, {{"Al", 0}});
    std::string const path = (dir / "plate.prj").string();
    // The whole log is compared, so a further line of any kind fails. The plate has two CPS4
    // elements, yet the warning may appear once.
    EXPECT_EQ(log.text(),
              "info: Generating PRJ file: " + path +
                  "\n"
                  "warning: Element type 'CPS4' is plane stress. VELD only supports plane "
                  "strain for 2D mechanics. Results will use plane strain assumption.\n"
                  "info: PRJ file generated: " +
                  path + "\n");
}
