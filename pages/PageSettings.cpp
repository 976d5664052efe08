/*
 * Keeps the page definitions in an ini file with one section per page, named after the page.
 * ReadPage turns a section into a PageInfo, and its result (-1 for a system name, 0 for unusable,
 * 1 for usable) steers deleting, renaming, the search for a stock's page and the hot keys. System
 * names come from a fixed table that ReadPage asks before the file. Split pages also have a layout
 * file, which renaming and deleting must handle together with the section. GetPageSettings hands
 * out one shared object on the default file.
 */
#include "pages/PageSettings.h"

#include <cstdlib>
#include <vector>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/RunLog.h"
#include "core/SplitString.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Object.h"
#include "platform/base/Profile.h"
#include "platform/base/ShownPath.h"
#include "platform/controls/MessageBox.h"

namespace {

// Names are looked up without regard to case. The -1 is still a found entry, distinct from the 0
// that FindTemplateIdByName returns for an unknown name.
constexpr PageTypeEntry kPageTypes[] = {
    {"技术分析", -1},     {"动态显示牌", 26201},   {"多图组合", 30066},     {"主菜单", 30331},
    {"资料浏览", 28491},  {"浏览器", 28691},       {"特色资料浏览", 26040}, {"明细表", 26023},
    {"报表分析", 26024},  {"财务分析", 26025},     {"数据搜索页面", 26041}, {"拆分页面", 26043},
    {"财务图示", 30859},  {"两股对比", 30109},     {"信息树浏览", 28496},   {"新拆分框架", 28497},
    {"板块热点追踪", 28791}, {"套利分析", 30268},  {"LEVEL2走势", 30112},   {"沃澜股票池", 28495},
};

// FindViewClass accepts only the names in this list, so a view class that is to be found by name
// needs an entry here.
constexpr const char* kViewClassNames[] = {
    "CViewQuote",  "CViewReport",         "CViewMulti",           "CViewMenuPage",    "CViewInfo",
    "CViewSpecial", "CViewDetail",        "CViewReportAnalysis",  "CViewFinanceAnalysis", "CViewSearch",
    "CQKSplitViewBase", "CViewRight",     "CViewInfoIndex",       "CViewTopPage",
};

CString WithoutExtension(const char* name)
{
    CString text = name ? name : "";
    int dot = text.ReverseFind('.');
    int slash = text.FindOneOf("\\/");
    // The dot must lie behind the slash and not come first: "Page.cfg" gives "Page", while ".cfg"
    // and "a.b\c" stay whole.
    if (dot > 0 && dot > slash)
        text = text.Left(dot);
    return text;
}

// Mode 0 asks only whether the path exists, not whether it can be read or written.
bool FileExists(const char* path) { return _access(path, 0) == 0; }

}  // namespace

const PageTypeEntry* PageTypeTable(int* count)
{
    if (count)
        *count = static_cast<int>(std::size(kPageTypes));
    return kPageTypes;
}

BOOL IsSystemPageName(const char* name, CString* listing)
{
    CString bare = WithoutExtension(name);
    BOOL found = FALSE;
    // The listing is appended to what the caller's string already holds. When one is asked for,
    // the loop runs on after a match so that every name is listed; without one it stops at the
    // match.
    if (listing)
        *listing += "以下为系统页面名称:\r\n";
    int counter = 1;
    for (const auto& entry : kPageTypes) {
        if (!found && bare.CompareNoCase(entry.name) == 0) {
            found = TRUE;
            if (!listing)
                break;
        }
        if (listing)
            listing->AppendFormat("   (%2i)、%s\r\n", counter++, entry.name);
    }
    return found;
}

BOOL IsSystemPage(const PageInfo* page, CString* listing)
{
    return page ? IsSystemPageName(page->m_strName, listing) : FALSE;
}

int FindTemplateIdByName(const char* name)
{
    CString bare = WithoutExtension(name);
    for (const auto& entry : kPageTypes) {
        if (bare.CompareNoCase(entry.name) == 0)
            return entry.templateId;
    }
    return 0;
}

CString GetPageTypeName(int templateId)
{
    for (const auto& entry : kPageTypes) {
        if (entry.templateId == templateId)
            return entry.name;
    }
    return CString();
}

CRuntimeClass* FindViewClass(const char* className)
{
    if (!className)
        return nullptr;
    for (const char* known : kViewClassNames) {
        // The CString makes this a comparison of text; two plain pointers would be compared by
        // address.
        if (CString(known) == className)
            return CRuntimeClass::FromName(known);
    }
    return nullptr;
}

CString GetPageFolder() { return GetFolderPath(FOLDER_SELF_DIR); }

CString GetPageFilePath(const char* pageName) { return GetPageFolder() + pageName + kPageFileExtension; }

// A NULL or empty path selects the default file in the page folder; another path is used as given.
CPageSettings::CPageSettings(const char* iniPath)
    : CCommSiteConfig((iniPath && *iniPath) ? CString(iniPath) : GetPageFolder() + "页面设置.cfg")
{
}

CStringArray& CPageSettings::GetSectionNames(CStringArray& out)
{
    // The NULL section asks for the names of the sections instead of the keys within one.
    ReadIniSectionKeys(nullptr, out, m_strIniPath);
    return out;
}

int CPageSettings::ReadPage(const char* name, PageInfo* page)
{
    if (!page)
        return 0;
    CString pageName = name ? name : "";
    // A system page is answered from the table alone: the file is not read, and the fields not set
    // here keep what the caller's record held.
    if (IsSystemPageName(pageName)) {
        page->m_strName = pageName;
        page->m_nTemplateId = FindTemplateIdByName(pageName);
        page->m_nShowInMainMenu = 0;
        return -1;
    }
    using namespace PageKeys;
    page->m_strName = pageName;
    // Add appends, so a record reused for several pages, as in FindPageForStock, would otherwise
    // collect the types of all of them.
    page->RemoveAll();
    CStringArray pieces;
    if (CString types = GetProfileString(pageName, kOpenTypes, ""); !types.IsEmpty())
        SplitString(types, ",", pieces);
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i)
        page->Add(static_cast<int>(std::atol(pieces[i])));
    // The default is 0, not the record's own 26043, so that a section that is missing or lacks the
    // key counts as unusable below.
    page->m_nTemplateId = static_cast<int>(GetProfileInt(pageName, kTemplateId, 0));
    page->m_strHotKey = GetProfileString(pageName, kHotKey, "");
    page->m_strDescription = GetProfileString(pageName, kDescription, "");
    page->m_nMenuId = static_cast<int>(GetProfileInt(pageName, kMenuId, 0));
    page->m_nMainMenuId = static_cast<int>(GetProfileInt(pageName, kMainMenuId, 0));
    page->m_nToolBarId = static_cast<int>(GetProfileInt(pageName, kToolBarId, 0));
    page->m_nShowInMainMenu = static_cast<int>(GetProfileInt(pageName, kShowInMainMenu, 1));
    page->m_strOpenCode = GetProfileString(pageName, kOpenCode, "");
    page->m_nNoResize = static_cast<int>(GetProfileInt(pageName, kNoResize, 0));
    page->m_nAutoZoom = static_cast<int>(GetProfileInt(pageName, kAutoZoom, 1));
    page->m_nGroup = static_cast<int>(GetProfileInt(pageName, kGroup, 0));
    page->m_nNotOverwritable = static_cast<int>(GetProfileInt(pageName, kNotOverwritable, 0));
    page->m_nStyleMask = static_cast<int>(GetProfileInt(pageName, kStyleMask, 0xFFFF));
    page->m_nMinWidth = static_cast<int>(GetProfileInt(pageName, kMinWidth, 600));
    page->m_nMinHeight = static_cast<int>(GetProfileInt(pageName, kMinHeight, 400));
    page->m_strFixedTabName = GetProfileString(pageName, kFixedTabName, "");

    // A page without a template, or a split page without its layout file,
    // cannot open; it is left on disk for the user to mend or delete.
    bool unusable = page->m_nTemplateId == 0 ||
                    (page->m_nTemplateId == kSplitPageTemplateId && !FileExists(GetPageFilePath(pageName)));
    if (unusable)
        LogUnusablePage(pageName);
    return unusable ? 0 : 1;
}

// A run-log line for a page the file has but that cannot open; pages the
// file does not have at all are not worth a line.
void CPageSettings::LogUnusablePage(const CString& pageName)
{
    // The probe needs only the name, because IsUserPage looks at nothing else.
    PageInfo probe;
    probe.m_strName = pageName;
    if (IsUserPage(&probe) != 1)
        return;
    CString line;
    line.Format("页面设置无法使用:%s(%s)", pageName.GetString(), ShownPath(m_strIniPath).GetString());
    WriteErrorLog(MODULE_PROGRAM, "PymDlgNewPage", __LINE__, line);
}

// Gives -1 for a system page, 1 for a page with a section in the file and 0 otherwise. The section
// names are compared exactly, letter case included.
int CPageSettings::IsUserPage(const PageInfo* page)
{
    if (!page)
        return 0;
    if (IsSystemPage(page))
        return -1;
    CStringArray names;
    GetSectionNames(names);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        if (names[i] == page->m_strName)
            return 1;
    }
    return 0;
}

BOOL CPageSettings::WritePageBasics(const PageInfo* page, BOOL force)
{
    // A page marked as not overwritable is refused unless the caller forces the write; a page
    // without a name has no section to go to.
    if (!page || page->m_strName.IsEmpty() || (page->m_nNotOverwritable && !force))
        return FALSE;
    using namespace PageKeys;
    const char* section = page->m_strName;
    WriteProfileString(section, kHotKey, page->m_strHotKey);
    WriteProfileString(section, kDescription, page->m_strDescription);
    WriteProfileInt(section, kTemplateId, page->m_nTemplateId);
    WriteProfileInt(section, kNotOverwritable, page->m_nNotOverwritable);
    WriteProfileString(section, kFixedTabName, page->m_strFixedTabName);
    return WriteProfileInt(section, kNoResize, page->m_nNoResize);
}

BOOL CPageSettings::WritePageAll(const PageInfo* page)
{
    // Forced, so the page's own mark does not block the write. It also turns away a NULL or
    // nameless page, so the lines below need no check.
    if (!WritePageBasics(page, TRUE))
        return FALSE;
    using namespace PageKeys;
    const char* section = page->m_strName;
    CString types;
    for (INT_PTR i = 0; i < page->GetSize(); ++i)
        types.AppendFormat(i ? ",%d" : "%d", page->GetAt(i));
    WriteProfileString(section, kOpenTypes, types);
    WriteProfileInt(section, kMenuId, page->m_nMenuId);
    WriteProfileInt(section, kMainMenuId, page->m_nMainMenuId);
    WriteProfileInt(section, kToolBarId, page->m_nToolBarId);
    WriteProfileInt(section, kShowInMainMenu, page->m_nShowInMainMenu);
    WriteProfileString(section, kOpenCode, page->m_strOpenCode);
    WriteProfileInt(section, kAutoZoom, page->m_nAutoZoom);
    WriteProfileInt(section, kGroup, page->m_nGroup);
    WriteProfileInt(section, kStyleMask, page->m_nStyleMask);
    WriteProfileInt(section, kMinWidth, page->m_nMinWidth);
    return WriteProfileInt(section, kMinHeight, page->m_nMinHeight);
}

BOOL CPageSettings::WritePageString(const char* key, const char* value, const char* pageName)
{
    if (!pageName || !*pageName)
        return FALSE;
    return WriteProfileString(pageName, key, value);
}

int CPageSettings::ReadPageList(const char* key, CStringArray& out, const char* pageName)
{
    // Emptied before the name is checked, so a call without a page leaves no old entries behind.
    out.RemoveAll();
    if (!pageName || !*pageName)
        return 0;
    return SplitString(GetProfileString(pageName, key, ""), ",", out);
}

BOOL CPageSettings::DeleteSection(const char* section)
{
    // A NULL key makes Windows remove the whole section with its keys.
    return WritePrivateProfileStringA(section, nullptr, nullptr, m_strIniPath);
}

BOOL CPageSettings::DeletePage(const PageInfo* page)
{
    // Pages of groups 1 to 20 are kept; group 0 and groups from 21 up can be deleted.
    if (!page || (page->m_nGroup >= 1 && page->m_nGroup <= 20))
        return FALSE;
    CString line;
    line.Format("删除页面:%s", page->m_strName.GetString());
    WriteErrorLog(MODULE_PROGRAM, "PymDlgNewPage", 652, line);
    // The outcome is not checked, since a page may have no layout file; the result returned is
    // that of removing the section.
    DeleteFileA(GetPageFilePath(page->m_strName));
    return DeleteSection(page->m_strName);
}

BOOL CPageSettings::DeletePageByName(const char* name)
{
    if (!name || !*name)
        return FALSE;
    PageInfo page;
    // DeletePage decides by the group, so the record must be read from the file first; one with
    // only a name would have group 0 and pass that check.
    if (ReadPage(name, &page) == 0)
        return FALSE;
    return DeletePage(&page);
}

BOOL CPageSettings::RenamePage(const char* oldName, const char* newName)
{
    CString from = oldName ? oldName : "";
    CString to = newName ? newName : "";
    // A change of letter case alone is refused too. Windows ignores case in section names, so both
    // names would mean one section, and the delete at the end would remove it.
    if (to.IsEmpty() || from.CompareNoCase(to) == 0)
        return FALSE;
    if (to.FindOneOf(kBadPageNameChars) >= 0) {
        ::AfxMessageBox("页面名称不能包含下列任何字符之一:\r\\/:*\"<>|");
        return FALSE;
    }
    PageInfo page;
    if (ReadPage(from, &page) == 0)
        return FALSE;
    PageInfo existing;
    // Any result but 0 means the name is taken, which covers system names (-1) as well as usable
    // pages (1).
    if (ReadPage(to, &existing) != 0) {
        CString text;
        text.Format("页面 [%s] 已经存在,请换个名称。", to.GetString());
        ::AfxMessageBox(text);
        return FALSE;
    }
    CString oldFile = GetPageFilePath(from);
    // The file moves before any setting is written, so a failed move leaves the old section as it
    // was. A page without a layout file skips this step.
    if (FileExists(oldFile) && !MoveFileA(oldFile, GetPageFilePath(to)))
        return FALSE;
    // Every key moves with the page, not only the basic ones, and the old
    // section goes whatever the page's group.
    for (const auto& [key, value] : ReadIniSectionPairs(from, m_strIniPath))
        WriteProfileString(to, key, value);
    page.m_strName = to;
    // Forced, because the page being renamed may itself be marked as not overwritable.
    WritePageBasics(&page, TRUE);
    DeleteSection(from);
    return TRUE;
}

// Returns the first page in the order of the sections that fits. The caller's record is filled
// anew for each candidate, so after FALSE it holds the last page tried, not its earlier content.
BOOL CPageSettings::FindPageForStock(const char* codeText, int marketType, DWORD systemFlags, PageInfo* out,
                                     const PageInfo* current)
{
    if (!out)
        return FALSE;
    // The search stays in the current page's group, except that group 2 and groups below 1 search
    // group 1: a current group of 5 gives 5, a group of 2 gives 1.
    int group = 1;
    if (current && current->m_nGroup >= 1 && current->m_nGroup != 2)
        group = current->m_nGroup;
    CString code = codeText ? codeText : "";
    CStringArray names;
    GetSectionNames(names);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        if (ReadPage(names[i], out) == 0 || out->m_nGroup != group)
            continue;
        // One shared bit is enough: a mask of 0x0003 passes flags 0x0002 but not 0x0004. Flags of
        // 0 match no page.
        if ((static_cast<DWORD>(out->m_nStyleMask) & systemFlags) == 0)
            continue;
        // Either test is enough: the code occurs somewhere in the page's open code text, or the
        // page's open types fit the market.
        if (out->m_strOpenCode.Find(code) >= 0 || out->AppliesToMarket(marketType))
            return TRUE;
    }
    return FALSE;
}

CPageSettings& GetPageSettings()
{
    // Made at the first call, which also fixes the path of the default file for the rest of the
    // run.
    static CPageSettings settings;
    return settings;
}

namespace {
PageHotKeySender g_hotKeySender = nullptr;
}  // namespace

// Must be set before hot keys are registered; until then RegisterPageHotKeys returns without doing
// anything.
void SetPageHotKeySender(PageHotKeySender sender) { g_hotKeySender = sender; }

void CPageSettings::RegisterPageHotKeys(const PageInfo* page, BOOL withdraw)
{
    if (!g_hotKeySender)
        return;
    auto send = [withdraw](const PageInfo& one) {
        if (!one.m_strHotKey.IsEmpty())
            g_hotKeySender(one.m_strHotKey, one.m_strName, withdraw);
    };
    // A given page is sent as it is, without reading the file. A NULL page stands for all
    // sections, of which only usable user pages are sent.
    if (page) {
        send(*page);
        return;
    }
    CStringArray names;
    GetSectionNames(names);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        // A fresh record for each name, so no field carries over from the page before.
        PageInfo one;
        if (ReadPage(names[i], &one) == 1)
            send(one);
    }
}
