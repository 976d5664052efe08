#pragma once
// The reader of the page styles in "windowstyle.ini": a style names its
// colour and hot-key templates, the page the program starts on, the stock
// that page shows and the market of the index bar. The page frame reads the
// new style's start page through it when the user switches styles.

#include <cstdint>

#include "comm/CommSiteConfig.h"
#include "core/StockCode.h"
#include "platform/base/CString.h"

struct PageStyleRecord {
    CString m_strStyleName;
    CString m_strColorTemplate;
    CString m_strHotKeyTemplate;
    CString m_strDefaultPage;
    StockCode m_defaultStock{};
    uint16_t m_wIndexBarMarket = 0;
};

class CPageStyleProfile : public CCommSiteConfig {
public:
    // An empty path means "windowstyle.ini" in the settings folder.
    explicit CPageStyleProfile(const char* iniPath = "");
    ~CPageStyleProfile() override;
    CString GetIniPath() override;

    CString GetCurrentStyleName();
    // Fills the record from the style's section; 1 when the style has a
    // default page. An empty name leaves the record untouched (0); a stock
    // that does not decode to 8 bytes leaves the record's stock as it was.
    int LoadPageStyle(const char* styleName, PageStyleRecord* record);
    int LoadCurrentPageStyle(PageStyleRecord* record);
};

// The program's reader, bound to the default file on first use.
CPageStyleProfile* GetPageStyleProfile();
