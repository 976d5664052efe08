#pragma once
// CSuperTitle: the title strip over a chart page. The plain form paints the
// page's title centred; the auto-hide form (flag 0x10, while the program's
// auto-hide option is on) is a 22-pixel bar over a chart cell that shows
// when the pointer touches the cell's top edge in the active page and hides
// when the pointer leaves it, with the menu buttons "菜单", "图表" and "窗口"
// and, at its right end, a glyph that maximises or restores the cell and one
// that closes the strip.

#include <map>
#include <memory>
#include <vector>

#include "platform/controls/Button.h"
#include "platform/frame/ToolBar.h"
#include "controls/PymBaseDialog.h"

class CStockInfo;

constexpr UINT IDD_SUPER_TITLE_AUTOHIDE = 30855;
constexpr WORD SUPER_TITLE_AUTOHIDE = 0x10;
constexpr WORD SUPER_TITLE_NO_ANCHOR = 0x01;
constexpr WORD SUPER_TITLE_SPAN_ANCHOR = 0x02;
constexpr WORD SUPER_TITLE_CELL_CURRENT = 0x1000;
constexpr WORD SUPER_TITLE_CELL_NOT_CURRENT = 0x2000;
constexpr uint32_t OPTION_AUTOHIDE_CHART_TITLES = 0x40000000;
constexpr int SUPER_TITLE_HEIGHT = 22;
constexpr UINT ID_CELL_MAXIMIZE = 30197;
constexpr UINT IDC_SUPER_TITLE_TOOLBAR = 1032;

class CSuperTitle : public CPymBaseDialog {
    DECLARE_DYNAMIC(CSuperTitle)
public:
    // Makes the strip's window for the owner view. The auto-hide form with
    // the option on is made from its own template, kept hidden and found by
    // its owner; otherwise from the given template, shown at once unless
    // flag 0x10 is set.
    CSuperTitle(CWnd* owner, UINT templateId, WORD flags);
    ~CSuperTitle() override;

    bool IsAutoHide() const { return m_autoHide; }
    WORD Flags() const { return m_flags; }
    const CString& Title() const { return m_title; }
    // "name[code]-text" with a stock (the code without trailing blanks), else the text.
    void SetTitle(const char* text, const CStockInfo* stock);
    void GetTitleRect(CRect* rect, CSize* size) const;
    // Over the anchor (a cell's rectangle in the parent's coordinates):
    // the right part of its top edge, the buttons placed inside.
    void PlaceStrip(const CRect* anchor, BOOL show);
    // Fills the band (a cell's top or bottom, in the parent's coordinates)
    // and shows, the buttons placed inside: the strip of a cell whose chart
    // titles stay.
    void DockStrip(const CRect& band);
    CButton* Button(UINT id);
    // The cell's tool bar (auto-hide form): the resource loaded into it, or
    // -1 to hide it. The last strip shown elsewhere hides, this one becomes
    // the last.
    void LoadStripToolBar(int resourceId);
    int StripToolBarId() const { return m_toolBarId; }
    CToolBar* StripToolBar() { return m_toolBar.m_hWnd ? &m_toolBar : nullptr; }

    // Controls whose window text shows as a tip (plain form).
    const std::vector<UINT>& TipIds() const { return m_tipIds; }
    // The menu the command shows at the point (screen) for the active page
    // frame; the other commands go to that frame. TRUE when handled.
    BOOL RunStripCommand(UINT id, CPoint at);

    // The strip registered for an owner view, NULL when none.
    static CSuperTitle* FromOwner(CWnd* owner);
    // What the thread's mouse hook does with the pointer over a window:
    // the top 4 pixels of an owner's cell in the active page show its strip;
    // anywhere else out of the strip hides a shown one.
    static void OnPointer(HWND under, POINT screen);

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnDestroy();
    afx_msg void OnMenuButton(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    void ToggleCell(bool hide);
    bool IsOwnersPageActive() const;
    int ToolBarWidth();
    // The menu buttons at the right end, the tool bar left of them.
    void PlaceChildren();

    CWnd* m_owner;
    WORD m_flags;
    bool m_autoHide = false;
    CString m_title;
    std::map<UINT, std::unique_ptr<CButton>> m_buttons;
    std::vector<UINT> m_tipIds;
    CToolBar m_toolBar;
    int m_toolBarId = -1;
};

// Split cells get their auto-hide strip from here, and a unit shown after
// a tab switch its tool bar: a chart's or a board's, none for other units.
void InstallCellTitleStrips();
constexpr UINT IDR_CELL_CHART_TOOLBAR = 30855;
constexpr UINT IDR_CELL_BOARD_TOOLBAR = 30856;

// Brings the menu's enabled and checked states up to date against the
// frame: with all 0 only its last item, with all 1 every item with a
// command id and every submenu. Items without a handler are disabled.
void UpdateMenuCmdUI(CMenu* menu, CWnd* target, BOOL all);
