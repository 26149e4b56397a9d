#pragma once

#include "MeshLib/Node.h"

#include <array>
#include <vector>
#include <vtkIdList.h>
#include <vtkMappedDataArray.h>
#include <vtkObjectFactory.h>
#include <vtkVariant.h>

namespace MeshLib
{
/// Read-only VTK array showing the nodes of a mesh as 3-component point
/// coordinates without copying them. Every modifying operation is refused
/// with the VTK error "Read only container.".
template <class Scalar>
class VtkMeshNodalCoordinatesTemplate : public vtkMappedDataArray<Scalar>
{
public:
    VtkMeshNodalCoordinatesTemplate(VtkMeshNodalCoordinatesTemplate const&) = delete;
    void operator=(VtkMeshNodalCoordinatesTemplate const&) = delete;
    vtkAbstractTemplateTypeMacro(VtkMeshNodalCoordinatesTemplate<Scalar>,
                                 vtkMappedDataArray<Scalar>)
        vtkMappedDataArrayNewInstanceMacro(VtkMeshNodalCoordinatesTemplate<Scalar>)

            static VtkMeshNodalCoordinatesTemplate* New();
    void PrintSelf(std::ostream& os, vtkIndent indent) override;

    /// Binds the array to a node vector that must outlive it (or the next
    /// Initialize / setNodes).
    void setNodes(std::vector<Node*> const& nodes);

    // Reads and lookups.
    void Initialize() override;
    vtkArrayIterator* NewIterator() override;
    vtkIdType LookupValue(vtkVariant value) override;
    void LookupValue(vtkVariant value, vtkIdList* ids) override;
    vtkVariant GetVariantValue(vtkIdType idx) override;
    void ClearLookup() override;
    double* GetTuple(vtkIdType i) override;
    void GetTuple(vtkIdType i, double* tuple) override;
    double GetComponent(vtkIdType i, int c) override;
    vtkIdType LookupTypedValue(Scalar value) override;
    void LookupTypedValue(Scalar value, vtkIdList* ids) override;
    Scalar GetValue(vtkIdType idx) const override;
    Scalar& GetValueReference(vtkIdType idx) override;
    void GetTypedTuple(vtkIdType idx, Scalar* t) const override;
    Scalar GetTypedComponent(vtkIdType tupleIdx, int comp) const override;
    /// Copies the given tuples into `output` (sized by the caller).
    void GetTuples(vtkIdList* ptIds, vtkAbstractArray* output) override;
    void GetTuples(vtkIdType p1, vtkIdType p2, vtkAbstractArray* output) override;

    // Refused: this container is read only.
    vtkTypeBool Allocate(vtkIdType sz, vtkIdType ext) override;
    vtkTypeBool Resize(vtkIdType numTuples) override;
    void SetNumberOfTuples(vtkIdType number) override;
    bool SetNumberOfValues(vtkIdType number) override;
    void Squeeze() override;
    void SetTuple(vtkIdType i, vtkIdType j, vtkAbstractArray* source) override;
    void SetTuple(vtkIdType i, float const* source) override;
    void SetTuple(vtkIdType i, double const* source) override;
    void InsertTuple(vtkIdType i, vtkIdType j, vtkAbstractArray* source) override;
    void InsertTuple(vtkIdType i, float const* source) override;
    void InsertTuple(vtkIdType i, double const* source) override;
    void InsertTuples(vtkIdList* dstIds, vtkIdList* srcIds, vtkAbstractArray* source) override;
    void InsertTuples(vtkIdType dstStart, vtkIdType n, vtkIdType srcStart,
                      vtkAbstractArray* source) override;
    vtkIdType InsertNextTuple(vtkIdType j, vtkAbstractArray* source) override;
    vtkIdType InsertNextTuple(float const* source) override;
    vtkIdType InsertNextTuple(double const* source) override;
    void DeepCopy(vtkAbstractArray* aa) override;
    void DeepCopy(vtkDataArray* da) override;
    void ShallowCopy(vtkDataArray* da) override;
    void InterpolateTuple(vtkIdType i, vtkIdList* ptIndices, vtkAbstractArray* source,
                          double* weights) override;
    void InterpolateTuple(vtkIdType i, vtkIdType id1, vtkAbstractArray* source1, vtkIdType id2,
                          vtkAbstractArray* source2, double t) override;
    void SetVariantValue(vtkIdType idx, vtkVariant value) override;
    void InsertVariantValue(vtkIdType idx, vtkVariant value) override;
    void RemoveTuple(vtkIdType id) override;
    void RemoveFirstTuple() override;
    void RemoveLastTuple() override;
    void SetComponent(vtkIdType i, int c, double value) override;
    void InsertComponent(vtkIdType i, int c, double value) override;
    void FillComponent(int c, double value) override;
    void Fill(double value) override;
    void CopyComponent(int dstComponent, vtkDataArray* src, int srcComponent) override;
    void SetTypedTuple(vtkIdType i, Scalar const* t) override;
    void InsertTypedTuple(vtkIdType i, Scalar const* t) override;
    vtkIdType InsertNextTypedTuple(Scalar const* t) override;
    void SetTypedComponent(vtkIdType tupleIdx, int comp, Scalar v) override;
    void FillTypedComponent(int compIdx, Scalar value) override;
    void FillValue(Scalar value) override;
    void SetValue(vtkIdType idx, Scalar value) override;
    vtkIdType InsertNextValue(Scalar v) override;
    void InsertValue(vtkIdType idx, Scalar v) override;

protected:
    VtkMeshNodalCoordinatesTemplate() = default;

    // The ranges VTK computes for any array (the XML writer asks for the
    // magnitudes' range), read straight from the nodes instead of through
    // one virtual call per value. The results are VTK's own: NaN is skipped,
    // and the magnitudes' range is the square root of the squared norms'.
    bool ComputeScalarRange(double* ranges) override;
    bool ComputeVectorRange(double range[2]) override;
    ~VtkMeshNodalCoordinatesTemplate() override = default;

    std::vector<Node*> const* nodes_ = nullptr;
    /// Filled by the pointer-returning GetTuple().
    std::array<double, 3> temp_tuple_{};

private:
    vtkIdType lookup(double value, vtkIdType start) const;
    void refuse();
};

// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor): VTK objects die by Delete()
extern template class VtkMeshNodalCoordinatesTemplate<double>;
} // namespace MeshLib
