#pragma once
// The print options the preview's tool bar edits and the printing code
// reads each time it renders a page: margins in the printing code's
// logical units and a title printed instead of the view's own when set.

#include <cstdint>

#include "platform/base/CString.h"

struct PrintOptions {
    int32_t leftMargin = 0;
    int32_t topMargin = 0;
    int32_t rightMargin = 0;
    int32_t bottomMargin = 0;
    CString title;
};

// The process-wide record (never null).
PrintOptions* GetPrintOptions();
