#pragma once
// A report list whose header is flat and whose cells are drawn by the
// program: each cell has its own text and background colours, bold flag
// and image; rows can be greyed; odd rows are underlined with a dotted
// line; an empty list shows a prompt.

#include <string>
#include <vector>

#include "platform/controls/ListCtrl.h"
#include "platform/gdi/ImageList.h"
#include "controls/WexHeaderCtrl.h"

class COwnerDrawListCtrl : public CListCtrl {
public:
    struct CellRecord {
        int enabled = 1;  // only column 0's record counts for the row
        int bold = 0;
        int image = -1;
        COLORREF text = 0;
        COLORREF background = 0;
        int reserved = 0;
    };
    static constexpr UINT kColumnsScrolled = 0x401;

    COwnerDrawListCtrl();
    ~COwnerDrawListCtrl() override;

    int InsertItem(int index, LPCSTR text);
    int InsertItem(int index, LPCSTR text, COLORREF textColour, COLORREF background);
    BOOL SetItemText(int row, int column, LPCSTR text);
    BOOL SetItemFloat(int row, int column, double value, int decimals);
    BOOL DeleteAllItems();
    CRect GetCellRect(int row, int column) const;
    // The cell's record; null when the row has none for that column.
    CellRecord* Cell(int row, int column);
    CWexHeaderCtrl& Header() { return m_header; }

protected:
    void PreSubclassWindow() override;
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg void OnSysColorChange();
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnCustomDraw(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    using Records = std::vector<CellRecord>;
    void AttachHeader();
    void FreeRecords();
    Records* RecordsOf(int row) const;
    void DrawCell(HDC dc, int row, int column, const CRect& cell);
    void ReadColours();

    CWexHeaderCtrl m_header;
    CImageList m_images;
    int m_spacing = 2;
    std::vector<COLORREF> m_colours;
};
