// The export plan: every mesh of a run planned once with a file of its own,
// and a project that names only the meshes the run wrote.

#include "LogCapture.h"
#include "PlanTestSupport.h"
#include "TestHelpers.h"
#include "converter/Driver.h"
#include "converter/export/ExportPlan.h"
#include "converter/project/ProjectFile.h"
#include "converter/read/InpReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>
#include <set>

using namespace testing_helpers;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace
{
std::vector<std::string> fileNames(ExportPlan const& plan)
{
    std::vector<std::string> files;
    for (auto const& mesh : plan.meshes)
        files.push_back(mesh.file);
    return files;
}

InpModel modelWithNodeSets(std::vector<std::string> const& names)
{
    InpModel model;
    model.steps.resize(1);
    for (auto const& name : names)
        model.steps[0].boundaries.push_back({name, 1, 1, 0.0, ""});
    return model;
}
} // namespace

TEST(ExportPlan, OneMeshPerSetOrSurfaceHoweverManyConditionsUseIt)
{
    InpModel model;
    model.elsets["TOP"] = {1};
    model.steps.resize(2);
    model.boundaries = {{"FIX", 1, 3, 0.0, ""}};
    model.steps[0].boundaries = {{"FIX", 1, 1, 0.5, ""}};
    model.steps[0].cloads = {{"FIX", 2, 1.0, ""}};
    model.steps[0].dloads = {{"TOP", "P2", 1.0, false, {}, ""}};
    model.steps[1].dloads = {{"TOP", "p2", 2.0, false, {}, ""}};
    model.steps[1].sfilms = {{"dload_TOP_P2", "F", 1.0, 2.0}};

    auto const plan = planExport(model, "m");
    EXPECT_THAT(fileNames(plan),
                ElementsAre("m_FIX.vtu", "m_TOP_volume.vtu", "m_dload_TOP_P2.vtu"));
    EXPECT_EQ(plan.meshes[0].conditions.size(), 3u);
    EXPECT_FALSE(plan.meshes[1].listed);
    // The deck defines no surface of that name: the mesh is cut from the
    // load's face, and the film on the same surface shares it.
    auto const* surface = plan.meshOf({ConditionKind::Dload, 2, 0});
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface, &plan.meshes[2]);
    EXPECT_EQ(plan.meshOf({ConditionKind::Sfilm, 2, 0}), surface);
    ASSERT_TRUE(surface->derived_surface);
    EXPECT_EQ(surface->derived_surface->faces[0].elset, "TOP");
    EXPECT_EQ(surface->derived_surface->faces[0].face, "S2");
    EXPECT_EQ(plan.meshOf({ConditionKind::Boundary, 0, 0}), plan.meshes.data());
    EXPECT_EQ(plan.meshOf({ConditionKind::Cload, 1, 0}), plan.meshes.data());
    EXPECT_EQ(plan.meshOf({ConditionKind::Cload, 1, 1}), nullptr);
}

// File names are fixed before anything is written: names equal after
// making them safe, or equal but for case, get a suffix; the domain file
// and generated names are never taken by a set.
TEST(ExportPlan, CollidingFileNamesGetASuffixAndAWarning)
{
    struct Case
    {
        char const* what;
        InpModel model;
        std::vector<std::string> files;
        std::string warning;
    };
    InpModel volume_and_node_set = modelWithNodeSets({"X_volume"});
    volume_and_node_set.elsets["X"] = {1};
    InpModel film_and_node_set = modelWithNodeSets({"film_W_F3"});
    film_and_node_set.steps[0].films = {{"W", "f3", 1.0, 2.0}};

    std::vector<Case> const cases = {
        {"the domain",
         modelWithNodeSets({"domain"}),
         {"m_domain_2.vtu"},
         "warning: The mesh of node set 'domain' would be written as 'm_domain.vtu', which is "
         "also the file of the domain mesh; it is written as 'm_domain_2.vtu'\n"},
        {"a slash",
         modelWithNodeSets({"a/b", "a_b"}),
         {"m_a_b.vtu", "m_a_b_2.vtu"},
         "warning: The mesh of node set 'a_b' would be written as 'm_a_b.vtu', which is also "
         "the file of node set 'a/b'; it is written as 'm_a_b_2.vtu'\n"},
        {"case",
         modelWithNodeSets({"FIX", "Fix"}),
         {"m_FIX.vtu", "m_Fix_2.vtu"},
         "warning: The mesh of node set 'Fix' would be written as 'm_Fix.vtu', which is also "
         "the file of node set 'FIX'; it is written as 'm_Fix_2.vtu'\n"},
        {"the all-nodes mesh",
         []
         {
             auto m = modelWithNodeSets({"allnodes"});
             m.node_temperatures.assign({{1, 20.0}});
             return m;
         }(),
         {"m_allnodes_2.vtu", "m_allnodes.vtu"},
         "warning: The mesh of node set 'allnodes' would be written as 'm_allnodes.vtu', which is "
         "also the file of the nodal temperatures; it is written as 'm_allnodes_2.vtu'\n"},
        {"a volume",
         volume_and_node_set,
         {"m_X_volume_2.vtu", "m_X_volume.vtu"},
         "warning: The mesh of node set 'X_volume' would be written as 'm_X_volume.vtu', which "
         "is also the file of the volume of element set 'X'; it is written as "
         "'m_X_volume_2.vtu'\n"},
        {"a film",
         film_and_node_set,
         {"m_film_W_F3_2.vtu", "m_film_W_F3.vtu"},
         "warning: The mesh of node set 'film_W_F3' would be written as 'm_film_W_F3.vtu', which "
         "is also the file of surface 'film_W_F3'; it is written as 'm_film_W_F3_2.vtu'\n"},
        {"no collision", modelWithNodeSets({"A", "B"}), {"m_A.vtu", "m_B.vtu"}, ""},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        auto const plan = planExport(c.model, "m");
        EXPECT_EQ(fileNames(plan), c.files);
        EXPECT_EQ(log.text(), c.warning);
        for (auto const& mesh : plan.meshes)
            EXPECT_EQ(mesh.file, mesh.name + ".vtu");
    }
}

TEST(ExportPlan, ConditionsWhoseMeshesCannotBeMadeAreLeftOutWithAWarning)
{
    TempDir dir;
    auto const run = runInp2veldProgram({testData("plan/left_out.inp"), "out"}, dir.path());
    ASSERT_NE(run.status, -1);
    auto const& out = run.out;
    for (std::string const& line : {
             // a node set with no node in the domain
             std::string("warning: NSET 'LOOSE' resolved to empty set, skipping sub-mesh\n"),
             std::string("warning: *BOUNDARY on 'LOOSE', DOF 1 to 3, step 1 is left out of the "
                         "project: its mesh 'left_out_LOOSE' was not written (the set has no node "
                         "in the domain)\n"),
             // a concentrated load on a node that is not in the domain
             std::string("warning: *CLOAD on '99', DOF 3, step 1 is left out of the project: its "
                         "mesh 'left_out_99' was not written (the set has no node in the "
                         "domain)\n"),
             // a film label that names no face
             std::string("warning: *FILM S2 on 'BLOCK', step 1 is left out of the project: its "
                         "mesh 'left_out_film_BLOCK_S2' was not written (the face label 'S2' is "
                         "not one of F1, F2, ...)\n"),
             // surface films on a missing and an empty surface
             std::string("warning: *SFILM on 'MISSING', step 1 is left out of the project: its "
                         "mesh 'left_out_MISSING' was not written (no surface of that name)\n"),
             std::string("warning: *SFILM on 'EMPTY', step 1 is left out of the project: its mesh "
                         "'left_out_EMPTY' was not written (the surface has no face in the "
                         "domain)\n"),
             std::string("warning: Conditions left out of the project: 5 (their meshes were not "
                         "written)\n"),
         })
    {
        EXPECT_THAT(out, HasSubstr(line));
    }
    std::string const project = readFile(dir / "out/left_out.prj");
    for (char const* missing : {"LOOSE", "99", "film_BLOCK_S2", "MISSING", "EMPTY"})
    {
        EXPECT_EQ(project.find(std::string("<mesh>left_out_") + missing), std::string::npos)
            << missing;
    }
    EXPECT_THAT(project, HasSubstr("<mesh>left_out_BASE</mesh>"));
    EXPECT_THAT(project, HasSubstr("<mesh>left_out_film_BLOCK_F2</mesh>"));
    // The parameters of the conditions left out stay.
    EXPECT_THAT(project, HasSubstr("<name>cload_99_dof3</name>"));
    EXPECT_THAT(project, HasSubstr("<name>film_coeff_MISSING</name>"));
    // The enclosing elements stay too, even when nothing is left in them.
    EXPECT_THAT(project, HasSubstr("<source_terms>\n            </source_terms>"));
}

namespace
{
/// Each condition element (<boundary_condition> or <source_term> with its
/// lines) and the mesh it names.
std::vector<std::pair<std::string, std::string>> conditionsOf(std::string const& project)
{
    std::vector<std::pair<std::string, std::string>> conditions;
    std::regex const condition("( *<(boundary_condition|source_term)>\n(?:.*\n)*? *</\\2>\n)");
    std::regex const mesh("<mesh>(.*)</mesh>");
    for (std::sregex_iterator it(project.begin(), project.end(), condition), end; it != end; ++it)
    {
        std::smatch m;
        std::string const block = (*it)[1];
        std::regex_search(block, m, mesh);
        conditions.emplace_back(block, m[1]);
    }
    return conditions;
}

std::set<std::string> projectMeshFiles(std::string const& project)
{
    std::set<std::string> files;
    std::regex const mesh_line("\n        <mesh>(.*)</mesh>");
    for (std::sregex_iterator it(project.begin(), project.end(), mesh_line), end; it != end; ++it)
        files.insert((*it)[1]);
    return files;
}

std::vector<std::string> decksToCheck()
{
    std::vector<std::string> decks;
    for (auto const& root : {testData(""), sourcePath("examples")})
    {
        for (auto const& entry : fs::recursive_directory_iterator(root))
        {
            if (entry.path().extension() == ".inp")
                decks.push_back(entry.path().string());
        }
    }
    auto const corpus = sourcePath("../shared/corpus");
    if (fs::is_directory(corpus))
    {
        for (auto const& entry : fs::directory_iterator(corpus))
        {
            if (entry.path().extension() == ".inp")
                decks.push_back(entry.path().string());
        }
    }
    std::sort(decks.begin(), decks.end());
    return decks;
}
} // namespace

// Over every deck at hand: each mesh the project names is a file of the
// run, and each condition the project would hold if every planned mesh had
// been written is either there or left out with a warning naming its mesh.
TEST(ExportPlan, EveryMeshTheProjectNamesWasWrittenByTheRun)
{
    if (!fs::is_directory(sourcePath("../shared/corpus")))
        std::cout << "../shared/corpus not found beside the source tree: checking the decks of "
                     "the tests and examples only\n";
    for (auto const& deck : decksToCheck())
    {
        SCOPED_TRACE(deck);
        TempDir dir;
        auto const run = runInp2veldProgram({deck, "out"}, dir.path());
        auto const stem = fileStem(deck);
        auto const prj = dir / "out" / (stem + ".prj");
        if (!fs::exists(prj))
            continue; // a deck that does not convert writes no project
        std::string const project = readFile(prj);
        for (auto const& file : projectMeshFiles(project))
            EXPECT_TRUE(fs::exists(dir / "out" / file)) << file;
        auto const actual = conditionsOf(project);
        for (auto const& [block, mesh] : actual)
            EXPECT_TRUE(fs::exists(dir / "out" / (mesh + ".vtu"))) << mesh;

        // The same project with every planned mesh taken as written.
        InpModel const model = readInpFile(deck);
        ExportPlan const plan = writtenPlan(model, stem);
        TempDir full_dir;
        ProjectFileContext const context{stem, full_dir.path(), stem + "_domain.vtu", plan};
        writeProjectFile(model, context, {});
        std::multiset<std::string> remaining;
        for (auto const& [block, mesh] : actual)
            remaining.insert(block);
        for (auto const& [block, mesh] : conditionsOf(readFile(full_dir / (stem + ".prj"))))
        {
            if (fs::exists(dir / "out" / (mesh + ".vtu")))
            {
                EXPECT_EQ(remaining.count(block), 1u) << block;
                if (auto const it = remaining.find(block); it != remaining.end())
                    remaining.erase(it);
            }
            else
            {
                EXPECT_THAT(run.out, HasSubstr("is left out of the project: its mesh '" + mesh +
                                               "' was not written"))
                    << block;
            }
        }
    }
}
