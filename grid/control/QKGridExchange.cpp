// CQKGridCtrl: the tab-separated list, the comma-separated export, pasting
// text into cells, printing, and the self-block code set.

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "core/BlockFiles.h"
#include "core/DataBuffer.h"
#include "core/StockCode.h"
#include "grid/control/GridStyle.h"
#include "grid/control/QKGridCtrl.h"
#include "platform/base/FileReplace.h"
#include "platform/base/FileSystem.h"
#include "platform/base/PathMap.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/ShownPath.h"
#include "platform/base/TextEncoding.h"
#include "platform/base/Time.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/WinDialogs.h"
#include "platform/frame/PrintInfo.h"
#include "platform/gdi/BmpCodec.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/Clipboard.h"

namespace {

// A CSV field: quoted when it holds a comma, a quote or a line break, with
// its quotes doubled.
std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        // For example, a"b,c is written as "a""b,c".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// An export replaces the file only once it is written whole: a failed one
// leaves an earlier export of the same name as it was.
bool WriteWholeFile(const char* path, const std::string& bytes)
{
    return ReplaceFileContent(path, bytes.data(), bytes.size()) != FALSE;
}

void ReportOpenFailure(const char* path)
{
    CString message;
    message.Format("无法打开文件 %s", ShownPath(path).GetString());
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
}

// Shared layout of one print job.
struct PrintLayout {
    // Replaced in OnBeginPrinting by the mean letter width of the title font; margins are
    // multiples of it.
    int charWidth = 8;
    int charHeight = 16;
    int pageWidth = 0;    // logical
    int pageHeight = 0;   // logical
    // What is left of pageHeight after the title band, the column headings and the footer.
    int usableHeight = 0; // row height available per page
    int firstColumn = 0;  // printed data columns [firstColumn, endColumn)
    int endColumn = 0;
    int pageCount = 1;
};
// OnBeginPrinting fills this, and OnPrint, PrintColumnHeadings and PrintFooter read it, so it must
// run before them. There is one instance for the whole program, so two jobs cannot overlap.
PrintLayout g_print;

// The set is built on first use and then shared by RefreshSelfBlockCodeSet and IsSelfBlockCode.
std::set<std::string>& SelfBlockCodes()
{
    static std::set<std::string> codes;
    return codes;
}

}  // namespace

// Mode 2 writes a bitmap and any other mode writes text. Returns 1 on success, 0 when the text
// file cannot be written and -1 when the bitmap fails.
int CQKGridCtrl::SaveGridList(const char* path, int mode)
{
    if (mode == 2) {
        if (SaveAsBitmap(path, this))
            return 1;
        AfxMessageBox("保存失败");
        return -1;
    }
    std::string content;
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            content += GetItemText(r, c).GetString();
            // The tab follows every cell, the last one included, so a row of three cells ends in a
            // tab before its line break.
            content += '\t';
        }
        content += "\r\n";
    }
    if (!WriteWholeFile(path, content)) {
        ReportOpenFailure(path);
        return 0;
    }
    return 1;
}

// The picture is drawn afresh through OnDraw, not copied from the screen, so windows covering the
// grid do not show in it. The window argument supplies only the size and the device format.
BOOL CQKGridCtrl::SaveAsBitmap(const char* path, CWnd* window)
{
    if (!window || !window->GetSafeHwnd())
        return FALSE;
    CRect client;
    window->GetClientRect(&client);
    if (client.IsRectEmpty())
        return FALSE;
    CClientDC windowDC(window);
    CDC memDC;
    CBitmap bitmap;
    if (!memDC.CreateCompatibleDC(&windowDC) || !bitmap.CreateCompatibleBitmap(&windowDC, client.Width(), client.Height()))
        return FALSE;
    CBitmap* old = memDC.SelectObject(&bitmap);
    OnDraw(&memDC);
    // GDI needs the bitmap out of the device context before its bits are read as a DIB, and before
    // the bitmap is deleted on return.
    memDC.SelectObject(old);
    return tidemark::gdi::WriteBmpFile(path, static_cast<HBITMAP>(bitmap.GetSafeHandle()), 32) ? TRUE : FALSE;
}

// Returns 1 when the file was written and 0 both when the user declines to overwrite and when
// writing fails; only the failure shows an error message.
int CQKGridCtrl::ExportGridText(const char* path)
{
    if (::PathFileExists(path)) {
        CString question;
        question.Format("文件\"%s\"已经存在，确定覆盖吗(Y/N)？", ShownPath(path).GetString());
        if (::MessageBoxA(m_hWnd, question, "提示：", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return 0;
    }
    // Fields are quoted as CSV readers expect, so a comma inside a cell text
    // stays one field.
    std::string content;
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            if (c > 0)
                content += ',';
            content += CsvField(GetItemText(r, c).GetString());
        }
        content += "\r\n";
    }
    if (!WriteWholeFile(path, content)) {
        ReportOpenFailure(path);
        return 0;
    }
    return 1;
}

// Spreads text over the cells from (row, column) on: lines go down, and tabs or commas go right.
// Pasting a, tab, b, newline, c at (5, 2) fills (5, 2), (5, 3) and (6, 2). Returns 0 if the start
// cell is refused or the text is empty.
int CQKGridCtrl::PasteText(int row, int column, const CString& text)
{
    if (!IsValid(row, column) || !IsCellEditable(row, column) || text.IsEmpty())
        return 0;
    std::string rest = text.GetString();
    int line = 0;
    while (true) {
        const size_t end = rest.find('\n');
        std::string current = end == std::string::npos ? rest : rest.substr(0, end);
        // A blank line inside the text becomes one space, which is trimmed to an empty token and
        // so clears the first cell of that row. An empty remainder after the final newline stays
        // empty and touches no cell.
        if (current.empty() && end != std::string::npos)
            current = " ";
        int k = 0;
        size_t start = 0;
        // The bound is inclusive, but the loop still ends: the last piece stops at size, which
        // sets start to size + 1.
        while (start <= current.size()) {
            size_t stop = current.find_first_of("\t,\n", start);
            if (stop == std::string::npos)
                stop = current.size();
            if (stop > start) {
                CString token(current.substr(start, stop - start).c_str());
                token.Trim();
                // Pieces that fall where GetCell has no cell are dropped, while k still advances.
                if (GridCell* cell = GetCell(row + line, column + k)) {
                    cell->text = token;
                    cell->state &= ~GCS_SELECTED;
                    m_flags |= GGF_MODIFIED;
                }
                // Only non-empty pieces advance the column, so neighbouring separators count as
                // one.
                ++k;
            }
            start = stop + 1;
        }
        if (end == std::string::npos)
            break;
        rest = rest.substr(end + 1);
        ++line;
    }
    InvalidateGrid();
    return 1;
}

// The target cell and the format are checked before the clipboard is opened, so a refused paste
// never holds it.
int CQKGridCtrl::PasteFromData(int row, int column)
{
    if (!IsValid(row, column) || !IsCellEditable(row, column) || !::IsClipboardFormatAvailable(CF_TEXT))
        return 0;
    if (!::OpenClipboard(m_hWnd))
        return 0;
    CString text;
    if (HANDLE data = ::GetClipboardData(CF_TEXT)) {
        if (auto* bytes = static_cast<const char*>(::GlobalLock(data))) {
            // The length is capped by the size of the memory block, since the data might lack a
            // terminating zero. The text is converted and copied here because the handle belongs
            // to the clipboard and must not be used after it is closed.
            text = GbkToUtf8(std::string_view(bytes, ::strnlen(bytes, ::GlobalSize(data)))).c_str();
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return PasteText(row, column, text);
}

// ---- Printing ----

void CQKGridCtrl::Print()
{
    CPrintDialog dialog(FALSE, 0x14000C, this);
    if (dialog.DoModal() != IDOK)
        return;
    HDC printer = dialog.CreatePrinterDC();
    if (!printer) {
        AfxMessageBox("装入打印机失败！");
        return;
    }
    CDC dc;
    // The CDC only borrows the printer context; it is detached and deleted by hand at the end.
    dc.Attach(printer);
    dc.m_bPrinting = TRUE;
    CPrintInfo info;
    info.m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
    dc.StartDoc(GetTitle());
    // Must come before the page loop, as it measures the layout and sets the page count.
    OnBeginPrinting(&dc, &info);
    bool ok = true;
    for (UINT page = info.GetFromPage(); page <= info.GetToPage() && ok; ++page) {
        dc.StartPage();
        info.m_nCurPage = page;
        OnPrint(&dc, &info);
        // EndPage returns zero or less on failure, which stops the loop and makes the job end in
        // AbortDoc instead of EndDoc.
        ok = dc.EndPage() > 0;
    }
    OnEndPrinting(&dc, &info);
    if (ok)
        dc.EndDoc();
    else
        dc.AbortDoc();
    ::DeleteDC(dc.Detach());
}

// Measures the layout in the grid's own units and counts the pages. With a null dc only the page
// count is reset to 1.
void CQKGridCtrl::OnBeginPrinting(CDC* dc, CPrintInfo* info)
{
    // A grid with only its header still prints one page (title, headings
    // and footer) rather than an unbounded run of empty pages.
    g_print.pageCount = 1;
    info->SetMaxPage(1);
    info->m_nCurPage = 1;
    if (!dc)
        return;
    CFont* old = dc->SelectObject(GridFont(kFontPrintTitle));
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ";
    const CSize extent = dc->GetTextExtent(kAlphabet, 52);
    // An extent of 416 for the 52 letters gives 8; the lower bound of 1 keeps the margins from
    // vanishing.
    g_print.charWidth = std::max(1, static_cast<int>(extent.cx / 52));
    g_print.charHeight = std::max(1, static_cast<int>(extent.cy));
    GridCellRange visible;
    GetVisibleNonFixedCellRange(&visible);
    // Fixed columns are printed separately on each page, so the data range must not start among
    // them.
    g_print.firstColumn = std::max(visible.minCol, m_fixedColumns);
    // Only the data columns now visible in the grid are printed; if there is no visible range, the
    // end falls back to the last column.
    g_print.endColumn = visible.maxCol >= 0 ? visible.maxCol + 1 : m_columns;
    int width = GetFixedColumnWidth();
    for (int c = g_print.firstColumn; c < g_print.endColumn; ++c)
        width += GetColumnWidth(c);
    const int horzRes = std::max(1, dc->GetDeviceCaps(HORZRES));
    const int vertRes = std::max(1, dc->GetDeviceCaps(VERTRES));
    // The eight character widths are the left and right margins, four each. As the page is as wide
    // as its columns, the output is scaled to fit the paper.
    g_print.pageWidth = width + 8 * g_print.charWidth;
    // Keeps the proportions of the paper: a logical width of 1000 on a 2400 by 3200 device gives a
    // height of 1333.
    g_print.pageHeight = ::MulDiv(g_print.pageWidth, vertRes, horzRes);
    // Of the six character heights, three hold the title band and the gap below it, two the
    // footer, and one stays free above the footer.
    g_print.usableHeight = g_print.pageHeight - 6 * g_print.charHeight - GetFixedRowHeight();
    dc->SelectObject(old);
    if (m_rows <= m_fixedRows)
        return;
    int sum = 0, breaks = 0;
    for (int r = m_fixedRows; r < m_rows; ++r) {
        const int h = GetRowHeight(r);
        sum += h;
        // The row that no longer fits opens the next page, so its height starts the new sum. With
        // 100 usable and five rows of 40, the third and fifth rows break, which makes three pages.
        if (sum > g_print.usableHeight) {
            ++breaks;
            sum = h;
        }
    }
    g_print.pageCount = breaks + 1;
    info->SetMaxPage(static_cast<UINT>(g_print.pageCount));
}

// Draws one page, info->m_nCurPage, from the layout in g_print: title, column headings, rows, then
// footer.
void CQKGridCtrl::OnPrint(CDC* dc, CPrintInfo* info)
{
    CFont* oldFont = dc->SelectObject(GridFont(kFontPrintTitle));
    // The mode has to be set first, because GDI ignores window and viewport extents in MM_TEXT.
    dc->SetMapMode(MM_ANISOTROPIC);
    dc->SetWindowExt(g_print.pageWidth, g_print.pageHeight);
    dc->SetViewportExt(dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
    const int margin = 4 * g_print.charWidth;
    int top = 0;
    // A negative origin moves logical (0, 0) to (margin, top), so each part of the page can draw
    // from its own zero point.
    dc->SetWindowOrg(-margin, -top);
    info->m_rectDraw.SetRect(0, 0, g_print.pageWidth - margin, 2 * g_print.charHeight);
    PrintHeader(dc, info);
    // Two character heights for the title band and one for the gap.
    top += 3 * g_print.charHeight;
    dc->SetWindowOrg(-margin, -top);
    PrintColumnHeadings(dc, info);
    top += GetFixedRowHeight();
    dc->SetWindowOrg(-margin, -top);

    // Skip the rows of the earlier pages by the same rule that counted them.
    int row = m_fixedRows, sum = 0;
    for (UINT page = 1; page < info->m_nCurPage && row < m_rows; ++row) {
        const int h = GetRowHeight(row);
        sum += h;
        if (sum > g_print.usableHeight) {
            ++page;
            sum = 0;
            if (page == info->m_nCurPage)
                break;
        }
    }
    int y = 0;
    for (; row < m_rows; ++row) {
        const int h = GetRowHeight(row);
        // A row is never split: one that would cross the usable height is left off this page. A
        // row that fits exactly is still drawn.
        if (y + h > g_print.usableHeight)
            break;
        int x = 0;
        for (int c = 0; c < m_fixedColumns; ++c) {
            const int w = GetColumnWidth(c);
            DrawCell(dc, row, c, CRect(x, y, x + w, y + h), false, kDrawOrdinary);
            x += w;
        }
        for (int c = g_print.firstColumn; c < g_print.endColumn; ++c) {
            const int w = GetColumnWidth(c);
            DrawDataCell(dc, row, c, CRect(x, y, x + w, y + h), false, kDrawOrdinary);
            x += w;
        }
        y += h;
    }
    // Places the footer two character heights above the bottom edge, however few rows the page
    // holds.
    dc->SetWindowOrg(-margin, -(g_print.pageHeight - 2 * g_print.charHeight));
    info->m_rectDraw.SetRect(0, 0, g_print.pageWidth - 2 * margin, 2 * g_print.charHeight);
    PrintFooter(dc, info);
    dc->SetWindowOrg(0, 0);
    dc->SelectObject(oldFont);
}

// Draws the fixed rows, walking the same columns and widths as OnPrint, so headings and data line
// up. Both must change together.
void CQKGridCtrl::PrintColumnHeadings(CDC* dc, CPrintInfo*)
{
    int y = 0;
    for (int r = 0; r < m_fixedRows; ++r) {
        const int h = GetRowHeight(r);
        int x = 0;
        for (int c = 0; c < m_fixedColumns; ++c) {
            DrawCell(dc, r, c, CRect(x, y, x + GetColumnWidth(c), y + h), false, kDrawOrdinary);
            x += GetColumnWidth(c);
        }
        for (int c = g_print.firstColumn; c < g_print.endColumn; ++c) {
            DrawCell(dc, r, c, CRect(x, y, x + GetColumnWidth(c), y + h), false, kDrawOrdinary);
            x += GetColumnWidth(c);
        }
        y += h;
    }
}

// Expects OnPrint to have set the origin and info->m_rectDraw. Title and subtitle share one line,
// centred and right-aligned, with a rule below.
void CQKGridCtrl::PrintHeader(CDC* dc, CPrintInfo* info)
{
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(0, 0, 0));
    CRect band = info->m_rectDraw;
    dc->DrawText(GetTitle(), &band, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    dc->DrawText(GetSubTitle(), &band, DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(band.left, band.bottom);
    dc->LineTo(band.right, band.bottom);
    // The pen is a local, so it must be deselected before it is destroyed.
    dc->SelectObject(old);
}

void CQKGridCtrl::PrintFooter(CDC* dc, CPrintInfo* info)
{
    CRect band = info->m_rectDraw;
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(band.left, band.top);
    dc->LineTo(band.right, band.top);
    dc->SelectObject(old);
    // Moves the text clear of the rule: with a character height of 16 the band goes from 0..32 to
    // 8..40. DT_NOCLIP lets the text run outside that band.
    band.OffsetRect(0, g_print.charHeight / 2);
    CString page, time;
    // The total is the maximum page that OnBeginPrinting stored in info.
    page.Format("第 %d 页,共 %d 页", static_cast<int>(info->m_nCurPage), static_cast<int>(info->GetMaxPage()));
    const CTime now = CTime::GetCurrentTime();
    time.Format("%04i/%02i/%02i-%02i:%02i:%02i", now.GetYear(), now.GetMonth(), now.GetDay(), now.GetHour(),
                now.GetMinute(), now.GetSecond());
    dc->SetTextColor(RGB(0, 0, 0));
    dc->DrawText(page, &band, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
    dc->DrawText(time, &band, DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
}

// ---- Self-block code set ----

void RefreshSelfBlockCodeSet(const char* blockName)
{
    auto& codes = SelfBlockCodes();
    // Cleared before reading, so an empty or unreadable block leaves an empty set and not the
    // codes of the previous one.
    codes.clear();
    GlobalBuffer buffer;
    // A null or empty name selects the default block.
    const int count = ReadBlockCodes(buffer, blockName && *blockName ? blockName : "自选板块");
    if (count <= 0)
        return;
    const auto* records = static_cast<const StockCode*>(LockMovableMemory(buffer.handle));
    // If the lock gives no pointer, the loop does not run and the set stays empty.
    for (int k = 0; records && k < count; ++k) {
        const CString code = records[k].GetCode();
        if (!code.IsEmpty())
            codes.insert(code.GetString());
    }
    UnlockMovableMemory(buffer.handle);
    buffer.Free();
}

// Answers from the last RefreshSelfBlockCodeSet and reads no file itself; before the first refresh
// it is false for every code. The match is exact, including case.
bool IsSelfBlockCode(const char* code)
{
    const auto& codes = SelfBlockCodes();
    // The null test must precede count, which builds a std::string from the pointer.
    return !codes.empty() && code && codes.count(code) != 0;
}
