#pragma once
// The codes of "Compile Drag Data" live with their record in core/, where the
// communication tools reach them too; the formula side keeps this path and
// the request records the codes travel beside.

#include "core/DragCodes.h"
#include "formula/engine/SharedRecords.h"
