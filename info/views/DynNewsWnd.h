#pragma once
// DynNewsWnd: the program's scrolling news and quote ticker. A thin strip
// that moves news lines of "dynnews.ini", quote lines of one block's stocks
// and the newest real-time announcements without pause, docked in the
// status bar or floating as an always-on-top tool window. A click opens
// what a line stands for; the context menu switches the content and the
// mode and opens the settings sheet. The settings, the font, the column
// list and the item images are shared by every ticker window.

#include <functional>
#include <memory>
#include <vector>

#include "info/views/DynNewsItem.h"
#include "info/views/DynNewsSettings.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/Window.h"

class CDC;
class CPymButton;

// Paints the caption strip of a floating multi-line ticker (device
// context, strip rectangle, flag 1).
using DynNewsCaptionPainter = std::function<void(CDC* dc, const CRect& strip, int flag)>;

class DynNewsWnd : public CWnd {
public:
    // Context-menu commands.
    enum : UINT {
        kCmdNews = 1,
        kCmdQuotes = 2,
        kCmdMultiLine = 4,
        kCmdFloating = 5,
        kCmdActivateMain = 6,
        kCmdHideMain = 7,
        kCmdExitMain = 8,
        kCmdSettings = 20,
        kCmdAnnouncements = 30,
        kCmdFirstAnnouncement = 1080,
        kCmdFirstColumn = 10000,
        kCmdLastColumn = 10100,
    };
    static constexpr UINT kButtonId = 4097;
    static constexpr UINT_PTR kScrollTimer = 1;

    DynNewsWnd();
    ~DynNewsWnd() override;

    // Rebuilds the lines from the switched-on content.
    void BuildItems();
    // Renders every line into the strip; keeps the line given (or none) in view.
    void LayoutTickerItems(int keep);
    // The host's refresh: the lines again, laid out.
    void Refresh(WPARAM, LPARAM);
    // Runs a context-menu command.
    void RunCommand(UINT command);
    void ShowContextMenu();

    const DynNewsItems& Items() const { return m_items; }
    const PendingAnnouncements& Pending() const { return m_pending; }
    int Offset() const { return m_offset; }
    int Total() const { return m_total; }
    const CRect& StripClient() const { return m_client; }
    bool IsTimerRunning() const { return m_timer != 0; }
    // Kills the scrolling timer and, with the flag, starts it with the
    // current period (none at period 0).
    void RestartTimer(bool restart);
    int LineHeight();

    // The settings shared by every ticker, loaded on first use.
    static DynNewsSettings& Settings();
    static std::vector<int>& Columns();
    // Saves the shared settings (column list first); 0 when that failed.
    static BOOL Save();
    // The shared font, made again from the settings' LOGFONT; FALSE when it
    // could not be made (the tickers then draw with the default font).
    static BOOL RecreateFont();
    static const std::vector<DynNewsWnd*>& Windows();

protected:
    // The strip's length up to and with the item `keep` (0 for none): each
    // item's length and the gap after it, and 20 more after the last.
    int OffsetAfter(int keep) const;
    // Whether the strip drawn last still serves the client as it stands.
    bool StripServesClient() const;
    friend DynNewsWnd* CreateDynNewsWnd(CWnd*, CWnd*, DynNewsCaptionPainter);
    friend void DestroyDynNewsWnds(DynNewsWnd*);

    BOOL CreateTickerWindow(CWnd* dockedParent);
    TickerView View() const;
    bool IsFloating() const;
    bool InCaption(CPoint point) const;
    void DrawItem(CDC& dc, const DynNewsItem& item);
    void MeasureItem(CDC& dc, DynNewsItem& item, const CRect& base);
    void OpenItem(int index);
    void OpenAnnouncement(const InfoRecord& record);
    void ToggleFloating();
    void FitFloatingSize(bool exactHeight);
    void NotifyHost(WPARAM code, LPARAM data);
    void StartTimer();
    void StopTimer();
    void TakeQuotes(const uint8_t* packet, int length);
    int ItemKeptInView();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnSizing(UINT nSide, LPRECT rect);
    afx_msg void OnWindowPosChanged(WINDOWPOS* pos);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg LRESULT OnCommData(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCompileData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CRect m_client;
    DynNewsItems m_items;
    PendingAnnouncements m_pending;
    int m_offset = 0;
    int m_total = 0;
    int16_t m_verticalOffset = 0;
    CBitmap m_strip;
    CSize m_stripSize;
    // The client, settings and columns the strip was last laid out and drawn for.
    CRect m_laidOut;
    DynNewsSettings m_laidOutSettings{};
    std::vector<int> m_laidOutColumns;
    CString m_requestBlock;
    CPtrArray m_requestStocks;
    UINT_PTR m_timer = 0;
    std::unique_ptr<CPymButton> m_button;
    // A press in progress.
    bool m_pressed = false;
    bool m_timerRanAtPress = false;
    DWORD m_pressTime = 0;
    int m_anchor = 0;
    CPoint m_pressPoint;
};

// Creates a ticker: docked as a visible child of the parent, or floating
// when the settings say so; the first call keeps the parent as the docked
// parent and the painter. NULL when the window cannot be made.
DynNewsWnd* CreateDynNewsWnd(CWnd* parent, CWnd* mainWindow, DynNewsCaptionPainter painter);
// With a window: destroys it and takes it out of the list. With none: saves
// the settings and destroys every ticker.
void DestroyDynNewsWnds(DynNewsWnd* window);
// Kills every ticker's timer and, with the flag, starts it again with the
// current period.
void RestartTickerTimers(bool restart);
