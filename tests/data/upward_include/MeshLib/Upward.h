#pragma once

// A mesh header reaching up into the converter, for the layer check to find.
#include "BaseLib/Logging.h"
#include "converter/model/InpModel.h"
