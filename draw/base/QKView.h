#pragma once
// The interface every page view offers the drawing objects it hosts: object
// registration, invalidation, coordinate conversion, the page's current
// stock and page kind, popup menus, data requests and the stock switch. A
// page view carries it as a second base. The interface also keeps the
// page's chart panes: a factory makes the pane class that fits the page
// kind and keeps one of each class for reuse.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "draw/base/HotKeyTarget.h"
#include "core/StockCode.h"
#include "draw/base/PageStockRecord.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/base/List.h"
#include "platform/base/WinTypes.h"

class CArchive;
class CBitmap;
class CMainContext;
class CDC;
class CDocument;
class CMenu;
class CObject;
class CPrintInfo;
class CQKBase;
class CQKDrawObj;
class CQKView;
class CStockInfo;
class CWnd;

// 放大/缩小单元: also the value InsertCellRight takes for it, when the page's
// cell is given the whole page (or the page back) instead of divided.
inline constexpr int kZoomCellCommand = 30197;

// What passes from page to page of one frame: the counter that lets a call
// go round the frame's pages once, and the day a drawing object selected
// (a stock and a date YYYYMMDD; an empty code and date 0 when none).
struct FramePassRecord {
    int counter = 0;
    StockCode stock;
    int32_t date = 0;
    bool NamesDay() const { return date > 0 && !stock.GetCode().IsEmpty(); }
};

// What a view asks of its panes beyond the drawing-object operations. The
// pane base of the chart panes implements it; a pane without it is driven
// through the drawing-object operations alone.
class CViewPane {
public:
    virtual ~CViewPane() = default;
    virtual void SetPaneOption(int) {}
    virtual int UpdatePane(int) { return 0; }
    virtual void ClearPaneCache() {}
    virtual BOOL IsStepEnabled(int) { return FALSE; }
    virtual BOOL IsStepEnabled2(int) { return FALSE; }
    virtual void PaneStep(int, int) {}
    virtual void SetPaneName(void*, void*) {}
    virtual void SetPanePeriod(int) {}
    virtual void SetHistoryMode(BOOL) {}
    virtual void ShowStockWithPeriod(CStockInfo*, int, int) {}
    virtual void SetRightManagerEnabled(BOOL) {}
    virtual int GetDisplayKind() { return 0; }
    virtual int SetCurStock(int, PageStockRecord*) { return 0; }
};

// The pane classes of the factory.
enum class PaneClass : int {
    Trend,            // minute trend
    IndexTrend,
    IndexADL,
    MultiIndex,
    SHSZIndex,
    StarField,
    Gann,
    RightManager,
    BasicInfoTable,
    TechAnalysis,     // K-line analysis
};

// Everything a pane creator gets.
struct PaneCreateArgs {
    CQKView* view = nullptr;
    CStockInfo* stock = nullptr;
    PageStockRecord* record = nullptr;
    int param = 0;                      // class specific: period, page-kind word, pane kind
    int flag = 0;
    const std::vector<CString>* indicators = nullptr;  // tech analysis: the initial indicator list
};

// Makes a pane of a class; the chart panes register theirs. NULL when the
// class has no creator (the switch then shows nothing).
using PaneCreator = std::function<CQKDrawObj*(const PaneCreateArgs&)>;
void RegisterPaneCreator(PaneClass cls, PaneCreator creator);
CQKDrawObj* CreatePane(PaneClass cls, const PaneCreateArgs& args);

// One entry of the page's navigation history.
struct ViewCacheEntry {
    CQKBase* key = nullptr;  // the pane the entry belongs to
    PageStockRecord record;
    CStockInfo* stock = nullptr;
    BOOL ownsPane = FALSE;
};

// The menu record of TrackMenu.
struct ViewMenuRecord {
    CQKView* view = nullptr;
    int x = 0;
    int y = 0;
    CWnd* owner = nullptr;
    CMenu* menu = nullptr;
};

// Slot pairs of the pane factory (own pane, pane shared from the linked view).
enum PanePair : int {
    PANE_PAIR_KLINE = 0,
    PANE_PAIR_TREND,
    PANE_PAIR_INDEX_TREND,
    PANE_PAIR_INDEX_ADL,
    PANE_PAIR_MULTI_INDEX1,
    PANE_PAIR_MULTI_INDEX2,
    PANE_PAIR_SHSZ_INDEX,
    PANE_PAIR_COUNT
};

class CQKView : public HotKeyTarget {
public:
    CQKView();
    ~CQKView() override;
    CQKView(const CQKView&) = delete;
    CQKView& operator=(const CQKView&) = delete;

    // --- lifetime -----------------------------------------------------------
    virtual void ReleaseContent();
    virtual void ResetMembers();

    // --- coordinates, drawing and invalidation -------------------------------
    virtual void LogicalToDevicePoint(POINT*) {}
    virtual void LogicalToDeviceRect(RECT*) {}
    virtual void DeviceToLogicalRect(RECT*) {}
    virtual void DeviceToLogicalPoint(POINT*) {}
    virtual void OnAreaChanged(RECT) {}
    virtual void ReservedA() {}
    virtual void SetContextBlock(const PageStockRecord* record);
    virtual PageStockRecord* GetContextBlock() { return &m_context; }
    virtual PageStockRecord* GetCurCode();
    virtual void SetPeriod(int period);
    virtual BYTE GetPeriod() { return static_cast<BYTE>(m_context.m_nParam & 0xFF); }
    virtual int NextPeriod(int period = -1);
    virtual int PrevPeriod(int period = -1);
    virtual int OnShortcutKey(UINT, UINT, UINT) { return 0; }
    virtual void ReservedB() {}
    virtual void GetDrawRect(RECT* out);
    virtual void Refresh() { RequestData(); }
    virtual void SetScrollExtent(int, int, int) {}
    // Repaints the object's previous rectangle, grown and clipped to the
    // drawing area; the base view implements it.
    virtual BOOL InvalidateObject(CQKBase* object);
    virtual void PrepareDC(CDC*, CPrintInfo*) {}
    virtual void DrawCachedImage(CDC*) {}

    // --- objects and selection -----------------------------------------------
    virtual POSITION AddObject(CQKBase* object);
    virtual void RemoveObject(CQKBase* object);
    virtual void RemoveAllObjects();
    virtual CPtrList* GetDrawObjList() { return &m_objects; }

    // --- window and page queries ---------------------------------------------
    virtual BOOL IsEmbeddedView() { return IsSmallView(); }
    virtual BOOL IsInSplitView() { return FALSE; }
    virtual CDocument* GetDocument() { return nullptr; }
    virtual HWND GetSafeHwnd() { return nullptr; }
    virtual CWnd* GetWnd() { return nullptr; }
    virtual BOOL TrackMenu(ViewMenuRecord*) { return FALSE; }
    virtual void* GetTitleBarData() { return nullptr; }
    virtual CPtrArray* GetStockList();
    virtual int SetStockList(const PageStockRecord* record, CPtrArray* source, int index);
    virtual CStockInfo* StepStockList(const PageStockRecord* record, BOOL forward);
    virtual void DrawBackground(CDC* dc, RECT rect);
    virtual int PassToRightManager(UINT, WPARAM, LPARAM) { return 0; }
    virtual void ActivatePage(int) {}
    virtual BOOL IsActiveView() { return FALSE; }
    // The view is its frame's active view; it lies in a split page's cell.
    virtual BOOL IsActiveInFrame() { return FALSE; }
    virtual BOOL IsInSplitPage() { return FALSE; }
    // The cell operations of a page shown in a split page's cell: a new
    // cell beside the page's cell (left of it when `before`) or below it
    // (above it when `before`), or the page's cell removed. The new cell,
    // or whether the cell went; nothing outside a split page. With
    // kZoomCellCommand the page's cell is maximised or restored (NULL).
    virtual CWnd* InsertCellRight(BOOL /*before*/) { return nullptr; }
    virtual CWnd* InsertCellBelow(BOOL /*before*/) { return nullptr; }
    virtual BOOL DeleteCell() { return FALSE; }
    virtual void SetPaneOption(int value);
    virtual int UpdateCurrentPane(int value);
    virtual void BeforeChangeStock(PageStockRecord*, int, int, int) {}
    virtual int FillPageMenu(CMenu*, int) { return 0; }
    virtual int QueryPaneFlag(int) { return 0; }
    virtual BOOL IsSameKindAsLinked() { return FALSE; }
    virtual int NotifyPage(int, WPARAM, LPARAM) { return 0; }
    virtual void RelayoutPage(int) {}
    virtual int IsSelfManaged() { return 0; }
    virtual void ReservedD() {}
    virtual BOOL IsSmallView() { return HasViewStyle(2) || HasViewStyle(0x1000000); }
    virtual BOOL HasPageOption(UINT) { return FALSE; }
    virtual void ReservedE() {}
    virtual CQKBase* FindPaneFigure(int) { return nullptr; }
    virtual BOOL HasViewStyleA(UINT mask) { return HasViewStyle(mask); }
    virtual BOOL HasViewStyleB(UINT mask) { return HasViewStyle(mask); }
    virtual int VisitLinked(int) { return 0; }
    // A call passed on from page to page of one frame; the pages that take
    // part answer it.
    virtual int PassToFrameViews(int, FramePassRecord*) { return 0; }
    virtual int ExecutePageCommand(UINT, WPARAM, LPARAM) { return 0; }
    virtual BOOL SharePanes(CQKView* other);
    virtual BOOL OnPaneCreated(CQKBase*, int) { return IsViewMode(1); }
    virtual ViewCacheEntry* FindCacheEntry(std::vector<std::unique_ptr<ViewCacheEntry>>* list, CQKBase* key,
                                           const PageStockRecord* record);
    virtual ViewCacheEntry* TakeCacheEntry(std::vector<std::unique_ptr<ViewCacheEntry>>* list, CQKBase* key,
                                           ViewCacheEntry** out, int mode);
    virtual BOOL DeleteCurrentCacheEntry();
    virtual int GetPaneKind(const PageStockRecord* record);
    virtual void SetPaneKind(int kind) { m_nPaneKind = kind; }
    virtual BOOL IsPaneKind(int kind) { return GetPaneKind(nullptr) == kind; }
    virtual void SetViewMode(int mode) { m_nViewMode = mode; }
    virtual BOOL IsViewMode(int mode) { return m_nViewMode == mode; }
    virtual BOOL RestorePreviousEntry();
    virtual void OnContextChanged(PageStockRecord*) {}
    // A pane of the page went to another stock by itself (its own PgDn): the
    // page takes the stock's code and tells the views that follow it.
    virtual void NotifyStockChanged(const CStockInfo* stock);
    virtual void RecalcViewLayout() {}
    virtual int ResetPanes(int keep);
    virtual void ReleaseSubViews() {}
    virtual CStockInfo* GetCurStockInfo(int);
    virtual int SetCurStock(int value, PageStockRecord* record);
    virtual CStockInfo* GetCurStock() { return GetCurStockInfo(0); }
    virtual int AppendCurStock(CPtrArray* stocks);
    virtual CStockInfo* GetLinkedStock() { return nullptr; }
    virtual CQKDrawObj* GetRightManager() { return m_pRightManager; }
    virtual CQKDrawObj* GetCurrentPane() { return m_pCurrentPane; }
    virtual CQKDrawObj* GetTechPane(int kind);
    virtual void LayoutPanes(RECT, int) {}
    virtual void RequestData() {}
    virtual int GatherRequests(CStockInfo** stock, BYTE serial, short* count, int c, CPtrArray* extra,
                               CPtrArray* requests, CWordArray* lengths);
    virtual int GatherSubViewRequests(CPtrArray*, CWordArray*) { return 0; }
    virtual void MakeInfoPathRequest(const PageStockRecord* record, int areaId, int pageKind, CPtrArray* requests,
                                     CWordArray* lengths);
    virtual int OnPaneEvent(CQKBase*, int, LPARAM) { return 0; }
    virtual BOOL IsInSplit() { return FALSE; }
    virtual void ReservedF() {}
    virtual void SetDisplayMode(int mode) { m_nDisplayMode = mode; }
    virtual int GetDisplayMode() { return m_nDisplayMode; }
    virtual BOOL IsDisplayMode1() { return m_nDisplayMode == 1; }
    virtual BOOL IsDisplayMode2() { return m_nDisplayMode == 2; }
    virtual BOOL IsDisplayMode0() { return m_nDisplayMode == 0; }
    virtual BOOL AcceptsRecord(const PageStockRecord* record);
    virtual BOOL IsCurrentKindPane(CQKBase* pane);
    virtual BOOL IsOneOfPanes(CQKBase* a, CQKBase* b, CQKBase* pane);
    virtual CWnd* GetLinkedView() { return nullptr; }
    virtual CQKView* GetLinkedViewObj() { return nullptr; }
    virtual int ReadPageSetting(const char*, const char*, const char*, std::vector<CString>*) { return 0; }
    virtual BOOL HasViewStyle(UINT mask) { return (m_dwStyle & mask) != 0; }
    virtual void AddViewStyle(UINT mask, BOOL = FALSE) { m_dwStyle |= mask; }
    virtual void RemoveViewStyle(UINT mask, BOOL = FALSE) { m_dwStyle &= ~mask; }
    virtual BOOL CurrentPaneHasStyle(UINT mask, BOOL currentOnly);
    virtual void AddPaneStyle(UINT mask, BOOL currentOnly);
    virtual void RemovePaneStyle(UINT mask, BOOL currentOnly);
    virtual void AfterChangeStock(int) {}
    // The one way a page switches stock or page kind.
    virtual int ChangeStock(const PageStockRecord* record, int lookUp, int redraw, int c, int minute);
    virtual int InitDailyIndicators(CStockInfo* stock, int flag);
    virtual int ShowTrendPane(CStockInfo* stock);
    virtual int ShowIndexTrendPane(CStockInfo* stock);
    virtual int ShowIndexADLPane(CStockInfo* stock);
    virtual int ShowMultiIndexPane(CStockInfo* stock, int pair);
    virtual int ShowSHSZIndexPane(CStockInfo* stock);
    virtual int ShowRightManagerPane(CStockInfo* stock, CStockInfo* info);
    virtual int ShowBasicInfoTable(int a);
    virtual void SetPageKind(int kind);
    virtual int ShowPage130() { return 0; }
    virtual int ShowPage272() { return 0; }
    virtual int ShowPage97() { return 0; }
    virtual int ShowPage134() { return 0; }
    virtual int ShowPage131() { return 0; }
    virtual int OpenRelatedPageA(int) { return 0; }
    virtual int ShowPage153() { return 0; }
    virtual int OpenRelatedPageB(int) { return 0; }
    virtual int ShowPage272J() { return 0; }
    virtual int PageQueryA(int) { return 0; }
    virtual int ShowPage256() { return 0; }
    virtual CQKBase* ShowF10Page(int) { return nullptr; }
    virtual int ShowStarFieldPane(CStockInfo* stock);
    virtual int ShowGannPane(CStockInfo* stock);
    virtual void* GetPageObject() { return nullptr; }
    virtual void PaneAction0() { RunPaneAction(0, 0); }
    virtual void PaneAction1() { RunPaneAction(1, 0); }
    virtual void PaneAction2() { RunPaneAction(2, 0); }
    virtual void PaneAction3() { RunPaneAction(3, 1); }
    virtual void PaneAction4() { RunPaneAction(4, 1); }
    virtual void PaneAction5() { RunPaneAction(5, 1); }
    virtual int EditProperties(void**) { return 0; }
    virtual void Serialize(CArchive& ar);
    virtual void SerializeLayoutA(CArchive& ar);
    virtual void SetCurrentPaneName(void* a, void* b);
    virtual void SerializeLayout(CArchive& ar);
    // The attached layout object of the page, NULL when none.
    virtual CObject* GetLayoutObject() { return nullptr; }
    virtual CString GetPageTitleText() { return CString(); }
    virtual void ReservedG() {}
    virtual void ReservedH() {}
    virtual void OnDrawStart(CDC*) {}
    virtual void SetWorkRect(RECT rect);
    virtual void PrepareSwitch() {}
    virtual void ReservedI() {}
    virtual int ForwardToSubView(UINT, WPARAM, LPARAM) { return 0; }
    virtual void ShowSubWindow(int) {}
    virtual void LayoutTabStrip() {}
    virtual void ReservedJ() {}
    virtual int ApplyStyleToObjects(int value);
    virtual int PageQueryB(int) { return 0; }

    // --- non-virtual --------------------------------------------------------
    BOOL IsLastMouseMessage(UINT message) const { return m_nLastMouseMessage == message; }
    void SetLastMouseMessage(UINT message) { m_nLastMouseMessage = message; }
    void EnableRightManager(BOOL enable);
    // The view's switch (its right-panel flag), set on the linked view too;
    // a split page's units have it off.
    void SetLinkedSwitch(BOOL on);
    void FreeStockList();
    // The program context object of the view (NULL: the program's).
    CMainContext* GetContextObject() const { return m_pContext; }
    void SetContextObject(CMainContext* context) { m_pContext = context; }
    CPtrList* GetSelectionList() { return &m_selection; }
    std::vector<std::unique_ptr<ViewCacheEntry>>& GetCacheList() { return m_cache; }
    int GetCurrentPaneKind() const { return m_nPaneKind; }
    const PageStockRecord& GetLastApplied() const { return m_lastApplied; }
    void SetCurrentPane(CQKDrawObj* pane) { m_pCurrentPane = pane; }
    // The view whose panes hold the page's data: the linked one, else itself.
    CQKView* GetDataView()
    {
        CQKView* linked = GetLinkedViewObj();
        return linked != nullptr ? linked : this;
    }

    uint32_t m_nDrawingTool = 0;
    PageStockRecord m_context;
    CPtrList m_objects{10};
    CPtrList m_selection{10};
    CQKView* m_pSelf = nullptr;
    UINT m_nLastMouseMessage = 0;
    std::unique_ptr<CPtrArray> m_stockList;
    int16_t m_nStockIndex = -1;
    std::vector<uint8_t> m_dataBuffer;  // extra series data handed to panes
    std::vector<uint8_t>* m_pSharedDataBuffer = nullptr;
    CQKDrawObj* m_panes[PANE_PAIR_COUNT][2] = {};
    CQKDrawObj* m_pRightManager = nullptr;
    CQKDrawObj* m_pBasicInfo = nullptr;
    CQKDrawObj* m_pStarField = nullptr;
    CQKDrawObj* m_pGann = nullptr;
    std::vector<std::unique_ptr<ViewCacheEntry>> m_cache;
    std::vector<std::unique_ptr<ViewCacheEntry>>* m_pLinkedCache = nullptr;
    int m_nDisplayMode = 0;
    int m_nPaneKind = 0;
    int m_nViewMode = 1;
    CQKDrawObj* m_pCurrentPane = nullptr;
    PageStockRecord m_lastApplied;
    UINT m_dwStyle = 0x30;
    RECT m_workRect{};
    uint8_t m_byRightPanel = 1;
    CBitmap* m_pCachedImage = nullptr;
    RECT m_cachedImageRect{};
    CMainContext* m_pContext = nullptr;

protected:
    // The factory's common rule for one slot pair.
    int ShowPaneOfPair(int pair, PaneClass cls, CStockInfo* stock, int param);
    void RunPaneAction(int step, int arg);
    void DeletePane(CQKDrawObj*& pane);
    // Whether a slot, the current pane or a cache entry still holds the pane.
    bool IsPaneKept(CQKBase* pane) const;
    int SwitchByPageKind(PageStockRecord* record, CStockInfo* stock);
};

// The history-day window is hidden whenever a page switches stock; its
// owner installs how.
void SetHistoryDayWindowHider(std::function<void()> hide);
// The information-file request builder of the information service: for a
// record, the area id, the key text ("%s盘后资讯路径" ...), the request type
// and the file name, a new request (made with AllocRequestPacket) and its
// length, or NULL.
using InfoFileRequestBuilder = std::function<uint8_t*(const PageStockRecord* record, int areaId, const char* keyText,
                                                      uint16_t type, const char* file, short* length)>;
void SetInfoFileRequestBuilder(InfoFileRequestBuilder builder);
// The key text of a page kind's information path; empty for other kinds.
const char* InfoPathKeyOfPageKind(int pageKind);

// The pane kind of a page kind (NULL-free form of CQKView::GetPaneKind).
int PaneKindOfPageKind(int pageKind);
// The next and previous chart period of the ring 1-9.
int NextChartPeriod(int period);
int PrevChartPeriod(int period);
