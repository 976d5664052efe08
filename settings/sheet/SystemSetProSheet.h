#pragma once
// The system settings sheet "系统设置": colours, fonts, parameters,
// information, outside programs, common indicators, indicator combinations
// and keys, one page each, opened on the page the menu command names.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "controls/QKPropertySheetBase.h"

class CPropertyPage;

// Page ids of the sheet (the pages' dialog templates).
constexpr UINT SETTINGS_PAGE_COLORS = 130;
constexpr UINT SETTINGS_PAGE_FONTS = 30853;
constexpr UINT SETTINGS_PAGE_PARAMS = 294;
constexpr UINT SETTINGS_PAGE_ADVANCED = 10102;
constexpr UINT SETTINGS_PAGE_INFO = 10161;
constexpr UINT SETTINGS_PAGE_PROGRAMS = 10020;
constexpr UINT SETTINGS_PAGE_INDICATORS = 30849;
constexpr UINT SETTINGS_PAGE_COMBINATIONS = 10091;
constexpr UINT SETTINGS_PAGE_KEYS = 30851;

struct SettingsPageRecord {
    uint32_t flag = 0;  // bit 0: the sheet does not own the page
    CPropertyPage* page = nullptr;
    uint32_t pageId = 0;
};

class CSystemSetProSheet : public CQKPropertySheetBase {
    DECLARE_DYNAMIC(CSystemSetProSheet)
public:
    explicit CSystemSetProSheet(LPCSTR caption, CWnd* parent = nullptr, UINT startIndex = 0);
    ~CSystemSetProSheet() override;

    // A NULL page is ignored.
    void AddPageWithId(CPropertyPage* page, uint32_t pageId, uint32_t flag = 0);
    // A value below the page count is an index, else a page id; a page id
    // that no page has selects nothing (the sheet opens on its first page).
    BOOL SetActivePageById(UINT value);
    CPropertyPage* FindPageById(uint32_t pageId) const;
    const std::vector<SettingsPageRecord>& GetPageRecords() const { return m_records; }

private:
    std::vector<SettingsPageRecord> m_records;
};

// What makes one page of the sheet; it returns NULL while the page is not
// there. The sheet owns what it returns.
using SettingsPageMaker = std::function<CPropertyPage*()>;
// Installs (or, with an empty maker, removes) the maker of a page id; the
// page order of the sheet is fixed, so a page only takes its place.
void SetSystemSettingsPageMaker(UINT pageId, SettingsPageMaker maker);
// The sheet's page ids in their order.
const std::vector<UINT>& SystemSettingsPageIds();

// What the parameter pages let the rest of the program do after OK and
// Cancel: repaint every view; let the main frame take the parameter options.
struct SystemSettingsHooks {
    std::function<void()> refreshViews;
    std::function<void()> applyParameterOptions;
};
void SetSystemSettingsHooks(SystemSettingsHooks hooks);
const SystemSettingsHooks& GetSystemSettingsHooks();

// Builds the sheet "系统设置" with its pages, opens it on the start page (a
// page index or a page id), runs it modally and returns its result.
INT_PTR ShowSystemSettings(CWnd* parent, UINT startPage);
// The sheet while it runs (NULL otherwise).
CSystemSetProSheet* GetRunningSystemSettings();
