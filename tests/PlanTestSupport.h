#pragma once

// Export plans for project tests that write no meshes: the plan of a model
// with every planned mesh taken as written.

#include "converter/export/ExportPlan.h"

#include <string>
#include <vector>

namespace testing_helpers
{
inline ExportPlan writtenPlan(InpModel const& model, std::string const& stem)
{
    ExportPlan plan = planExport(model, stem);
    for (auto& mesh : plan.meshes)
    {
        if (mesh.state == MeshState::Planned)
            mesh.state = MeshState::Written;
    }
    return plan;
}

/// The files the project lists for the plan, in order.
inline std::vector<std::string> listedFiles(ExportPlan const& plan)
{
    std::vector<std::string> files;
    for (auto const& mesh : plan.meshes)
    {
        if (mesh.listed && mesh.state == MeshState::Written)
            files.push_back(mesh.file);
    }
    return files;
}
} // namespace testing_helpers
