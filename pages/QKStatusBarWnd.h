#pragma once
// The window in the main frame's status tool bar: the client title, a
// ticker of four index fields rotating through six pages, two market-breadth
// bars, an information strip, three status icons and a clock box that
// doubles as a progress bar.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/window/Window.h"
#include "pages/IndexTickerSet.h"

#include "core/StockCode.h"

// What a breadth answer carries of one index: the record's words at byte
// offsets 24, 26, 42, 44, 46 and 58.
struct BreadthRecord {
    uint16_t up = 0;
    uint16_t down = 0;
    uint16_t w42 = 0;
    uint16_t w44 = 0;
    uint16_t w46 = 0;
    uint16_t total = 0;
};

// One market's breadth, fed from the answers for a breadth index.
struct MarketSummary : BreadthRecord {
    uint16_t previousW44 = 0;
    uint16_t previousW46 = 0;
    std::array<uint16_t, 8> trend{3, 3, 3, 3, 3, 3, 3, 3};
};

// What the user-defined index dialog shows and changes.
struct IndexDialogValues {
    int seconds = 0;  // rotation interval; 0 keeps the first page
    uint8_t showThird = 0;
    uint8_t showFourth = 0;
};

class CGifAnimStatic;

class CQKStatusBarWnd : public CWnd {
public:
    explicit CQKStatusBarWnd(int mode = 1);
    ~CQKStatusBarWnd() override;

    BOOL Create(CWnd* parent, const RECT& rect, UINT id);

    void UpdateIndexTicker(const StockCode* stock, const TickerQuote* quote);
    // The stocks of every ticker entry that is not empty (all six pages, in
    // page and field order), for the market request list. An empty first
    // entry of page 0 gets the default indices first (the stocks of keys
    // 18, 27, 16 and 27).
    std::vector<StockCode> TickerRequestCodes();
    // Both breadth indices' records of one answer (NULL: repaint only).
    void UpdateMarketBreadth(const BreadthRecord* first, const BreadthRecord* second);
    void SetProgress(float progress);
    void RecalcLayout(BOOL noResize);
    // The user-defined index dialog over the ticker (the right click on it,
    // and the page frame's command): on OK the rotation starts again at the
    // first page with the new interval, the ticker file is saved and the
    // ticker's quotes are asked for. TRUE on OK.
    BOOL EditIndexSettings();

    IndexTickerSet& Ticker() { return *m_ticker; }
    const CString& ClockText() const { return m_clockText; }
    const CString& TickerText(int item) const { return m_items[static_cast<size_t>(item)].text; }
    const MarketSummary& Summary(int index) const { return m_summaries[static_cast<size_t>(index)]; }
    // Layout rectangles, for the page frame and for tests.
    const CRect& TickerRect() const { return m_rectTicker; }
    const CRect& BreadthRect() const { return m_rectBreadth; }
    const CRect& IconRect() const { return m_rectIcons; }
    const CRect& ClockRect() const { return m_rectClock; }
    int FieldBoundary(int field) const { return m_boundaries[static_cast<size_t>(field)]; }
    BOOL IsBlinking() const { return m_nBlink; }
    // The window of another part that stands in the information strip (the
    // news ticker); laid out while it is a live child of this window.
    void SetInfoWindow(CWnd* window) { m_pInfoWindow = window; }
    CWnd* InfoWindow() const { return m_pInfoWindow; }
    const CRect& InfoRect() const { return m_rectInfo; }
    // Whether the information strip shows: its window a live, visible child
    // and neither the third nor the fourth index shown.
    bool IsInfoStripShown() const;
    // The caption strip of a floating ticker, painted in the bar's face.
    static void PaintCaptionStrip(CDC* dc, const CRect& strip, int flag);

    // "Status_RedGreen", "Status_DispInfo", "Status_DispAlarm" of the
    // advance settings file.
    int m_nShowBreadth = 0;
    int m_nShowInfo = 0;
    int m_nShowAlarm = 0;
    CString m_strClientTitle;

    // How the program shows its owner-drawn popups (the main frame's, which
    // the status bar cannot reach itself); without it a plain popup.
    using MenuTracker = std::function<UINT(CWnd* owner, CMenu* menu, int x, int y, UINT flags)>;
    static void SetMenuTracker(MenuTracker tracker);
    // The information client's notice list, opened by the information icon.
    static void SetInfoIconOpener(std::function<void(CWnd* statusBar)> opener);

    static constexpr UINT_PTR kClockTimer = 1;
    static constexpr UINT_PTR kRotationTimer = 2;
    static constexpr UINT_PTR kBlinkTimer = 3;

protected:
    struct TickerItem {
        CString text;
        BYTE hasColor = 0;
        COLORREF color = 0;
    };

    void ResetTickerTexts();
    void RotateTicker();
    void FollowMarketClass();
    void StartRotation();
    void PaintTicker(CDC& dc);
    void PaintBreadth(CDC& dc, CRect area);
    // The animated "home.gif" of the settings folder, when there is one.
    void CreateHomePicture();
    // The eight trend codes of a summary as arrows, oldest first, from the point.
    void PaintTrendArrows(CDC& dc, const MarketSummary& sum, CPoint at);
    void PaintIcons(CDC& dc);
    void PaintClock(CDC& dc);

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    // The icon under the point: 0 connection, 1 alarm, 2 information, -1 none.
    int IconAt(CPoint point) const;
    // The index field under the point by the kept boundaries, -1 for none.
    int FieldAt(CPoint point) const;
    // The field's entry of the current page, or of the nearest earlier page
    // that has one; NULL when none has.
    const IndexTickerSet::Entry* ShownEntry(int field);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    // The user-defined index dialog, modal; IDOK when the values were
    // changed (the rows are written into the ticker set by the dialog).
    virtual INT_PTR RunIndexDialog(IndexDialogValues& values);
    // The program's tip box at a screen point.
    virtual void ShowIconTip(CPoint screen, const CString& caption, const CString& text);
    void ApplyIndexSettings(const IndexDialogValues& values);
    void ShowConnectMenu();
    // The menu relays, so that popups of this window are drawn in the flat look.
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    afx_msg LRESULT OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu);
    // The parent bar takes the height of the index font's text + 8; TRUE
    // when it had another.
    BOOL FitParentHeight(int height);
    afx_msg LRESULT OnCompileData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    int m_nMode;
    std::array<MarketSummary, 2> m_summaries{};
    std::unique_ptr<CGifAnimStatic> m_homePicture;
    CRect m_rectTitle, m_rectTicker, m_rectBreadth, m_rectInfo, m_rectIcons, m_rectClock;
    int m_nBreadthWidth = 125;
    float m_fProgress = -1.0f;
    CString m_clockText;
    int m_nBlink = 0;
    int m_nBlinkState = 0;
    std::unique_ptr<IndexTickerSet> m_ticker;
    std::array<TickerItem, 20> m_items{};
    bool m_bItemsMade = false;
    std::array<int, 4> m_boundaries{};
    COLORREF m_faceColor = 0;
    CWnd* m_pInfoWindow = nullptr;
    bool IsInfoWindowChild() const;
};

// The program's status bar window, NULL when there is none.
CQKStatusBarWnd* GetStatusBarWnd();
// "Compile Data": wParam 0 starts the alarm icon blinking, any other stops it.
UINT CompileDataMessage();
