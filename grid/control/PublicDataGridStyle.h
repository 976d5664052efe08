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
    // Key "<name>-<id>" in the current scheme's section of ColorTempl.cfg;
    // value "8;<id>;<kind>;<bit of the option word>" for a bit option,
    // "8;<id>;<kind>;<text>" for a value option.
    bool SaveOption(int optionId, const CString& text) override;
};

// Writes key = value into the current scheme's section of the colour scheme
// file (the scheme named in the program profile, section "system", key
// "ColorTempl.cfg"); false and nothing written without a current scheme.
bool WriteColorSchemeEntry(const CString& key, const CString& value);

// Installs one process-wide PublicDataGridStyle as the grids' source.
void UsePublicDataForGrids();
