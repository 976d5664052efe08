#pragma once
// The main menu page's model: the menu levels with their headers ("columns;
// rows; flags; title"), the entries ("label?kind;parameter"), and what an
// entry's action opens.

#include <cstdint>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// Layout flags of a level header.
inline constexpr uint32_t kMenuCursor = 0x0100;       // "CUR"
inline constexpr uint32_t kMenuAlternate = 0x0200;    // "INV"
inline constexpr uint32_t kMenuTextWidth = 0x0400;    // "CDF"
inline constexpr uint32_t kMenuMultiple = 0x0800;     // "MUL"
inline constexpr uint32_t kMenuByColumn = 0x1000;     // "COL"
inline constexpr uint32_t kMenuCentred = 0x2000;      // "CEN"
inline constexpr uint32_t kMenuVCentred = 0x4000;     // "VCE"
inline constexpr uint32_t kMenuFontRows = 0x8000;     // "RHF"

struct MenuHeader {
    int cols = 1;
    int rows = -1;
    uint32_t flags = 0;
    CString title = "   ";
};

// Parses a level header; with fewer than three fields the flags are 0 and
// the previous title is kept.
MenuHeader ParseMenuHeader(const CString& text, const CString& previousTitle);
// The label of an entry; the action after the last '?' is left in text
// (empty without one).
CString SplitItemText(CString& text);

// One item of the main menu: a submenu (children), a command (id) or an
// entry with an action in its text.
struct MenuNode {
    CString text;
    UINT id = 0;
    std::vector<MenuNode> children;
    bool IsSubmenu() const { return !children.empty(); }
};
// The main menu: the root level (item 0 its header).
const MenuNode& MainMenuTree();

// What an entry's action opens.
struct MenuTarget {
    bool valid = false;
    int templateId = 0;   // -1 technical analysis, 26201 quote board, 30066 multi-chart, 28491 information
    int pageKind = 0;
    int param = 0;
    uint16_t market = 0;
    int pickerMode = 0;   // 0: no stock picker before opening
    bool clearCode = false;
    bool indexStock = false;  // the index stock of the kind is shown
};
// The target of an action "kind;parameter"; a K-line entry (kind 36) takes
// the chosen stock's own kind (105 for a stock, 36 for an index).
MenuTarget ResolveMenuAction(const CString& action, bool stockIsIndex = false);
