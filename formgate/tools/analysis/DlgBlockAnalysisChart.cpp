/*
 * Draws a bar chart of how one column's values spread over a block's stocks and over all stocks of
 * the class, beside a list of the block's stocks. The constructor builds the histogram once,
 * OnInitDialog measures the plot area and fills the list, and Paint redraws everything from those
 * members. A double click in the list goes to ChooseLine, which sends the stock to the host window
 * and moves the selected bin that Paint marks. The window is modeless: OnCancel destroys it and
 * PostNcDestroy frees the object.
 */
#include "formgate/tools/analysis/DlgBlockAnalysisChart.h"

#include <cmath>
#include <cstring>

#include "formgate/entry/FormgateGlobals.h"
#include "formgate/tools/analysis/BlockAnalysisData.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/LibraryGlobals.h"
#include "formula/engine/SharedRecords.h"
#include "platform/controls/ListBox.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/WinUser.h"

namespace {

constexpr COLORREF kBlockColour = RGB(255, 0, 0);
constexpr COLORREF kMarketColour = RGB(0, 255, 0);

// Drops a needless decimal, so 2.5 stays "2.5" and 10.0 becomes "10". Zeros must go before the
// point: the point stops the first trim, which keeps the zero of "10".
CString Trimmed(double value)
{
    CString text;
    text.Format("%.1f", value);
    text.TrimRight('0');
    text.TrimRight('.');
    return text;
}

}  // namespace

CDlgBlockAnalysisChart* CDlgBlockAnalysisChart::Open(CWnd* parent, const BlockAnalysisClass& cls,
                                                     const BlockSortIndex& index, int block, int userColumn,
                                                     const CString& caption)
{
    // The constructor takes what it needs from the class data, so the histogram is complete before
    // the window exists and OnInitDialog can list its lines.
    auto* chart = new CDlgBlockAnalysisChart(parent, cls, index, block, userColumn, caption);
    if (!chart->Create(IDD, parent)) {
        delete chart;
        return nullptr;
    }
    if (parent)
        chart->CenterWindow(parent);
    chart->ShowWindow(SW_SHOW);
    return chart;
}

CDlgBlockAnalysisChart::CDlgBlockAnalysisChart(CWnd* parent, const BlockAnalysisClass& cls,
                                               const BlockSortIndex& index, int block, int userColumn,
                                               const CString& caption)
    : CPymBaseDialog(IDD, parent), m_histogram(MakeBlockHistogram(cls, block, userColumn, index)),
      m_caption(caption), m_userColumn(userColumn)
{
}

BOOL CDlgBlockAnalysisChart::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    SetWindowText(m_caption);
    // The plot control only marks a place in the template. Its rectangle is converted from screen
    // to client coordinates and the control is hidden, because Paint draws on the dialog itself.
    if (CWnd* plot = GetDlgItem(IDC_PLOT)) {
        plot->GetWindowRect(&m_plot);
        ScreenToClient(&m_plot);
        plot->ShowWindow(SW_HIDE);
    }
    // Each unit is a hundredth of the drawing length, less 20 pixels of margin above and below and
    // 35 for the labels on the left. A plot 240 pixels high gives a y unit of 2, so bin 50 lies
    // 100 pixels above the base line.
    m_yUnit = (m_plot.Height() - 40) * 0.01;
    m_xUnit = (m_plot.Width() - 35) * 0.01;
    // ChooseLine uses the row number in the list as the index into lines, so the list box must
    // keep the order of insertion.
    for (const BlockHistogram::Line& line : m_histogram.lines) {
        CString text;
        text.Format("%s (%.3f)", line.name.GetString(), line.value);
        SendDlgItemMessage(IDC_STOCKS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
    }
    return TRUE;
}

void CDlgBlockAnalysisChart::Paint(CDC& dc)
{
    const CRect area(m_plot.left + 35, m_plot.top + 20, m_plot.right - 5, m_plot.bottom - 20);
    dc.FillSolidRect(&area, RGB(255, 255, 255));
    CPen dotted(PS_DOT, 1, RGB(0, 0, 0));
    CPen* old = dc.SelectObject(&dotted);
    for (int q = 1; q <= 3; ++q) {
        const int x = area.left + static_cast<int>(m_xUnit * 25 * q);
        dc.MoveTo(x, area.top);
        dc.LineTo(x, area.bottom);
    }
    for (int i = 1; i <= 9; ++i) {
        const int y = m_plot.bottom - 20 - static_cast<int>(m_yUnit * 10 * i);
        dc.MoveTo(area.left, y);
        dc.LineTo(area.right, y);
    }
    dc.SetBkMode(TRANSPARENT);
    // Both count axes are labelled at zero, half and full scale, the block's above the plot and
    // the market's below. Only the half can be a fraction: a scale of 5 gives 2.5 there.
    const double positions[] = {0.0, 0.5, 1.0};
    for (double p : positions) {
        const int x = area.left + static_cast<int>(m_xUnit * 100 * p);
        CString blockText;
        CString marketText;
        if (p == 0.5) {
            blockText = Trimmed(m_histogram.blockScale * 0.5);
            marketText = Trimmed(m_histogram.marketScale * 0.5);
        } else {
            blockText.Format("%.0f", m_histogram.blockScale * p);
            marketText.Format("%.0f", m_histogram.marketScale * p);
        }
        dc.SetTextColor(kBlockColour);
        dc.TextOut(x, m_plot.top + 2, blockText);
        dc.SetTextColor(kMarketColour);
        dc.TextOut(x, m_plot.bottom - 16, marketText);
    }
    // The labels and the unit text share this divisor and must keep doing so, or the numbers would
    // not match the unit printed under them.
    const double divisor = ChartDivisor(m_histogram.min, m_histogram.max);
    dc.SetTextColor(RGB(0, 0, 0));
    for (int i = 0; i <= 10; ++i) {
        CString label;
        // Eleven labels run evenly from min to max. With min 0, max 50 and a divisor of 1, i = 3
        // gives 15.0.
        label.Format("%.1f", (m_histogram.min + i * (m_histogram.max - m_histogram.min) * 0.1) / divisor);
        const int y = m_plot.bottom - 20 - static_cast<int>(m_yUnit * 10 * i);
        CRect box(m_plot.left, y - 6, area.left - 2, y + 6);
        dc.DrawText(label, &box, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
    }
    dc.TextOut(m_plot.left, m_plot.bottom - 16, ChartUnitText(divisor));
    // Draws one horizontal bar per filled bin, its length being the bin's share of the scale. With
    // an x unit of 4, a count of 3 on a scale of 6 gives 3 * 4 * 100 / 6 = 200 pixels.
    auto drawBins = [&](const int* bins, int scale, COLORREF colour, int width) {
        CPen pen(PS_SOLID, width, colour);
        CPen* previous = dc.SelectObject(&pen);
        for (int j = 0; j < 100; ++j) {
            // Skipping a zero scale also keeps the division below from failing when there is
            // nothing to show.
            if (bins[j] <= 0 || scale <= 0)
                continue;
            const int y = m_plot.bottom - 20 - static_cast<int>(j * m_yUnit);
            dc.MoveTo(area.left, y);
            dc.LineTo(area.left + static_cast<int>(bins[j] * m_xUnit * 100 / scale), y);
        }
        // The local pen must leave the device context before it is destroyed at the end of this
        // call.
        dc.SelectObject(previous);
    };
    // The thicker market bars go first and the thin block bars over them, so both colours can be
    // seen where they share a bin.
    drawBins(m_histogram.market, m_histogram.marketScale, kMarketColour, 2);
    drawBins(m_histogram.block, m_histogram.blockScale, kBlockColour, 1);
    // Markers of the selected bin: height on the right, counts above and below.
    const int bin = m_selectedBin;
    const CRect bar(area.right, area.top, area.right + 5, area.bottom);
    dc.FillSolidRect(&bar, kBlockColour);
    const int y = area.bottom - static_cast<int>(bin * m_yUnit);
    dc.FillSolidRect(CRect(bar.left, y - 2, bar.left + 4, y + 2), RGB(255, 255, 255));
    const CRect top(area.left, area.top - 5, area.right, area.top);
    const CRect bottom(area.left, area.bottom, area.right, area.bottom + 5);
    dc.FillSolidRect(&top, kBlockColour);
    dc.FillSolidRect(&bottom, kBlockColour);
    // As for the bars, a zero scale would mean a division by zero, so the marker is left out and
    // its strip stays plain.
    if (m_histogram.blockScale > 0) {
        const int x = area.left + static_cast<int>(m_histogram.block[bin] * m_xUnit * 100 / m_histogram.blockScale);
        dc.FillSolidRect(CRect(x, top.top, x + 4, top.bottom), RGB(255, 255, 255));
    }
    if (m_histogram.marketScale > 0) {
        const int x = area.left + static_cast<int>(m_histogram.market[bin] * m_xUnit * 100 / m_histogram.marketScale);
        dc.FillSolidRect(CRect(x, bottom.top, x + 4, bottom.bottom), RGB(255, 255, 255));
    }
    dc.SelectObject(old);
}

void CDlgBlockAnalysisChart::ChooseLine(int line)
{
    // LB_GETCURSEL answers -1 when no row is selected. The negative test comes first because the
    // cast would turn -1 into a huge index.
    if (line < 0 || static_cast<size_t>(line) >= m_histogram.lines.size())
        return;
    const BlockHistogram::Line& chosen = m_histogram.lines[static_cast<size_t>(line)];
    DragDataRecord record;
    record.Reset();
    record.SetStock(&chosen.stock);
    HWND host = GetFormgateHostWindow();
    // The message's own number as the code names a stock.
    const UINT message = GetFormulaMessages().compileDragData;
    if (host && ::IsWindow(host))
        tidemark::window::SendPayloadWith<drag::Record>(host, message, message, &record);
    // A negative bin leaves the marker where it was, which also keeps Paint from indexing its
    // arrays below zero.
    if (const int bin = m_histogram.Bin(chosen.value); bin >= 0) {
        m_selectedBin = bin;
        Invalidate();
    }
}

BOOL CDlgBlockAnalysisChart::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_STOCKS && HIWORD(wParam) == LBN_DBLCLK) {
        ChooseLine(static_cast<int>(SendDlgItemMessage(IDC_STOCKS, LB_GETCURSEL)));
        return TRUE;
    }
    return CPymBaseDialog::OnCommand(wParam, lParam);
}

LRESULT CDlgBlockAnalysisChart::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        // CPaintDC validates the update region when it is made; without it Windows would go on
        // sending WM_PAINT.
        CPaintDC dc(this);
        Paint(dc);
        return 0;
    }
    return CPymBaseDialog::WindowProc(message, wParam, lParam);
}

// A modeless dialog has no modal loop to end, so it is destroyed here, which leads to
// PostNcDestroy.
void CDlgBlockAnalysisChart::OnCancel() { DestroyWindow(); }

void CDlgBlockAnalysisChart::PostNcDestroy()
{
    CPymBaseDialog::PostNcDestroy();
    // Must stay the last statement, since no member may be touched after it.
    delete this;
}
