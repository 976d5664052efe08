#pragma once
// One report tab: its name, the report request it asks the grid for, its
// second text (block name or column template), and for group tabs the
// sub-tabs. Tabs come from lines of "ReportTab.ini" / "ReportTabUsr.ini":
// key = tab name, value = kind;flags;market[,market...];text[;type[;extra[;command]]]
// with the numbers in hex.

#include <cstdint>
#include <memory>
#include <vector>

#include "grid/table/ReportRequestParam.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"

class CTableBaseWnd;
class CQKGridTable;

// Tab types (field 4 of a line; also the strip item's id).
inline constexpr uint32_t kTabGroup = 0x100;
inline constexpr uint32_t kTabBlockCategory = 0x400;
inline constexpr uint32_t kTabWeb = 0x800;
inline constexpr uint32_t kTabCommandItem = 0x40000000;
// Record flag: the record stands behind a left fixed item, not a tab.
inline constexpr uint32_t kRecordFixedItem = 0x10000000;

struct ReportTabRecord {
    int32_t reserved = 0;
    uint32_t flags = 0;
    char name[32] = {};
    ReportRequestParam request;
    char text[32] = {};
    CTableBaseWnd* owner = nullptr;
    CQKGridTable* grid = nullptr;
    std::vector<std::unique_ptr<ReportTabRecord>> children;
    CString extra;

    // Name and text, blanks trimmed at both ends.
    CString GetName() const;
    CString GetText() const;
    void SetName(const char* value);
    void SetText(const char* value);
    bool IsFixedItem() const { return (flags & kRecordFixedItem) != 0; }
};

// The fields of one tab line's value, as read.
struct ReportTabLine {
    int fieldCount = 0;
    int32_t kind = 0;
    uint32_t flags = 0;
    uint16_t marketType = 0;
    uint16_t marketList[12] = {};
    bool hasList = false;
    CString text;
    uint32_t type = 0;  // field 4; 0 when absent
    CString extra;      // field 5
    CString command;    // field 6
};

// False for a value of fewer than three fields.
bool ParseReportTabValue(const CString& value, ReportTabLine* line);
// The line the host writes for its current tab into the page:
// "%s=%hx;%hx;%hx;%s" of name, kind, flags, market type and text.
CString FormatReportTabLine(const ReportTabRecord& record);

// Market types 0x5110 and 0x5210 stand for twelve markets each (step 0x10);
// every other market type clears the list.
void NormalizeMarketList(ReportRequestParam& request);

CString ReportTabPath();     // settings folder + "ReportTab.ini"
CString ReportTabUsrPath();  // settings folder + "ReportTabUsr.ini"
// The keys of a section: from the user file, else (no keys there) from the
// system file; which file gave them in *file.
void ReadReportTabKeys(const char* section, CStringArray& keys, CString* file);
// The section of a market class, "%hx" of the type without its low 12 bits.
CString ReportTabSection(uint16_t marketType);
// Section name <-> caption of the commodity-class menu.
CString ReportTabSectionCaption(const CString& section);
CString ReportTabCaptionSection(const CString& caption);
