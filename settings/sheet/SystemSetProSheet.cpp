/*
 * Assembles the modal settings sheet from a fixed list of page ids and a table of page makers.
 * ShowSystemSettings calls the makers in list order, selects the start page and runs the sheet.
 * The makers are looked up at each opening, so one installed while the sheet runs shows at the
 * next opening.
 */
#include "settings/sheet/SystemSetProSheet.h"

#include <algorithm>
#include <map>

#include "settings/sheet/SysParamPage.h"

IMPLEMENT_DYNAMIC(CSystemSetProSheet, CQKPropertySheetBase)

namespace {

// Built on first use, so a maker can also be installed from another file's static initialisers.
std::map<UINT, SettingsPageMaker>& Makers()
{
    static std::map<UINT, SettingsPageMaker> makers{
        {SETTINGS_PAGE_PARAMS, [] { return new CSysParamPage(CSysParamPage::kBasicTemplate); }},
        {SETTINGS_PAGE_ADVANCED, [] { return new CSysParamPage(CSysParamPage::kAdvancedTemplate); }},
    };
    return makers;
}

SystemSettingsHooks& Hooks()
{
    static SystemSettingsHooks hooks;
    return hooks;
}

CSystemSetProSheet*& Running()
{
    static CSystemSetProSheet* sheet = nullptr;
    return sheet;
}

}  // namespace

CSystemSetProSheet::CSystemSetProSheet(LPCSTR caption, CWnd* parent, UINT startIndex)
    : CQKPropertySheetBase(caption, parent, startIndex)
{
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
}

CSystemSetProSheet::~CSystemSetProSheet()
{
    for (const SettingsPageRecord& record : m_records)
        if (record.page && !(record.flag & 1))
            delete record.page;
}

void CSystemSetProSheet::AddPageWithId(CPropertyPage* page, uint32_t pageId, uint32_t flag)
{
    if (!page)
        return;
    // Record and page are added together, which keeps a record's position equal to the page index
    // that SetActivePageById passes on.
    m_records.push_back({flag, page, pageId});
    AddPage(page);
}

BOOL CSystemSetProSheet::SetActivePageById(UINT value)
{
    int index = -1;
    // With two pages, 1 is an index while 294 is searched as an id; ids must not fall below the
    // page count.
    if (value < m_records.size()) {
        index = static_cast<int>(value);
    } else {
        const auto found = std::find_if(m_records.begin(), m_records.end(),
                                        [value](const SettingsPageRecord& r) { return r.pageId == value; });
        if (found != m_records.end())
            index = static_cast<int>(found - m_records.begin());
    }
    return index < 0 ? FALSE : SetActivePage(index);
}

CPropertyPage* CSystemSetProSheet::FindPageById(uint32_t pageId) const
{
    for (const SettingsPageRecord& record : m_records)
        if (record.pageId == pageId)
            return record.page;
    return nullptr;
}

void SetSystemSettingsPageMaker(UINT pageId, SettingsPageMaker maker)
{
    if (maker)
        Makers()[pageId] = std::move(maker);
    else
        Makers().erase(pageId);
}

const std::vector<UINT>& SystemSettingsPageIds()
{
    static const std::vector<UINT> ids{SETTINGS_PAGE_COLORS,   SETTINGS_PAGE_FONTS,      SETTINGS_PAGE_PARAMS,
                                       SETTINGS_PAGE_ADVANCED, SETTINGS_PAGE_INFO,       SETTINGS_PAGE_PROGRAMS,
                                       SETTINGS_PAGE_INDICATORS, SETTINGS_PAGE_COMBINATIONS, SETTINGS_PAGE_KEYS};
    return ids;
}

void SetSystemSettingsHooks(SystemSettingsHooks hooks) { Hooks() = std::move(hooks); }

const SystemSettingsHooks& GetSystemSettingsHooks() { return Hooks(); }

CSystemSetProSheet* GetRunningSystemSettings() { return Running(); }

INT_PTR ShowSystemSettings(CWnd* parent, UINT startPage)
{
    if (Running())
        return IDCANCEL;
    CSystemSetProSheet sheet("系统设置", parent);
    // An id without a maker leaves no gap: with just the two built-in makers, page 294 gets index
    // 0 and 10102 index 1.
    for (const UINT id : SystemSettingsPageIds()) {
        const auto maker = Makers().find(id);
        if (maker != Makers().end() && maker->second)
            sheet.AddPageWithId(maker->second(), id);
    }
    sheet.SetActivePageById(startPage);
    // The sheet lives on this stack frame, so the pointer is cleared once DoModal returns; until
    // then a nested call gets IDCANCEL.
    Running() = &sheet;
    const INT_PTR result = sheet.DoModal();
    Running() = nullptr;
    return result;
}
