#pragma once
// A list of text items laid out as a grid of cells inside the object's
// rectangle, with keyboard and mouse selection, an optional multi-selection
// mode, and a selection mark drawn as an icon or a red rectangle. Page views
// use it for menu-like choices.

#include "draw/base/QKBase.h"
#include "platform/base/Array.h"
#include "platform/base/CString.h"

class CFontItem;

// Style bits of the list.
constexpr UINT LIST_MARK_ICON = 0x100;
constexpr UINT LIST_CHEQUER = 0x200;
constexpr UINT LIST_TEXT_WIDTH_CELLS = 0x400;
constexpr UINT LIST_MULTI_SELECT = 0x800;
constexpr UINT LIST_BY_COLUMNS = 0x1000;
constexpr UINT LIST_CENTRE_X = 0x2000;
constexpr UINT LIST_CENTRE_Y = 0x4000;
constexpr UINT LIST_TALL_CELLS = 0x8000;

constexpr UINT LIST_MARK_ICON_ID = 28603;
constexpr UINT LIST_HAND_CURSOR_ID = 28550;

class CDrawList : public CQKDrawObj {
    DECLARE_DYNCREATE(CDrawList)
public:
    CDrawList();
    // Fixed column and row counts (0: computed from the items; both below 1
    // give one column), the font and colours read at paint time.
    CDrawList(const RECT* rect, int columns, int rows, CFontItem* font, const COLORREF* text,
              const COLORREF* secondText, const COLORREF* mark, const COLORREF* background, UINT style);

    HCURSOR GetHandleCursor(int handle) override;
    void Draw(CDC* dc, const RECT* clip) override;
    void SetSize(const SIZE* size, CQKView* view) override;
    // The item under the point becomes current; with buttonDown it is
    // selected. The item's index, 0 when none is hit.
    int HitTestHandle(int x, int y, CQKView* view, int buttonDown = 0, int flags = 0) override;
    void Activate(int enter, CQKView* view) override;
    BOOL OnObjectKey(UINT nChar, UINT nRepCnt, UINT nFlags, CQKView* view) override;

    BOOL GetCellRect(int column, int row, RECT* out) const;
    POINT IndexToCell(int index) const;
    int CellToIndex(int column, int row) const;
    void GetTextRect(RECT* out, int index, CDC* dc) const;
    int SetItems(const CStringArray& items, CQKView* view);
    int GetCurrentIndex() const;
    int IsMarked(int index) const;
    int SelectIndex(int index, CQKView* view);
    void ClearMarks(CQKView* view);

    int GetItemCount() const { return static_cast<int>(m_items.GetSize()); }
    int GetColumns() const;
    int GetRows() const;
    BOOL IsItemMarked(int index) const;
    int GetCellWidth() const { return m_nCellWidth; }
    int GetCellHeight() const { return m_nCellHeight; }

    CStringArray m_items;
    CDWordArray m_marked;
    int m_nColumns = 1;
    int m_nRows = 0;
    int m_nCellWidth = 0;
    int m_nCellHeight = 0;
    int m_nTextWidth = 0;
    POINT m_current{-1, -1};
    int m_nOffsetY = 0;
    int m_nOffsetX = 0;
    int m_nTextStart = 0;
    CFontItem* m_pFont = nullptr;
    const COLORREF* m_pText = nullptr;
    const COLORREF* m_pSecondText = nullptr;
    const COLORREF* m_pMark = nullptr;
    const COLORREF* m_pBackground = nullptr;
    HICON m_hMarkIcon = nullptr;

private:
    int FontHeight() const;
    int TextWidth(const CString& text, CDC* dc) const;
    void RepaintCell(POINT cell, CQKView* view);
    void ToggleMark(int index);
    void MoveCurrent(UINT key);
};
