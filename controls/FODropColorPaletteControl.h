#pragma once
// The windowless colour palette of the drop palette: 48 fixed colours in six
// rows of eight, a "更多颜色..." button and, optionally, a "设置线条风格..."
// button. It paints, follows the mouse and the keyboard, and posts what the
// user chose to the window that hosts it; it never changes a colour itself.

#include <array>
#include <memory>

#include "platform/base/CString.h"
#include "platform/base/Object.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/Wnd.h"

class CDC;

// Notifications, posted first to the host and then to the owner.
constexpr UINT WM_FO_COLORCHOSEN = 0x04DC;    // wParam the colour chosen
constexpr UINT WM_FO_PALETTECANCEL = 0x04DD;  // wParam the current colour
constexpr UINT WM_FO_MORECOLORS = 0x04DE;     // "更多颜色..." pressed
constexpr UINT WM_FO_LINESTYLE = 0x04E0;      // "设置线条风格..." pressed

// The system colours the palettes paint with, shared by all of them and
// refreshed when the system colours change.
struct FOSystemColors {
    COLORREF buttonFace = 0;
    COLORREF buttonShadow = 0;
    COLORREF buttonHighlight = 0;
    COLORREF buttonText = 0;
    void Refresh();
    static FOSystemColors& Get();
};

class CFOColorCellObj : public CObject {
    DECLARE_DYNCREATE(CFOColorCellObj)
public:
    CFOColorCellObj() = default;

    virtual BOOL HitTest(int x, int y) const;
    virtual void PrepareDC(CDC* dc);
    virtual void Draw(CDC* dc);
    virtual void DrawSelection(CDC* dc);
    virtual void RestoreDC(CDC* dc);

    void SetColor(COLORREF color);
    COLORREF GetColor() const { return m_color; }
    void SetRect(const CRect& rect) { m_rect = rect; }
    CRect GetBoundsRect() const { return m_rect; }

private:
    CRect m_rect;
    COLORREF m_color = RGB(255, 255, 255);
    std::unique_ptr<CBrush> m_brush;  // made on first paint
    int m_inset = 1;
    int m_savedDC = 0;
};

class CFODropColorPaletteControl : public CObject {
    DECLARE_DYNCREATE(CFODropColorPaletteControl)
public:
    static constexpr int kRows = 6;
    static constexpr int kColumns = 8;
    static constexpr int kCells = kRows * kColumns;

    CFODropColorPaletteControl();
    ~CFODropColorPaletteControl() override;

    virtual BOOL Create(CWnd* host, COLORREF color, const CRect& rect, BOOL popup);
    virtual void RecalcLayout();
    virtual void LayoutCells(int left, int top, int right, int bottom);
    virtual void LoadPaletteColors();
    virtual void Draw(CDC* dc);
    virtual void OnSizeChanged();
    virtual void TrackCell(int x, int y);
    virtual void ChooseColor(COLORREF color, LPARAM lParam);
    virtual void CancelPalette(COLORREF color, LPARAM lParam);
    virtual void DrawBorder(CDC* dc, const CRect& rect, int style);
    virtual void DrawButtonRow(CDC* dc, BOOL showSwatch);
    virtual void DrawHotFrame(CDC* dc, int left, int top, int right, int bottom);

    void ShowLineStyleRow(BOOL show, BOOL redraw);
    void OnMouseTrack(UINT flags, int x, int y);
    void OnButtonUp(UINT flags, int x, int y);
    void OnKeyDown(UINT key);
    void MoveHighlight(COLORREF color);

    void SetControlRect(const CRect& rect) { m_controlRect = rect; }
    COLORREF GetCurrentColor() const { return m_currentColor; }
    const CFOColorCellObj& Cell(int index) const { return m_cells[static_cast<size_t>(index)]; }
    CRect ButtonRowRect() const { return m_fullButtonRect; }
    bool IsLineStyleShown() const { return m_showLineStyle != 0; }
    // The table colour of a cell (row by row).
    static COLORREF TableColor(int index);

private:
    // The last cell of the colour, -1 when none (what painting selects).
    int SelectedCell() const;
    // The first cell of the colour, -1 when none (where the keyboard starts).
    int FirstCellOf(COLORREF color) const;
    int LineStyleSplit() const { return m_fullButtonRect.left + (m_fullButtonRect.right - m_fullButtonRect.left) / 2; }
    void InvalidateInflated(const CRect& rect);
    void HideHostInPopup();
    void Post(UINT message, WPARAM wParam, LPARAM lParam);

    std::array<CFOColorCellObj, kCells> m_cells;
    CRect m_gridRect;
    CRect m_controlRect;
    CRect m_buttonRect;
    CRect m_fullButtonRect;
    CRect m_separatorRect;
    COLORREF m_currentColor = RGB(0, 0, 0);
    CWnd* m_host = nullptr;
    BOOL m_popup = FALSE;
    BOOL m_morePressed = FALSE;
    BOOL m_lineStylePressed = FALSE;
    CString m_moreCaption = "更多颜色...";
    BOOL m_showButtonRow = TRUE;
    int m_margin = 2;
    int m_borderStyle = 2;
    CFont m_font;
    BOOL m_showLineStyle = TRUE;
};
