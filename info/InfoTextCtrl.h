#pragma once
// CInfoTextCtrl: the read-only rich-text window of an information view. It
// shows plain-text information and company texts, takes the answers to its
// view's requests and hands them back to the view (its owner), scrolls by
// lines or pages on a timer, and keeps the printed page's margins in the
// program profile.

#include <cstdint>
#include <functional>

#include "platform/controls/Menu.h"
#include "platform/frame/RichEditView.h"

struct CommEvent;
struct StockCode;

// 备忘录... of the text's menu: the memo browser for the page the text lies
// in, given the selected text (empty for none). Installed by the tools.
using InfoTextMemoCommand = std::function<void(CWnd* textWindow, const CString& selection)>;
void SetInfoTextMemoCommand(InfoTextMemoCommand command);

// What the text window calls back on the view it lives in.
class IInfoTextOwner {
public:
    virtual ~IInfoTextOwner() = default;
    // A list answer for the item tabs.
    virtual void OnItemListAnswer(int viewKind, const CommEvent* answer) = 0;
    // A content text (mode -1: as the text itself says).
    virtual void ShowContent(CString& text, int mode, const char* title) = 0;
    // The key the owner puts into its requests.
    virtual uint32_t GetOwnerKey() const = 0;
    // Whether the owner is the company-data page (template 28491), whose
    // colours the profile may override.
    virtual bool UsesCompanyPageColors() const = 0;
    // A function key of the chart pages (F1-F6, F12), run as the page runs it.
    virtual void RunPageKey(UINT) {}
    // The page's tab strip takes the stock it names under its first item.
    virtual void SetTabStripStock(const StockCode&) {}
    // A command of the window menus the owner added to the text's menu;
    // true when the owner ran it.
    virtual bool RunWindowMenuCommand(UINT) { return false; }
    // The page's tab strip gives its item of data 4096 this text.
    virtual void SetTabStripItemText(const CString&) {}
    // The page's window menus added to the text's context menu (their
    // commands go on to the page frame).
    virtual void AddWindowMenus(CMenu*) {}
};

// Commands of the text window.
inline constexpr UINT ID_INFO_STOP_SCROLL = 32793;
inline constexpr UINT ID_INFO_SCROLL_LINE_UP = 32794;
inline constexpr UINT ID_INFO_SCROLL_LINE_DOWN = 32795;
inline constexpr UINT ID_INFO_SCROLL_PAGE_UP = 32798;
inline constexpr UINT ID_INFO_SCROLL_PAGE_DOWN = 32799;
inline constexpr UINT ID_INFO_APPLY_FORMAT = 32791;
inline constexpr UINT ID_INFO_APPLY_BACKGROUND = 32792;
inline constexpr UINT ID_INFO_BACK = 30219;
// Message 11027: wParam 11027 clears, 11028 passes two ints, others set the tab text.
inline constexpr UINT WM_INFO_TEXT_CONTROL = 11027;
inline constexpr WPARAM kInfoTextClear = 11027;
inline constexpr WPARAM kInfoTextTabInts = 11028;
// Control id of the text window in its view.
inline constexpr UINT kInfoTextCtrlId = 256;

class CInfoTextCtrl : public CRichEditView {
    DECLARE_DYNCREATE(CInfoTextCtrl)
public:
    CInfoTextCtrl();
    ~CInfoTextCtrl() override;

    void SetText(const char* text);
    CString GetText() const;
    void ApplyColors();
    // Lines per tick (negative: up); 0 stops.
    void StartAutoScroll(int step);
    int GetScrollStep() const { return m_nScrollStep; }
    // With top: the first line shows; else the last line shows.
    bool IsScrolledToEnd(bool top);
    const CString& GetTabText() const { return m_strTabText; }
    CRect GetPageMargins() const { return m_rectPageMargin; }

    // The colour of a "F10前景颜色"-style profile value ("r,g,b", missing parts 0).
    static bool ParseColorText(const CString& text, COLORREF& color);
    // The timer interval of a step: 1 s for single lines, else the page-turn option's seconds.
    static UINT ScrollInterval(int step);
    // The text's colours: the profile's for the company page, else the public data's.
    COLORREF TextColor() const;
    COLORREF BackgroundColor() const;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    HMENU GetContextMenu(WORD seltype, void* lpoleobj, CHARRANGE* lpchrg) override;
    // Printing as the base view does; the preview also shows the page margins.
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
    // Menu 7003's popup with the states of the moment (copy needs a
    // selection, scrolling up needs a hidden top, down a hidden end).
    bool BuildContextMenu(CMenu& menu);

protected:
    IInfoTextOwner* Owner() const;
    int LinesPerPage();
    void RunBack();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg LRESULT OnCommData(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTextControl(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIgnored(WPARAM, LPARAM) { return 0; }
    DECLARE_MESSAGE_MAP()

    CRect m_rectPageMargin;
    CString m_strTabText;
    int m_nScrollStep = 0;
};
