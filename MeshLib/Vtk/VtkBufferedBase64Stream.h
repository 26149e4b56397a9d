#pragma once

// A Base64 data stream for VTK's XML writers that gives exactly the bytes of
// vtkBase64OutputStream, but encodes whole blocks into a buffer and hands the
// real stream large chunks. VTK's own stream writes every 4-character group
// with a separate ostream::write call, which dominates the time of writing a
// large appended file.

#include <cstddef>
#include <vector>
#include <vtkOutputStream.h>
#include <vtkXMLUnstructuredGridWriter.h>

namespace MeshLib
{
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor): VTK objects die by Delete()
class VtkBufferedBase64Stream : public vtkOutputStream
{
public:
    VtkBufferedBase64Stream(VtkBufferedBase64Stream const&) = delete;
    void operator=(VtkBufferedBase64Stream const&) = delete;
    static VtkBufferedBase64Stream* New();
    vtkTypeMacro(VtkBufferedBase64Stream, vtkOutputStream)

        int StartWriting() override;
    int Write(void const* data, size_t length) override;
    int EndWriting() override;

protected:
    VtkBufferedBase64Stream();
    ~VtkBufferedBase64Stream() override = default;

private:
    /// Hands the encoded characters to the real stream. 0 when it failed.
    int flush();

    std::vector<char> encoded_; ///< capacity fixed at construction
    std::size_t encoded_size_ = 0;
    unsigned char pending_[2] = {0, 0}; ///< bytes not yet forming a triplet
    std::size_t pending_size_ = 0;
};

/// vtkXMLUnstructuredGridWriter that encodes Base64 data through
/// VtkBufferedBase64Stream. Every setting and every written byte is that of
/// the base class; only the speed differs.
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor): VTK objects die by Delete()
class VtkBufferedXMLUnstructuredGridWriter : public vtkXMLUnstructuredGridWriter
{
public:
    VtkBufferedXMLUnstructuredGridWriter(VtkBufferedXMLUnstructuredGridWriter const&) = delete;
    void operator=(VtkBufferedXMLUnstructuredGridWriter const&) = delete;
    static VtkBufferedXMLUnstructuredGridWriter* New();

    /// Writes into `stream`, which must be able to seek back (the offsets
    /// of appended data are filled in afterwards), instead of a file the
    /// writer opens by name. The stream stays the caller's.
    void setOutputStream(std::ostream* stream) { this->Stream = stream; }

    vtkTypeMacro(VtkBufferedXMLUnstructuredGridWriter, vtkXMLUnstructuredGridWriter)

        protected : VtkBufferedXMLUnstructuredGridWriter() = default;
    ~VtkBufferedXMLUnstructuredGridWriter() override = default;

    /// The base class installs a fresh vtkBase64OutputStream whenever it
    /// starts Base64 output; the buffered stream takes its place.
    void SetDataStream(vtkOutputStream* stream) override;
};
} // namespace MeshLib
