/*
 * Lets VTK read the coordinates of mesh nodes as an array of three-component tuples without
 * copying them. setNodes() stores the address of the node vector and has to come before any read
 * by index, since those reads do not test for a missing vector. They go to the nodes each time, so
 * changed coordinates show at once and the nodes must outlive their use here. Lookups and range
 * computations scan the nodes anew at each call. Setting, inserting, removing, resizing and
 * copying into the array end in refuse(), which leaves the nodes untouched.
 */
#pragma once

// Member definitions of VtkMeshNodalCoordinatesTemplate; instantiated for
// double in VtkMeshNodalCoordinatesTemplate.cpp.

#include "MeshLib/Vtk/VtkMeshNodalCoordinatesTemplate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vtkIdList.h>
#include <vtkObjectFactory.h>
#include <vtkType.h>
#include <vtkVariant.h>
#include <vtkVariantCast.h>

namespace MeshLib
{
template <class Scalar>
VtkMeshNodalCoordinatesTemplate<Scalar>* VtkMeshNodalCoordinatesTemplate<Scalar>::New()
{
    VTK_STANDARD_NEW_BODY(VtkMeshNodalCoordinatesTemplate<Scalar>);
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::PrintSelf(std::ostream& os, vtkIndent indent)
{
    this->vtkMappedDataArray<Scalar>::PrintSelf(os, indent);
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::setNodes(std::vector<Node*> const& nodes)
{
    // Has to come first: it resets the component count to 1 and clears the pointer, which would
    // undo the lines below.
    Initialize();
    nodes_ = &nodes;
    this->NumberOfComponents = 3;
    // Counts single values: 5 nodes give Size 15 and MaxId 14, an empty vector 0 and -1. The count
    // is taken once, so setNodes() must be called again when the vector grows or shrinks.
    this->Size = this->NumberOfComponents * static_cast<vtkIdType>(nodes.size());
    this->MaxId = this->Size - 1;
    temp_tuple_ = {};
    this->Modified();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::Initialize()
{
    nodes_ = nullptr;
    this->MaxId = -1;
    this->Size = 0;
    this->NumberOfComponents = 1;
}

template <class Scalar>
vtkArrayIterator* VtkMeshNodalCoordinatesTemplate<Scalar>::NewIterator()
{
    vtkErrorMacro(<< "Not implemented.");
    return nullptr;
}

// Returns the index of a single value, not of a node, or -1 when none from `start` up to and
// including MaxId matches.
template <class Scalar>
vtkIdType VtkMeshNodalCoordinatesTemplate<Scalar>::lookup(double value, vtkIdType start) const
{
    // Exact comparison; NaN never matches.
    for (vtkIdType i = start; i <= this->MaxId; ++i)
    {
        if (static_cast<double>(GetValue(i)) == value)
        {
            return i;
        }
    }
    return -1;
}

template <class Scalar>
vtkIdType VtkMeshNodalCoordinatesTemplate<Scalar>::LookupValue(vtkVariant value)
{
    bool valid = true;
    Scalar const v = vtkVariantCast<Scalar>(value, &valid);
    return valid ? lookup(static_cast<double>(v), 0) : -1;
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::LookupValue(vtkVariant value, vtkIdList* ids)
{
    // Cleared before the conversion, so a failed one leaves an empty list and not old entries.
    ids->Reset();
    bool valid = true;
    Scalar const v = vtkVariantCast<Scalar>(value, &valid);
    if (!valid)
    {
        return;
    }
    // Each search resumes one past the last hit. With hits at 2 and 7, the searches start at 0, 3
    // and 8, the last returns -1, and the list holds 2 and 7.
    for (vtkIdType i = lookup(static_cast<double>(v), 0); i >= 0;
         i = lookup(static_cast<double>(v), i + 1))
    {
        ids->InsertNextId(i);
    }
}

template <class Scalar>
vtkVariant VtkMeshNodalCoordinatesTemplate<Scalar>::GetVariantValue(vtkIdType idx)
{
    return vtkVariant(GetValue(idx));
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::ClearLookup()
{
    // Lookups scan the nodes; there is nothing to clear.
}

// Returns a buffer inside this object that the next call overwrites; holding two tuples at once,
// or calling from several threads, needs the overload with a caller's buffer.
template <class Scalar>
double* VtkMeshNodalCoordinatesTemplate<Scalar>::GetTuple(vtkIdType i)
{
    GetTuple(i, temp_tuple_.data());
    return temp_tuple_.data();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::GetTuple(vtkIdType i, double* tuple)
{
    Node const& node = *(*nodes_)[static_cast<std::size_t>(i)];
    tuple[0] = node[0];
    tuple[1] = node[1];
    tuple[2] = node[2];
}

template <class Scalar>
double VtkMeshNodalCoordinatesTemplate<Scalar>::GetComponent(vtkIdType i, int c)
{
    // Called once per value by the XML writer: no index arithmetic.
    return (*(*nodes_)[static_cast<std::size_t>(i)])[static_cast<std::size_t>(c)];
}

// Fills `ranges` with the minimum and maximum of x, y and z in turn, six values in all: nodes (0,
// 5, 1) and (2, -3, 1) give 0, 2, -3, 5, 1, 1. Without nodes it returns false and leaves `ranges`
// as it was.
template <class Scalar>
bool VtkMeshNodalCoordinatesTemplate<Scalar>::ComputeScalarRange(double* ranges)
{
    if (nodes_ == nullptr || nodes_->empty())
    {
        return false;
    }
    // Starts inverted so that the first ordinary coordinate replaces both bounds. VTK_DOUBLE_MIN
    // is a huge negative number, unlike DBL_MIN, which is a tiny positive one.
    std::array<double, 6> range = {VTK_DOUBLE_MAX, VTK_DOUBLE_MIN, VTK_DOUBLE_MAX,
                                   VTK_DOUBLE_MIN, VTK_DOUBLE_MAX, VTK_DOUBLE_MIN};
    for (auto const* node : *nodes_)
    {
        for (std::size_t c = 0; c < 3; ++c)
        {
            double const v = (*node)[c];
            // Tested per component: a node with NaN in x still counts for y and z. A component
            // that is NaN in all nodes keeps its inverted start values.
            if (!std::isnan(v))
            {
                range[2 * c] = std::min(range[2 * c], v);
                range[2 * c + 1] = std::max(range[2 * c + 1], v);
            }
        }
    }
    std::copy(range.begin(), range.end(), ranges);
    return true;
}

// Computes the range of the vector lengths. It compares squares and takes the root of the two
// results only, which is enough because the root keeps the order: (3, 4, 0) and (1, 0, 0) have
// squares 25 and 1 and give 1 to 5.
template <class Scalar>
bool VtkMeshNodalCoordinatesTemplate<Scalar>::ComputeVectorRange(double range[2])
{
    if (nodes_ == nullptr || nodes_->empty())
    {
        return false;
    }
    auto low = VTK_DOUBLE_MAX;
    auto high = VTK_DOUBLE_MIN;
    for (auto const* node : *nodes_)
    {
        double squared = 0.0;
        for (std::size_t c = 0; c < 3; ++c)
        {
            double const v = (*node)[c];
            squared += v * v;
        }
        // One NaN component makes the whole sum NaN, so such a node drops out entirely, unlike in
        // ComputeScalarRange().
        if (!std::isnan(squared))
        {
            low = std::min(low, squared);
            high = std::max(high, squared);
        }
    }
    range[0] = std::sqrt(low);
    range[1] = std::sqrt(high);
    return true;
}

template <class Scalar>
vtkIdType VtkMeshNodalCoordinatesTemplate<Scalar>::LookupTypedValue(Scalar value)
{
    return lookup(static_cast<double>(value), 0);
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::LookupTypedValue(Scalar value, vtkIdList* ids)
{
    LookupValue(vtkVariant(value), ids);
}

template <class Scalar>
Scalar VtkMeshNodalCoordinatesTemplate<Scalar>::GetValue(vtkIdType idx) const
{
    // Values run node by node: index 7 gives 7 / 3 = 2 and 7 % 3 = 1, the y of the third node.
    auto const c = static_cast<vtkIdType>(this->NumberOfComponents);
    return static_cast<Scalar>(
        (*(*nodes_)[static_cast<std::size_t>(idx / c)])[static_cast<std::size_t>(idx % c)]);
}

// The reference leads into the node itself, so a write through it moves the mesh node and does not
// pass through refuse().
template <class Scalar>
Scalar& VtkMeshNodalCoordinatesTemplate<Scalar>::GetValueReference(vtkIdType idx)
{
    static_assert(std::is_same_v<Scalar, double>,
                  "references into the nodes exist for double only");
    auto const c = static_cast<vtkIdType>(this->NumberOfComponents);
    return (*(*nodes_)[static_cast<std::size_t>(idx / c)])[static_cast<std::size_t>(idx % c)];
}

// `idx` counts nodes here, while GetValue() counts single values. Writes only to the caller's
// buffer, so unlike GetTuple(i) it shares no state between calls.
template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::GetTypedTuple(vtkIdType idx, Scalar* t) const
{
    Node const& node = *(*nodes_)[static_cast<std::size_t>(idx)];
    t[0] = static_cast<Scalar>(node[0]);
    t[1] = static_cast<Scalar>(node[1]);
    t[2] = static_cast<Scalar>(node[2]);
}

template <class Scalar>
Scalar VtkMeshNodalCoordinatesTemplate<Scalar>::GetTypedComponent(vtkIdType tupleIdx,
                                                                  int comp) const
{
    // Reverses the split in GetValue(): node 2, component 1 gives 2 * 3 + 1 = 7.
    return GetValue(tupleIdx * this->NumberOfComponents + comp);
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::GetTuples(vtkIdList* ptIds, vtkAbstractArray* output)
{
    // A read: the generic copy goes through GetComponent(), i.e. the nodes.
    // vtkMappedDataArray declares GetTuples pure, so vtkDataArray's it is.
    this->vtkDataArray::GetTuples(ptIds, output); // NOLINT(bugprone-parent-virtual-call)
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::GetTuples(vtkIdType p1, vtkIdType p2,
                                                        vtkAbstractArray* output)
{
    // VTK's range includes `p2`: 2 to 4 copies three tuples. The qualified name is needed, as a
    // plain call would enter this override again without end.
    this->vtkDataArray::GetTuples(p1, p2, output); // NOLINT(bugprone-parent-virtual-call)
}

// ---- Refused operations -------------------------------------------------

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::refuse()
{
    // Reports through VTK's error output and does not throw, so the refused method goes on and its
    // return value, where it has one, must signal the failure.
    vtkErrorMacro("Read only container.");
}

template <class Scalar>
vtkTypeBool VtkMeshNodalCoordinatesTemplate<Scalar>::Allocate(vtkIdType, vtkIdType)
{
    refuse();
    return 0;
}

template <class Scalar>
vtkTypeBool VtkMeshNodalCoordinatesTemplate<Scalar>::Resize(vtkIdType)
{
    refuse();
    return 0;
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::SetNumberOfTuples(vtkIdType)
{
    refuse();
}

template <class Scalar>
bool VtkMeshNodalCoordinatesTemplate<Scalar>::SetNumberOfValues(vtkIdType)
{
    refuse();
    return false;
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::Squeeze()
{
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::SetTuple(vtkIdType, vtkIdType, vtkAbstractArray*)
{
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::SetTuple(vtkIdType, float const*)
{
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::SetTuple(vtkIdType, double const*)
{
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::InsertTuple(vtkIdType, vtkIdType, vtkAbstractArray*)
{
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::InsertTuple(vtkIdType, float const*)
{
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::InsertTuple(vtkIdType, double const*)
{
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::InsertTuples(vtkIdList*, vtkIdList*,
                                                           vtkAbstractArray*)
{
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::InsertTuples(vtkIdType, vtkIdType, vtkIdType,
                                                           vtkAbstractArray*)
{
    refuse();
}

template <class Scalar>
vtkIdType VtkMeshNodalCoordinatesTemplate<Scalar>::InsertNextTuple(vtkIdType, vtkAbstractArray*)
{
    refuse();
    // A successful insert returns the index of the new tuple; -1 cannot be mistaken for one.
    return -1;
}

template <class Scalar>
vtkIdType VtkMeshNodalCoordinatesTemplate<Scalar>::InsertNextTuple(float const*)
{
    refuse();
    return -1;
}

template <class Scalar>
vtkIdType VtkMeshNodalCoordinatesTemplate<Scalar>::InsertNextTuple(double const*)
{
    refuse();
    return -1;
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::DeepCopy(vtkAbstractArray*)
{
    // Refuses only to be the target of a copy; reading the coordinates out stays possible.
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::DeepCopy(vtkDataArray*)
{
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::ShallowCopy(vtkDataArray*)
{
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::InterpolateTuple(vtkIdType, vtkIdList*,
                                                               vtkAbstractArray*, double*)
{
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::InterpolateTuple(vtkIdType, vtkIdType,
                                                               vtkAbstractArray*, vtkIdType,
                                                               vtkAbstractArray*, double)
{
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::SetVariantValue(vtkIdType, vtkVariant)
{
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::InsertVariantValue(vtkIdType, vtkVariant)
{
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::RemoveTuple(vtkIdType)
{
    // Removing a tuple would shift the later ones, while grid cells refer to points by index.
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::RemoveFirstTuple()
{
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::RemoveLastTuple()
{
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::SetComponent(vtkIdType, int, double)
{
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::InsertComponent(vtkIdType, int, double)
{
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::FillComponent(int, double)
{
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::Fill(double)
{
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::CopyComponent(int, vtkDataArray*, int)
{
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::SetTypedTuple(vtkIdType, Scalar const*)
{
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::InsertTypedTuple(vtkIdType, Scalar const*)
{
    refuse();
}

template <class Scalar>
vtkIdType VtkMeshNodalCoordinatesTemplate<Scalar>::InsertNextTypedTuple(Scalar const*)
{
    refuse();
    return -1;
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::SetTypedComponent(vtkIdType, int, Scalar)
{
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::FillTypedComponent(int, Scalar)
{
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::FillValue(Scalar)
{
    refuse();
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::SetValue(vtkIdType, Scalar)
{
    refuse();
}

template <class Scalar>
vtkIdType VtkMeshNodalCoordinatesTemplate<Scalar>::InsertNextValue(Scalar)
{
    refuse();
    // As in InsertNextTuple(), nothing was added, so there is no index to return.
    return -1;
}

template <class Scalar>
void VtkMeshNodalCoordinatesTemplate<Scalar>::InsertValue(vtkIdType, Scalar)
{
    refuse();
}
} // namespace MeshLib
