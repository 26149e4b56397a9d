/*
 * Reads .vtu files into grids and collects the text VTK would otherwise print. VtkOutputCapture
 * swaps the process-wide output window for a CapturingOutputWindow and turns off the logger's
 * stderr output; its destructor sets both again, so nested captures must end in reverse order.
 */
#pragma once

// Captures VTK's own error and warning output while the object lives.

#include <filesystem>
#include <string>
#include <vtkLogger.h>
#include <vtkObjectFactory.h>
#include <vtkOutputWindow.h>
#include <vtkSmartPointer.h>
#include <vtkUnstructuredGrid.h>
#include <vtkXMLUnstructuredGridReader.h>

namespace testing_helpers
{
/// The grid of a .vtu file as VTK's reader reads it.
inline vtkSmartPointer<vtkUnstructuredGrid> readVtu(std::filesystem::path const& path)
{
    auto reader = vtkSmartPointer<vtkXMLUnstructuredGridReader>::New();
    reader->SetFileName(path.c_str());
    reader->Update();
    // The returned smart pointer takes its own reference before the reader is released, so the
    // grid outlives it.
    return reader->GetOutput();
}

class CapturingOutputWindow : public vtkOutputWindow
{
public:
    static CapturingOutputWindow* New();
    vtkTypeMacro(CapturingOutputWindow, vtkOutputWindow)

        void DisplayText(char const* text) override
    {
        // Appends with no separator, so successive messages run together until clear() empties the
        // string.
        captured += text;
    }

    std::string captured;

protected:
    CapturingOutputWindow() = default;
};
inline vtkStandardNewMacro(CapturingOutputWindow)

    class VtkOutputCapture
{
public:
    VtkOutputCapture()
        : previous_(vtkOutputWindow::GetInstance()),
          window_(vtkSmartPointer<CapturingOutputWindow>::New()),
          stderr_verbosity_(vtkLogger::GetCurrentVerbosityCutoff())
    {
        vtkOutputWindow::SetInstance(window_);
        vtkLogger::SetStderrVerbosity(vtkLogger::VERBOSITY_OFF);
    }
    ~VtkOutputCapture()
    {
        vtkLogger::SetStderrVerbosity(stderr_verbosity_);
        vtkOutputWindow::SetInstance(previous_);
    }
    VtkOutputCapture(VtkOutputCapture const&) = delete;
    VtkOutputCapture& operator=(VtkOutputCapture const&) = delete;

    std::string const& text() const { return window_->captured; }
    void clear() { window_->captured.clear(); }

private:
    // Keeps a reference to the old window, since SetInstance drops VTK's own and could destroy it
    // before it is put back.
    vtkSmartPointer<vtkOutputWindow> previous_;
    vtkSmartPointer<CapturingOutputWindow> window_;
    vtkLogger::Verbosity stderr_verbosity_;
};
} // namespace testing_helpers
