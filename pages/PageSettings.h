#pragma once
// The page settings file "页面设置.cfg" (one section per user page), the table
// of the twenty system page names and their fixed template ids, and the map
// of page view class names.

#include "comm/CommSiteConfig.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "pages/PageInfo.h"

class CFrameWnd;
struct CRuntimeClass;

// Keys of a page section.
namespace PageKeys {
inline constexpr const char* kOpenTypes = "打开类型";
inline constexpr const char* kTemplateId = "页面ID";
inline constexpr const char* kHotKey = "快键";
inline constexpr const char* kDescription = "描述";
inline constexpr const char* kMenuId = "菜单ID";
inline constexpr const char* kMainMenuId = "主菜单ID";
inline constexpr const char* kToolBarId = "工具条ID";
inline constexpr const char* kShowInMainMenu = "在主菜单里显示";
inline constexpr const char* kOpenCode = "打开代码";
inline constexpr const char* kNoResize = "不允许改变窗口大小";
inline constexpr const char* kAutoZoom = "自动缩放";
inline constexpr const char* kGroup = "所属组别";
inline constexpr const char* kNotOverwritable = "不可覆盖";
inline constexpr const char* kStyleMask = "适用风格";
inline constexpr const char* kMinWidth = "最小宽度";
inline constexpr const char* kMinHeight = "最小高度";
inline constexpr const char* kFixedTabName = "固定分类页签名称";
}  // namespace PageKeys

inline constexpr int kSplitPageTemplateId = 26043;
inline constexpr int kAnalysisTemplateId = -1;
inline constexpr const char* kPageFileExtension = ".qte";
inline constexpr const char* kBadPageNameChars = "\\/:*\"<>|";

// The twenty system page names in table order with their template ids.
struct PageTypeEntry {
    const char* name;
    int templateId;
};
const PageTypeEntry* PageTypeTable(int* count);

// True when the name (without its extension) is a system page name, compared
// without regard to case. With a listing, every system page name is appended
// to it as the numbered list the page dialog shows.
BOOL IsSystemPageName(const char* name, CString* listing = nullptr);
BOOL IsSystemPage(const PageInfo* page, CString* listing = nullptr);
// The fixed template id of a system page name (its extension removed), else 0.
int FindTemplateIdByName(const char* name);
// The system page name of a template id, else empty text.
CString GetPageTypeName(int templateId);
// The run-time class of a page view class name, or NULL when that class is
// not (yet) part of the program.
CRuntimeClass* FindViewClass(const char* className);

// The page folder (ends in a separator) and a page's file in it.
CString GetPageFolder();
CString GetPageFilePath(const char* pageName);

class CPageSettings : public CCommSiteConfig {
public:
    // An empty path means "页面设置.cfg" in the page folder.
    explicit CPageSettings(const char* iniPath = "");

    // 1 user page read, -1 system page, 0 no usable page. Reading never
    // deletes anything: a page the user made stays until the user deletes it.
    int ReadPage(const char* name, PageInfo* page);
    // -1 system page, 1 a section of that name exists, 0 otherwise.
    int IsUserPage(const PageInfo* page);

    // The six basic keys; skipped (0) for a record without a name, or one that
    // must not be overwritten unless forced.
    BOOL WritePageBasics(const PageInfo* page, BOOL force);
    // Every key of the record, the basic ones included.
    BOOL WritePageAll(const PageInfo* page);

    // One key in the section of a page name; an empty page name fails.
    BOOL WritePageString(const char* key, const char* value, const char* pageName);
    // One key of the page's section split at ","; returns the number of pieces.
    int ReadPageList(const char* key, CStringArray& out, const char* pageName);

    // Moves the page's section (every key) and its page file to the new name.
    BOOL RenamePage(const char* oldName, const char* newName);
    // Deletes a page's file and section, except pages of groups 1 to 20.
    BOOL DeletePage(const PageInfo* page);
    BOOL DeletePageByName(const char* name);

    // The first page of the current page's group (1 without one, or for
    // groups below 1 and group 2) whose style mask meets the system flags and
    // whose open code holds the stock code or whose open types fit its market.
    BOOL FindPageForStock(const char* codeText, int marketType, DWORD systemFlags, PageInfo* out,
                          const PageInfo* current);

    // Hands the hot key of the page (or of every user page, for NULL) to the
    // keyboard wizard, where typing it opens the page; withdraw takes it back.
    void RegisterPageHotKeys(const PageInfo* page, BOOL withdraw = FALSE);

    // Section names of the file in file order.
    CStringArray& GetSectionNames(CStringArray& out);
    CString GetIniPathText() const { return m_strIniPath; }

private:
    BOOL DeleteSection(const char* section);
    void LogUnusablePage(const CString& pageName);
};

// The keyboard wizard lives in the formula library, which the page frames
// bind: they install the function that hands one item {hot key, page name}
// to it (register, or withdraw). Without one nothing is handed over.
using PageHotKeySender = void (*)(const CString& hotKey, const CString& pageName, BOOL withdraw);
void SetPageHotKeySender(PageHotKeySender sender);

// The program-wide page settings on the default file, built on first use.
CPageSettings& GetPageSettings();
