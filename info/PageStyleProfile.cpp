/*
 * Reads page styles through the inherited profile getters. One shared section holds the current
 * style's name, and that name is in turn the section holding the style's own keys.
 * LoadCurrentPageStyle chains these two lookups, while GetPageStyleProfile hands out one reader
 * for the whole program.
 */
#include "info/PageStyleProfile.h"

#include <cstring>
#include <vector>

#include "core/FolderTable.h"

namespace {

constexpr const char* kStyleSection = "页面风格";
constexpr const char* kCurrentStyle = "当前风格";
constexpr const char* kColorTemplate = "配色模板";
constexpr const char* kHotKeyTemplate = "快键模板";
constexpr const char* kDefaultPage = "默认页面";
constexpr const char* kIndexBar = "指数条";
constexpr const char* kDefaultStock = "默认股票";
constexpr const char* kQuoteBoardPage = "动态显示牌";
constexpr int kDefaultIndexBarMarket = 0x1000;

CString DefaultPath() { return GetFolderPath(FOLDER_SETTING) + "windowstyle.ini"; }

}  // namespace

CPageStyleProfile::CPageStyleProfile(const char* iniPath)
    : CCommSiteConfig(iniPath && *iniPath ? iniPath : DefaultPath().GetString())
{
}

CPageStyleProfile::~CPageStyleProfile() = default;

CString CPageStyleProfile::GetIniPath() { return m_strIniPath; }

CString CPageStyleProfile::GetCurrentStyleName() { return GetProfileString(kStyleSection, kCurrentStyle, ""); }

int CPageStyleProfile::LoadPageStyle(const char* styleName, PageStyleRecord* record)
{
    if (!record || !styleName || !*styleName)
        return 0;
    record->m_strStyleName = styleName;
    record->m_strColorTemplate = GetProfileString(kStyleSection, kColorTemplate, "");
    record->m_strHotKeyTemplate = GetProfileString(styleName, kHotKeyTemplate, "");
    record->m_strDefaultPage = GetProfileString(styleName, kDefaultPage, kQuoteBoardPage);
    record->m_wIndexBarMarket = static_cast<uint16_t>(GetProfileInt(styleName, kIndexBar, kDefaultIndexBarMarket));
    // The fields above are already overwritten when this answers 0, and the stock has not been
    // read, so check the result before using the record.
    if (record->m_strDefaultPage.IsEmpty())
        return 0;
    std::vector<BYTE> stock;
    // The size must match exactly, since memcpy would read past the end of a shorter vector.
    if (GetProfileBinary(styleName, kDefaultStock, stock) && stock.size() == sizeof(StockCode))
        std::memcpy(&record->m_defaultStock, stock.data(), sizeof(StockCode));
    return 1;
}

int CPageStyleProfile::LoadCurrentPageStyle(PageStyleRecord* record)
{
    return LoadPageStyle(GetCurrentStyleName(), record);
}

CPageStyleProfile* GetPageStyleProfile()
{
    // Built on the first call and kept until the program ends; callers must not delete the
    // returned pointer.
    static CPageStyleProfile profile;
    return &profile;
}
