// A stage that reaches into a later one: the layer check must refuse it.
#include "converter/export/SurfaceSubMesh.h"
#include "converter/model/InpModel.h"
#include "converter/read/InpReader.h"
