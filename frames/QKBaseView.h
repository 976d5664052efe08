#pragma once
// The base of every page view: a scroll view that is also the drawing
// objects' view (CQKView). It paints its objects through one off-screen
// image, hands every answer that reaches it to its objects, selects and
// drags objects with the mouse, offers keys to the objects first and
// registers itself with its page frame when it is first shown.
// Drawing objects work in logical units: pixels on screen, a hundredth of
// an inch on paper.

#include <functional>
#include <memory>

#include "draw/base/QKView.h"
#include "platform/frame/View.h"
#include "platform/gdi/DC.h"

class CQKChildFrame;
class CQKBase;
class CPymPrintWnd;
class CPymCoolTab;
class CBitmap;

class CQKBaseView : public CScrollView, public CQKView {
    DECLARE_DYNCREATE(CQKBaseView)
public:
    CQKBaseView();
    ~CQKBaseView() override;

    // Drag modes of the mouse.
    enum DragMode { kDragNone = 0, kDragBand = 1, kDragMove = 2, kDragHandle = 3 };

    // --- the view-object interface ------------------------------------------
    HWND GetSafeHwnd() override { return m_hWnd; }
    CWnd* GetWnd() override { return this; }
    CDocument* GetDocument() override { return m_pDocument; }
    void LogicalToDevicePoint(POINT* point) override;
    void LogicalToDeviceRect(RECT* rect) override;
    void DeviceToLogicalRect(RECT* rect) override;
    void DeviceToLogicalPoint(POINT* point) override;
    // The client area in logical units.
    void GetDrawRect(RECT* out) override;
    void PrepareDC(CDC* dc, CPrintInfo* info) override { OnPrepareDC(dc, info); }
    void Serialize(CArchive& ar) override { CQKView::Serialize(ar); }
    // The "属性" sheet of a drawn object (records: PropertyRecords.h): the
    // line-style page over the pen and, given levels, the level page;
    // accepted, the target takes them and the object is repainted.
    // IDOK or IDCANCEL; PROPERTY_SHEET_NONE without a pen.
    int EditProperties(void** records) override;
    // A plain base view asks for nothing; page views gather their panes'.
    int GatherRequests(CStockInfo**, BYTE, short* count, int, CPtrArray*, CPtrArray*, CWordArray*) override
    {
        if (count)
            *count = 0;
        return 0;
    }

    // --- hooks of the page views ----------------------------------------------
    virtual void DrawUnderlay(CDC*) {}
    virtual void DrawOverlay(CDC*, RECT) {}
    virtual void DrawTopLayer(CDC*, RECT) {}
    // Offers a key to the selected objects, then to every visible object;
    // TRUE when one took it.
    virtual BOOL DispatchKeyToObjects(UINT flags, UINT key, UINT repeat, UINT keyFlags);
    // "PYM Comm Data": lParam is the data event; its packet goes to every
    // object of the view in list order.
    virtual LRESULT OnCommData(WPARAM wParam, LPARAM lParam);
    // The page's notification: data or formulas changed ("Compile Update
    // Data" with its code and record, or 0, 0 for a plain refresh); a plain
    // view redraws itself.
    virtual int NotifyView(WPARAM code, LPARAM param);
    BOOL IsActiveInFrame() override;
    // The page frame the view belongs to, NULL outside one.
    CQKChildFrame* GetPageFrame() const;
    // A key no page handling took: offered to the objects (0 when one took
    // it); otherwise the active frame's page view takes the focus and the
    // key goes to the frame's key handling (1).
    virtual int HandleKeyDown(UINT key, UINT repeat, UINT flags);
    // The last screen paint's image copied back at its place: cursors and
    // tips are erased without drawing the objects again.
    void DrawCachedImage(CDC* dc) override;
    // The menu of the right button (26037 on the main menu page), tracked at
    // a client point and owned by the active page frame.
    BOOL TrackMenu(ViewMenuRecord* record) override;

    // --- class-library operations ---------------------------------------------
    BOOL IsSelected(const CObject* item) const override;
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void OnUpdate(CView*, LPARAM, CObject*) override {}
    void OnDraw(CDC* pDC) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // --- printing --------------------------------------------------------------
    // One page; the printer chosen as the class library does.
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
    // Measures the printer font and lays out the page's bands.
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    // The header, the page's picture under it and the footer.
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(CDC*, CPrintInfo*) override {}
    // "PYM PRINT ONPRINT" of the print preview.
    virtual LRESULT PrintPage(CDC* pDC, CPrintInfo* pInfo);
    // The preview in a frame of its own over the active page frame (shown
    // again while it is open); "命令失败。" when it cannot be opened.
    virtual void OnFilePrintPreview();
    BOOL DoPrintPreview();
    CPymPrintWnd* GetPreviewFrame() const { return m_pPreviewFrame; }
    virtual void PrintHeader(CDC* pDC, CPrintInfo* pInfo);
    virtual void PrintFooter(CDC* pDC, CPrintInfo* pInfo);
    // The program-wide offset from the top of the paper.
    virtual int GetPrintTopMargin();
    // The first non-empty window text of the view's ancestors.
    virtual CString GetPageTitle();
    virtual CString GetDefaultPrintTitle();
    // The screen-to-paper scale of the page's picture for a screen width:
    // 2.4 at 800 pixels, 1.8 at 640, else 3.0.
    static double PrintScale(int screenWidth);

    // The printer font's measures and the page's bands, in device units.
    struct PrintMetrics {
        int charWidth = 0;
        int lineHeight = 0;
        int footerTop = 0;
        int pageWidth = 0;
        int pageHeight = 0;
        int deviceWidth = 0;
        int deviceHeight = 0;
    };
    const PrintMetrics& GetPrintMetrics() const { return m_print; }

    // --- pictures ---------------------------------------------------------------
    // The view's objects drawn into a bitmap of the client area and written
    // as a .bmp file; FALSE when nothing could be written.
    virtual BOOL SaveBitmapFile(const CString& fileName, int a, int b);
    virtual BOOL SaveImageAs(const CString& fileName, int a, int b) { return SaveBitmapFile(fileName, a, b); }
    // The drawing area (a little more) drawn into a new bitmap, which the
    // given object takes, and copied onto the window.
    virtual int RenderToBitmap(CBitmap* out);

    // The object under a device point: the last visible one whose rectangle
    // takes the point; NULL when none.
    CQKBase* HitObject(CPoint devicePoint);

    // --- drawing tools ---------------------------------------------------------
    // Commands 30291-30321: a line tool (30291-30310, refused in pan mode
    // with "在平移状态下不能画线!"), the pane's line-study actions (30311-
    // 30315), storing and reloading the main chart's studies (30316, 30317).
    void OnDrawingToolCommand(UINT id);
    // The cursor of the current drawing tool; TRUE when the mouse move ends
    // there.
    virtual BOOL SetToolCursor(UINT flags, int x, int y);
    // Stores (TRUE) or reloads (FALSE) the studies of a chart figure for a
    // stock; the charts install it.
    using UserLineSaver = std::function<void(CQKBase* figure, const StockCode* stock, BOOL store)>;
    static void SetUserLineSaver(UserLineSaver saver);

    // Shows a block or stock record in the page of a template (0: the
    // quote board); a plain view switches to it itself. 1 when shown.
    virtual int ShowContextInPage(const PageStockRecord* block, int templateId, BOOL redraw);

    // Shows the stock as a day K-line page in this view; page views do it.
    virtual void ShowKLine(const CStockInfo*) {}

    // The view's tab strip reduced to one tab, selected, the strip shown or
    // hidden (the level-2 panel's); page views with a strip do it.
    virtual void ShowOnlyTab(UINT, const CString&, BOOL) {}

    // --- bars --------------------------------------------------------------------
    // An optional title bar across the top and the page's tab strip.
    virtual CWnd* GetTitleBar() { return m_pTitleBar; }
    void SetTitleBar(CWnd* bar, BOOL shown);
    // The second bar page views put beside the tab strip; none here.
    virtual CWnd* GetTabWindow() { return nullptr; }
    virtual CPymCoolTab* GetTabCtrl() { return m_pTabStrip; }
    void SetTabCtrl(CPymCoolTab* strip) { m_pTabStrip = strip; }
    // The client rectangle less the bars.
    virtual void ExcludeBars(RECT* rect);
    // Places the bars: the title bar at the top, the tab window under it
    // (view style 32) or at the bottom; *y is where the content starts.
    virtual void LayoutBars(int* y, RECT* client);
    void LayoutTabStrip() override;
    BOOL IsViewActive() const { return m_bActive; }
    void SetViewActive(BOOL active) { m_bActive = active; }
    int GetDragMode() const { return m_nDragMode; }
    int GetHandleCode() const { return m_nHandle; }
    // The rubber band's corners while one is drawn (device units).
    CRect GetBand() const { return CRect(m_bandStart, m_bandEnd); }
    // The value of the handle code while the current pane pans.
    static constexpr int kPanHandle = -32000;

protected:
    // Paints the background, the hooks and the objects on a prepared DC.
    void DrawAll(CDC* dc, const RECT& drawRect);
    void DrawObjects(CDC* dc);
    void SelectOnly(CQKBase* object, BOOL add);
    // The current pane pans (style 0x8000).
    BOOL IsPanning();
    // The rubber band's outline, drawn to show and drawn again to erase.
    void DrawBand(const CRect& band);
    void EraseBand(const CRect& band);
    // The only selected object, NULL when none or several.
    CQKDrawObj* SingleSelection();
    // Paints the background, the hooks and the objects of the area into a
    // new bitmap compatible with the window's DC; NULL when none could be made.
    std::unique_ptr<CBitmap> PaintToBitmap(const CRect& area);

    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnCommDataMessage(WPARAM wParam, LPARAM lParam) { return OnCommData(wParam, lParam); }
    afx_msg LRESULT OnPrintPageMessage(WPARAM wParam, LPARAM lParam)
    {
        return PrintPage(reinterpret_cast<CDC*>(wParam), reinterpret_cast<CPrintInfo*>(lParam));
    }
    // The page's picture on the printer DC, in the area (device units):
    // drawn at the scale of the screen into an image half the area's size,
    // inverted so the dark screen background prints white, and stretched
    // to the area.
    void PrintPicture(CDC* printer, const CRect& area);
    DECLARE_MESSAGE_MAP()

    BOOL m_bActive = FALSE;
    CString m_strCaption;
    int m_nDragMode = kDragNone;
    int m_nHandle = 0;
    UINT m_nPressFlags = 0;
    CPoint m_bandStart;
    CPoint m_bandEnd;
    CPoint m_lastLogical;
    CPoint m_lastMove{-1, -1};
    BOOL m_bToolCursor = TRUE;
    PrintMetrics m_print;
    CPymPrintWnd* m_pPreviewFrame = nullptr;
    CWnd* m_pTitleBar = nullptr;
    BOOL m_bTitleBarShown = FALSE;
    CPymCoolTab* m_pTabStrip = nullptr;
    // The last screen paint's image (m_pCachedImage of the objects' view).
    std::unique_ptr<CBitmap> m_cachedImage;
};
