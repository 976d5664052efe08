/*
 * Keeps a heap vector of cell records in each row's item data and paints the cells from it through
 * custom draw. InsertItem makes the vector with one record per header column at that moment, Cell
 * hands out a record for changing, and DrawCell reads it. The header should be attached and have
 * its columns before rows go in, or a row gets a single record. The item data is taken for a
 * vector pointer throughout, so nothing else may be stored there; DeleteAllItems and OnDestroy
 * release it through FreeRecords.
 */
#include "controls/OwnerDrawListCtrl.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/gdi/DC.h"
#include "platform/gdi/WinUserDraw.h"
#include "controls/XPDraw.h"

BEGIN_MESSAGE_MAP(COwnerDrawListCtrl, CListCtrl)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_SYSCOLORCHANGE()
    ON_WM_HSCROLL()
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

namespace {

// These are positions in the list ReadColours builds: 10 is COLOR_WINDOWTEXT, 9 COLOR_WINDOW and 6
// COLOR_GRAYTEXT. Reordering that list changes what they pick.
constexpr int kWindowText = 10;
constexpr int kWindow = 9;
constexpr int kGreyText = 6;
// A COLORREF holds blue in its high byte, so this is blue 255 with red 10.
constexpr COLORREF kRowLine = 0xFF000A;

}  // namespace

COwnerDrawListCtrl::COwnerDrawListCtrl() { ReadColours(); }

COwnerDrawListCtrl::~COwnerDrawListCtrl() = default;

void COwnerDrawListCtrl::ReadColours()
{
    m_colours.clear();
    for (int index : {COLOR_BTNFACE, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_BTNFACE, COLOR_BTNSHADOW, COLOR_BTNTEXT,
                      COLOR_GRAYTEXT, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT, COLOR_WINDOW, COLOR_WINDOWTEXT})
        m_colours.push_back(::GetSysColor(index));
}

// Rows keep the colours copied into their records at insertion; greyed text, the empty prompt and
// new rows follow the new scheme.
void COwnerDrawListCtrl::OnSysColorChange()
{
    CListCtrl::OnSysColorChange();
    ReadColours();
}

// Tried from PreSubclassWindow and again from OnCreate, because a list still being created may
// have no header at the first try. Once attached, later calls return at once.
void COwnerDrawListCtrl::AttachHeader()
{
    if (m_header.m_hWnd)
        return;
    if (CHeaderCtrl* header = GetHeaderCtrl(); header && header->m_hWnd)
        m_header.SubclassWindow(header->m_hWnd);
}

void COwnerDrawListCtrl::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    AttachHeader();
}

int COwnerDrawListCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CListCtrl::OnCreate(lpCreateStruct) == -1)
        return -1;
    AttachHeader();
    return 0;
}

COwnerDrawListCtrl::Records* COwnerDrawListCtrl::RecordsOf(int row) const
{
    return reinterpret_cast<Records*>(GetItemData(row));
}

// The size check also covers columns added after the row was inserted, which have no record. The
// pointer is valid only until the row's vector is freed.
COwnerDrawListCtrl::CellRecord* COwnerDrawListCtrl::Cell(int row, int column)
{
    Records* records = RecordsOf(row);
    if (!records || column < 0 || column >= static_cast<int>(records->size()))
        return nullptr;
    return &(*records)[static_cast<size_t>(column)];
}

int COwnerDrawListCtrl::InsertItem(int index, LPCSTR text)
{
    return InsertItem(index, text, m_colours[kWindowText], m_colours[kWindow]);
}

// The two colours given apply to column 0 only; the other cells start in the window colours. With
// four header columns the row gets four records, and with none it still gets one, so front() is
// valid.
int COwnerDrawListCtrl::InsertItem(int index, LPCSTR text, COLORREF textColour, COLORREF background)
{
    const int row = CListCtrl::InsertItem(index, text);
    if (row < 0)
        return -1;
    const int columns = m_header.m_hWnd ? m_header.GetItemCount() : 0;
    auto records = std::make_unique<Records>(static_cast<size_t>(std::max(columns, 1)),
                                             CellRecord{1, 0, -1, m_colours[kWindowText], m_colours[kWindow], 0});
    records->front().text = textColour;
    records->front().background = background;
    // From here the item data owns the vector, until FreeRecords takes it back.
    SetItemData(row, reinterpret_cast<DWORD_PTR>(records.release()));
    return row;
}

BOOL COwnerDrawListCtrl::SetItemText(int row, int column, LPCSTR text)
{
    if (!CListCtrl::SetItemText(row, column, text))
        return FALSE;
    // Only this cell is invalidated, but UpdateWindow paints at once, so filling many cells costs
    // a paint for each.
    const CRect cell = GetCellRect(row, column);
    InvalidateRect(&cell, TRUE);
    UpdateWindow();
    return TRUE;
}

// The format is built first: 2 decimals give "%.2f", so 3.14159 shows as 3.14, while 0 gives "%.f"
// and shows 3.
BOOL COwnerDrawListCtrl::SetItemFloat(int row, int column, double value, int decimals)
{
    char format[16];
    if (decimals)
        std::snprintf(format, sizeof format, "%%.%df", decimals);
    else
        std::snprintf(format, sizeof format, "%%.f");
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return SetItemText(row, column, text);
}

void COwnerDrawListCtrl::FreeRecords()
{
    if (!m_hWnd)
        return;
    for (int row = 0, n = GetItemCount(); row < n; ++row) {
        std::unique_ptr<Records> records(RecordsOf(row));
        // A zeroed slot keeps a later paint or a second FreeRecords from following the freed
        // pointer.
        SetItemData(row, 0);
    }
}

BOOL COwnerDrawListCtrl::DeleteAllItems()
{
    FreeRecords();
    return CListCtrl::DeleteAllItems();
}

void COwnerDrawListCtrl::OnDestroy()
{
    // Runs before the base handler, while the rows and their item data can still be read.
    FreeRecords();
    CListCtrl::OnDestroy();
}

CRect COwnerDrawListCtrl::GetCellRect(int row, int column) const
{
    CRect cell;
    GetSubItemRect(row, column, LVIR_BOUNDS, cell);
    // The bounds of subitem 0 span the whole row, so column 0 is cut off where column 1 begins.
    if (column == 0 && m_header.m_hWnd && m_header.GetItemCount() >= 2) {
        CRect next;
        GetSubItemRect(row, 1, LVIR_BOUNDS, next);
        cell.right = next.left;
    }
    return cell;
}

void COwnerDrawListCtrl::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    // The base scrolls first, so an owner asking for GetCellRect in its handler gets the new
    // positions.
    CListCtrl::OnHScroll(nSBCode, nPos, pScrollBar);
    NMHDR header{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), kColumnsScrolled};
    CWnd* owner = GetOwner();
    if (!owner)
        owner = GetParent();
    if (owner)
        owner->SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

// The image sits at the right edge and the text ends where it begins. With a right edge of 100, a
// spacing of 2 and a 16-pixel image, both fall at 82; without an image the text ends at 90.
void COwnerDrawListCtrl::DrawCell(HDC dc, int row, int column, const CRect& cell)
{
    Records* records = RecordsOf(row);
    const CellRecord* record =
        records && column < static_cast<int>(records->size()) ? &(*records)[static_cast<size_t>(column)] : nullptr;
    COLORREF text = m_colours[kWindowText], background = m_colours[kWindow];
    if (record) {
        background = record->background;
        // A greyed row loses its own text colours but keeps its backgrounds.
        text = records->front().enabled ? record->text : m_colours[kGreyText];
    }
    HBRUSH brush = ::CreateSolidBrush(background);
    ::FillRect(dc, &cell, brush);
    CRect textRect = cell;
    CImageList* images = GetImageList(LVSIL_SMALL);
    if (record && record->image != -1 && images) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(images->GetSafeHandle(), &cx, &cy);
        // The clip keeps an image larger than the cell off its neighbours, and restoring the DC
        // lifts it before the text is drawn.
        const int saved = ::SaveDC(dc);
        ::IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
        ImageList_DrawEx(images->GetSafeHandle(), record->image, dc, cell.right - m_spacing - cx,
                         cell.top + (cell.Height() - cy) / 2, 0, 0, background, CLR_DEFAULT, ILD_NORMAL);
        ::RestoreDC(dc, saved);
        textRect.right = cell.right - (cx + m_spacing);
    } else {
        textRect.right = cell.right - (m_spacing + 8);
    }
    CRect band = textRect;
    band.bottom -= 2;
    if (band.left < band.right)
        ::FillRect(dc, &band, brush);
    ::DeleteObject(brush);

    // Text follows the alignment of its header column; without a header or a centre or right flag
    // it stays left.
    HDITEMA format{};
    format.mask = HDI_FORMAT;
    if (m_header.m_hWnd)
        m_header.GetItem(column, &format);
    UINT flags = DT_VCENTER | DT_SINGLELINE;
    if (format.fmt & HDF_CENTER)
        flags |= DT_CENTER;
    else if (format.fmt & HDF_RIGHT)
        flags |= DT_RIGHT;
    const CString caption = GetItemText(row, column);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, text);
    // The optional keeps the selector alive until after DrawTextA and builds none for plain cells.
    std::optional<CFontSelector> bold;
    if (record && record->bold)
        bold.emplace(dc, true);
    if (textRect.left < textRect.right)
        ::DrawTextA(dc, caption, -1, &textRect, flags);
}

void COwnerDrawListCtrl::OnCustomDraw(NMHDR* header, LRESULT* result)
{
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
    const DWORD stage = draw->nmcd.dwDrawStage;
    // This answer asks first for item and then for subitem notifications; the request flag has the
    // same value at both stages.
    if (stage == CDDS_PREPAINT || stage == CDDS_ITEMPREPAINT) {
        *result = CDRF_NOTIFYSUBITEMDRAW;
        return;
    }
    if (stage != (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
        *result = CDRF_DODEFAULT;
        return;
    }
    const int row = static_cast<int>(draw->nmcd.dwItemSpec);
    const int column = draw->iSubItem;
    const CRect cell = GetCellRect(row, column);
    DrawCell(draw->nmcd.hdc, row, column, cell);
    const int columns = m_header.m_hWnd ? m_header.GetItemCount() : 1;
    // Rows count from 0, so the line falls under the second, fourth and sixth. Waiting for the
    // last column gives one line across the client width, drawn after the row's cells.
    if (row % 2 == 1 && column == columns - 1) {
        CRect client;
        GetClientRect(&client);
        HPEN pen = ::CreatePen(PS_DOT, 0, kRowLine);
        HGDIOBJ old = ::SelectObject(draw->nmcd.hdc, pen);
        ::MoveToEx(draw->nmcd.hdc, client.left, cell.bottom + 1, nullptr);
        ::LineTo(draw->nmcd.hdc, client.right, cell.bottom + 1);
        ::SelectObject(draw->nmcd.hdc, old);
        ::DeleteObject(pen);
    }
    *result = CDRF_SKIPDEFAULT;
}

void COwnerDrawListCtrl::OnPaint()
{
    // The default painting comes first, so the prompt lands on top of it.
    Default();
    if (GetItemCount() > 0)
        return;
    CRect first;
    if (m_header.m_hWnd && m_header.GetItemCount() > 0) {
        m_header.GetItemRect(0, &first);
        // The item rectangle is in the header's own coordinates and must be mapped before the
        // prompt can start 10 pixels below it.
        m_header.MapWindowPoints(this, &first);
    }
    CRect client;
    GetClientRect(&client);
    CRect area(client.left, first.bottom + 10, client.right, client.bottom);
    HDC dc = ::GetDC(m_hWnd);
    const int saved = ::SaveDC(dc);
    HBRUSH brush = ::CreateSolidBrush(m_colours[kWindow]);
    ::FillRect(dc, &area, brush);
    ::DeleteObject(brush);
    ::SelectObject(dc, ::GetStockObject(ANSI_VAR_FONT));
    ::SetTextColor(dc, m_colours[kWindowText]);
    ::SetBkColor(dc, m_colours[kWindow]);
    ::DrawTextA(dc, "请选择显示记录.", -1, &area, DT_CENTER | DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX);
    ::RestoreDC(dc, saved);
    ::ReleaseDC(m_hWnd, dc);
}
