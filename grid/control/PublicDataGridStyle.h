#pragma once
// The grids' colours, fonts and options from the program's public data
// (the source the program installs once its public data is built).

#include "grid/control/GridStyle.h"

class PublicDataGridStyle : public GridStyleSource {
public:
    COLORREF Color(int itemId) override;
    CFont* Font(int itemId) override;
    CString OptionText(int optionId) override;
    bool OptionBit(unsigned mask) override;
};

// Installs one process-wide PublicDataGridStyle as the grids' source.
void UsePublicDataForGrids();
