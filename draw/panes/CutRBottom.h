#pragma once
// The right-bottom pane of a chart page: a quote object on top (the quote
// table that suits the stock's market) and one page below it, chosen by a
// page id 40000 to 40048 (ticks, price table, small trend charts, cost
// distribution, Hong Kong tables, statistics, fund flow, ...). Every object
// is made the first time a page needs it and lives as long as the pane.
// The right-side tables come from the table library through creators
// registered by kind, so this library does not depend on it.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "draw/panes/CutBase.h"

class CCutStockTrend;
class CStockInfo;

// Page ids of the right-bottom area.
constexpr UINT kPageQuote = 40000;
constexpr UINT kPageTicks = 40001;
constexpr UINT kPagePriceTable = 40002;
constexpr UINT kPageTrend = 40003;
constexpr UINT kPageIndexTrend = 40004;
constexpr UINT kPageNone = 40005;
constexpr UINT kPageWeb = 40007;
constexpr UINT kPageCost = 40008;
constexpr UINT kPageTicksUnderTitle = 40010;
constexpr UINT kPageFuturesTicks = 40025;
constexpr UINT kPageTitle = 40040;
constexpr UINT kPageKind18 = 40042;
constexpr UINT kPageKind19 = 40043;
constexpr UINT kPageExtendedTicks = 40044;
constexpr UINT kPageFundFlow = 40045;
constexpr UINT kPageFundFlowSecond = 40048;

struct RightPageInfo {
    UINT id;
    const char* longCaption;   // NULL: the tab bar shows no tab
    const char* shortCaption;
    const char* menuText;      // the entry of the page menu, NULL when none
};
// The page's captions; NULL for an id that is no page.
const RightPageInfo* FindRightPage(UINT id);

// The objects of the right-bottom area by kind.
enum class RightObject : int {
    Title,
    StockQuote1,
    StockQuote2,
    StockQuote3,
    FuturesQuote,
    FuturesQuoteSub1,
    BidAskTen,
    BidAskBoard,
    IndexQuote,
    StockTicks,
    ExtendedTicks,
    FuturesTicks,
    ForexTicks,
    PriceTable,
    HKStatic1,
    HKRelated,
    BrokerBuyNames,
    BrokerSellNames,
    BrokerBuyCodes,
    BrokerSellCodes,
    HKOrderBook,
    HKTextQuote1,
    HKTextQuote0,
    HKStatic0,
    HKValues0,
    HKQuote,
    HKValues1,
    PeriodStats,
    ForexQuote,
    FuturesLongShort,
    FundFlow,
    PositionGauge,
    PriceLevel0,
    PriceLevel1,
    PriceLevel2,
    Count
};

// Makes an object of a kind for the view and stock; NULL when it cannot.
using RightObjectCreator = std::function<std::unique_ptr<CQKDrawObj>(CQKView*, const CStockInfo*)>;
void RegisterRightObjectCreator(RightObject kind, RightObjectCreator creator);
// An object of the kind from its registered creator; NULL without one.
std::unique_ptr<CQKDrawObj> MakeRightObject(RightObject kind, CQKView* view, const CStockInfo* stock);

// What a right-side table tells the pane beyond the drawing-object operations.
class CRightTableInfo {
public:
    virtual ~CRightTableInfo() = default;
    virtual int VisibleRowCount() const = 0;
    // Broker tables: 1 Chinese, 2 English broker names.
    virtual void SetNameMode(int) {}
};

// The record the pane hands the view with a page id.
struct PaneCommandRecord {
    uint16_t action = 0;  // page 40007: 0/3 show, 1 destroy, 2 create, 4 hide the web window
    uint16_t word = 0;
    const RECT* area = nullptr;
    uint16_t word2 = 0;
    const CStockInfo* stock = nullptr;
    uint16_t words[3] = {};
    CWnd* web = nullptr;
};

class CCutRBottom : public CCutBase {
public:
    CCutRBottom(const RECT* rect, const CStockInfo* stock, CQKView* view);
    ~CCutRBottom() override;

    // Makes the small web page of page 40007: a child of parent with the id,
    // showing the address. The program installs the browser (the panes do
    // not link it); without a maker, and when the view makes no window
    // either, the page shows its address as text. The pane destroys the
    // maker's window; the window frees its own object then, as views do.
    using WebViewFactory = std::function<CWnd*(CWnd* parent, UINT id, const CString& address)>;
    static void SetWebViewFactory(WebViewFactory factory);
    // The page's address: "右边小图htm" of "选项" in "FilterMenu.cfg",
    // "right.htm" when not set.
    static CString WebAddress();
    static constexpr UINT kWebViewId = 10163;

    UINT SwitchPage(UINT pageId);
    void SetPageKind(int kind);
    int OnStockChanged(const CStockInfo* stock);
    // Whether the page object is enlarged over the quote object.
    bool IsFolded(UINT pageId) const;

    // Registers the page objects made so far with the view again (and the
    // pane with registerSelf): the manager emptied the view's lists when it
    // switched sub-panes.
    int AttachView(CQKView* view, BOOL registerSelf) override;
    BOOL SetRect(const RECT* rect, CQKView* view) override;
    int LayoutChildren(const RECT& rect, CQKView* view, int proportional) override;
    void Draw(CDC* dc, const RECT* area) override;
    void OnUpdate(void* answer, CQKView* view, int length) override;
    BOOL OnLButtonDown(UINT flags, int x, int y, void* extra) override;
    BOOL OnLButtonDblClk(UINT flags, int x, int y, void* extra) override;
    BOOL OnMouseMove(UINT flags, int x, int y, void* extra) override;
    int OnKeyDown(UINT key, UINT low, UINT high) override;
    // The wheel goes to the page object of the scrolling pages.
    BOOL OnMouseWheel(UINT flags, short delta, int x, int y) override;
    // Only the broker tables take a release.
    BOOL OnLButtonUp(UINT flags, int x, int y, void* extra) override;
    BOOL OnRButtonUp(UINT flags, int x, int y, void* a, void* b) override;
    // The quote object's tip under the point, else the page object's.
    int GetTipText(void* tip, int flags, int* point) override;
    int HitTest(UINT, int, int) override { return 0; }
    // The broker-name commands: 30198 Chinese and 30199 English names, 30200
    // broker codes. Always 0.
    int OnMenuCommand(UINT id, LPARAM param) override;
    CStockInfo* GetCurCode() override;
    void* MakeRequest(CStockInfo** stock, BYTE serial, short* length, int pageId, CPtrArray* extra,
                      CPtrArray* packets, CWordArray* lengths) override;
    void FreeData() override;

    UINT CurrentPage() const { return m_nPage; }
    int PageKind() const { return m_nPageKind; }
    CQKDrawObj* QuoteObject() const { return m_pQuote; }
    CQKDrawObj* TickTable() const { return m_pTicks; }
    CQKDrawObj* Object(RightObject kind) const { return m_objects[static_cast<size_t>(kind)]; }
    CCutStockTrend* TrendPane() const { return m_pTrend; }
    CCutStockTrend* IndexTrendPane() const { return m_pIndexTrend; }
    int ObjectCount() const { return static_cast<int>(m_owned.size()); }
    // The object the page shows below the quote object; NULL when none.
    CQKDrawObj* PageObject() const;
    // The web window of page 40007, NULL when there is none.
    HWND WebWindow() const { return m_hWeb; }

private:
    CQKDrawObj* Ensure(RightObject kind);
    CCutStockTrend* EnsureTrend(bool index);
    void Own(std::unique_ptr<CQKDrawObj> object);
    void SelectQuoteObjects();
    void ShowOnly(CQKDrawObj* quote, CQKDrawObj* page);
    void SendPageRequests();
    void TellView(UINT pageId, const RECT* area);
    // The web window of page 40007: the view's when it makes one, else the
    // maker's (then the pane's own); NULL when neither can.
    CWnd* EnsureWebWindow();
    // Shows and enables the web window, or hides and disables it.
    void ShowWebWindow(bool show);
    void DestroyWebWindow();
    void PlaceWebWindow(RECT area);
    void ToggleFold(UINT pageId);
    // The tick request (0x0603, or 0x0B08) of the current tick table.
    uint8_t* BuildTickRequest(uint16_t type, BYTE serial, short* length);
    // In the history window: the ticks of the day its minute chart shows
    // (0x0604); none when the tick table has no stock.
    uint8_t* BuildDayTickRequest(BYTE serial, short* length);

    std::array<CQKDrawObj*, static_cast<size_t>(RightObject::Count)> m_objects{};
    std::vector<std::unique_ptr<CQKDrawObj>> m_owned;  // creation order; answers go last to first
    CCutStockTrend* m_pTrend = nullptr;
    CCutStockTrend* m_pIndexTrend = nullptr;
    CQKDrawObj* m_pQuote = nullptr;
    CQKDrawObj* m_pTicks = nullptr;
    CQKDrawObj* m_pActiveExtra = nullptr;
    uint16_t m_wFolds = 0;
    int m_nPageKind = -1;
    UINT m_nPage = static_cast<UINT>(-1);
    HWND m_hWeb = nullptr;             // the web window, the view's or the maker's
    bool m_bOwnsWeb = false;           // the maker's window, which the pane destroys
    RECT m_webArea{};                  // where page 40007 shows, in the view's units
};
