// The texts over a figure's plot: the indicator title and the extreme labels.
#include <cstring>
#include <vector>

#include "draw/base/DrawHelpers.h"
#include "draw/base/PublicData.h"
#include "draw/figures/MinuteFigure.h"
#include "draw/figures/StdChartDrawer.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/ImageList.h"

namespace {

// Writes the texts around a plot: title rows, extreme price labels, legend rows, the bottom
// caption and the corner buttons. The title functions carry an x that moves right past each piece
// written, stop at a limit taken from the plot's width, and return where they ended. FontScope
// holds the font during such a pass and puts the old one back on every way out. Pens and brushes
// are local objects, so they are deselected by hand before they die. The painting methods draw
// nothing without a DC.
constexpr int FONT_TITLE = 2013;
constexpr int FONT_IN_FIGURE = 2014;
constexpr uint16_t TITLE_NO_NAME = 256;
constexpr uint16_t TITLE_NO_PARAMS = 512;
constexpr uint16_t TITLE_DESCRIPTION = 2048;
constexpr UINT kFrameValueStrip = 0x800;
constexpr int kColorFrame = 21;  // "图形边框线"
// "日线图, 纵坐标右边显示".
constexpr uint32_t kOptionRightValueAxis = 0x100000;
// The main K-line chart of a technical-analysis pane.
constexpr UINT kMainChartId = 0x20000;

// Selects a font for a scope and puts the previous one back.
class FontScope {
public:
    // A null font leaves the DC alone, and m_old stays null so that the destructor has nothing to
    // restore.
    FontScope(CDC* dc, CFont* font) : m_dc(dc), m_old(font ? dc->SelectObject(font) : nullptr) {}
    ~FontScope()
    {
        if (m_old)
            m_dc->SelectObject(m_old);
    }
    // A copy would put the old font back a second time, possibly in the middle of the other's
    // scope.
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    CDC* m_dc;
    CFont* m_old;
};

}  // namespace

// Returns the x behind the last piece, or 0 when there is no DC or neither a name nor lines. A
// name or parameter text that does not fit is skipped and the rest goes on, while a line that does
// not fit ends the title.
int CStdChartDrawer::DrawIndicatorTitle(const IndicatorLineStyle& title, const std::vector<TitleLine>& lines,
                                        int cursorBar, int decimals, int xOffset, int separatorIcon,
                                        UINT frameFlag)
{
    if (!m_pDC || (lines.empty() && title.m_strName.IsEmpty()))
        return 0;
    FontScope font(m_pDC, GetPublicData()->FontOf(FONT_TITLE));
    SetTextAlign(0, 4);
    const int y = (m_inner.top + m_plot.top) / 2;
    const int limit = m_plot.left + m_nPlotWidth + 1;
    const int start = m_plot.left + xOffset;
    int x = start + 2;
    m_pDC->SetTextColor(title.m_crColor);
    auto width = [this](const CString& text) { return m_pDC->GetTextExtent(text).cx; };
    // The separator stands before the first text written.
    CImageList* images = GetPublicData()->m_pImageList;
    // Setting separatorIcon to -1 makes later calls do nothing, so both the name and the
    // parameters can ask for the icon. It is drawn before the fit test and stays even if the text
    // after it is skipped.
    auto separator = [&] {
        if (separatorIcon < 0 || !images)
            return;
        DrawImageListIcon(images, m_pDC, separatorIcon, x, m_inner.top, ILD_TRANSPARENT, RECT{});
        x += 16;
        separatorIcon = -1;
    };

    if (!(title.m_wFlags & TITLE_NO_NAME)) {
        separator();
        const CString& text = (title.m_wFlags & TITLE_DESCRIPTION) ? title.m_strDescription : title.m_strName;
        const int w = width(text);
        // With the plot at 50 and 300 wide the limit is 351. At x 60 a text of 280 needs 350 and
        // is written; one of 282 is left out.
        if (x + w + 10 <= limit) {
            DrawTextAt(x, y, 0, text.GetString(), 1);
            x += w;
        }
    }
    // An empty parameter text still leaves its gap after the name.
    if (!(title.m_wFlags & TITLE_NO_PARAMS)) {
        separator();
        const int w = title.m_strParamText.IsEmpty() ? 0 : width(title.m_strParamText);
        if (x + w + 10 <= limit) {
            if (w > 0)
                DrawTextAt(x, y, 0, title.m_strParamText.GetString(), 1);
            x += w + 4;
        }
    }
    for (size_t k = 0; k < lines.size(); ++k) {
        const TitleLine& line = lines[k];
        m_pDC->SetTextColor(line.color);
        if (!line.name.IsEmpty()) {
            CString text;
            text.Format("%s:", line.name.GetString());
            const int w = width(text);
            if (x + w + 10 > limit)
                break;
            DrawTextAt(x, y, 0, text.GetString(), 1);
            x += w;
        }
        // With the cursor outside the data, or on an invalid value, only the name and its colon
        // are shown.
        if (line.values && cursorBar >= 0 && cursorBar < line.count && line.values[cursorBar].IsValid()) {
            const CString text = FormatAxisNumber(decimals, line.values[cursorBar].value);
            const int w = width(text);
            // The name is already on screen here, so a value that does not fit leaves the name
            // standing alone.
            if (x + w + 16 > limit)
                break;
            DrawTextAt(x, y, 0, text.GetString(), 1);
            x += w;
        }
        // The gap goes only between lines; after the last one x stays at the end of the text,
        // which the highlight below uses as its right edge.
        if (k + 1 < lines.size())
            x += 8;
    }
    if ((frameFlag & kFrameValueStrip) && images) {
        const COLORREF frame = GetPublicData()->ColorOf(kColorFrame);
        const RECT strip = ValueStripOnRight()
                               ? RECT{m_plot.right + 1, m_inner.top, m_inner.right + 2, m_plot.bottom}
                               : RECT{m_inner.left + 1, m_inner.top, m_plot.left - 1, m_plot.bottom};
        m_pDC->Draw3dRect(&strip, frame, frame);
    }
    // A selected sub-chart shows its selection over the title just written;
    // the main chart keeps the whole title row.
    if (!lines.empty() && m_pFigure && m_pFigure->GetObjectId() != kMainChartId &&
        (m_dwStyle & CHART_HIGHLIGHT) && m_highlight.right > m_highlight.left) {
        // This has to follow the loop because x is the measured end of the title. With start at 50
        // and x at 170 the highlight becomes 120 wide.
        SetSelectRect(start, m_inner.top + 1, x, m_inner.top + m_strips[1] - 1, 3);
        SetHighlightWidth(x - start);
    }
    return x;
}

bool CStdChartDrawer::ValueStripOnRight() const
{
    // The frame goes round the strip the figure's axis is drawn in: a figure
    // that keeps its axis on one side whatever the option says is framed there.
    const bool left = m_strips[0] > 0;
    const bool right = m_strips[2] > 0;
    // One strip alone decides the side. With both or neither, the user's option does.
    if (left != right)
        return right;
    return GetPublicData()->TestOption(kOptionRightValueAxis);
}

void CStdChartDrawer::PaintHighlight()
{
    const RECT area = HighlightArea();
    // Inverting the same area a second time restores its pixels, so an extra call removes the
    // highlight.
    if (m_pDC && area.right > area.left && area.bottom > area.top)
        m_pDC->InvertRect(&area);
}

void CStdChartDrawer::DrawExtremeMark(int x, int y, double price)
{
    if (!m_pDC || !m_pFigure || m_pFigure->TestStyle(0x40000))
        return;
    CPublicData* data = GetPublicData();
    FontScope font(m_pDC, data->FontOf(FONT_IN_FIGURE));
    SetTextAlign(0, 4);
    const CColorItem* background = data->GetColorItem(4);
    // Without a background colour item the label and its line fall back to white.
    const COLORREF inverse = background ? background->GetInverseColor() : RGB(255, 255, 255);
    const COLORREF oldColor = m_pDC->SetTextColor(inverse);
    CPen pen(PS_SOLID, background ? background->m_nPenWidth : 1, inverse);
    CPen* oldPen = m_pDC->SelectObject(&pen);

    // A divisor of 0 means the price is shown as it is; otherwise 12345 with a divisor of 100 is
    // shown as 123.45.
    const CString text = FormatAxisNumber(m_nDecimals, m_nDivisor != 0 ? price / m_nDivisor : price);
    const CSize size = m_pDC->GetTextExtent(text);
    const int w = size.cx, h = size.cy;
    int ly = y;
    // Keeps the label half a text height inside the plot. With the top at 100 and a height of 12,
    // a y of 104 becomes 106.
    if (y < m_plot.top + h)
        ly = m_plot.top + h / 2;
    if (m_plot.bottom - h < ly)
        ly = m_plot.bottom - h / 2;
    int f = x;
    // Take a right edge of 500, a text 40 wide and x at 480: f becomes 455 and the leader line
    // ends at 460. That equals 500 - 40, so the check below moves f to 415 and the text runs from
    // 420 to 460.
    if (m_plot.right - w < x)
        f = m_plot.right - w - 5;
    m_pDC->MoveTo(x, y);
    m_pDC->LineTo(f + 5, ly);
    DrawPointMark(x, y, 1, 2, "");
    // At the right edge the label ends where the leader line ends.
    if (f + 5 == m_plot.right - w)
        f -= w;
    DrawTextAt(f + 5, ly, 0, text.GetString(), 1);

    // The local pen must be out of the DC before the function ends and deletes it.
    m_pDC->SelectObject(oldPen);
    m_pDC->SetTextColor(oldColor);
}

int CStdChartDrawer::DrawTitleItems(const std::vector<TitleItem>& items)
{
    return DrawTitleItems(items, m_plot.left + 1);
}

int CStdChartDrawer::TitleTextWidth(const char* text) const
{
    if (!m_pDC || text == nullptr)
        return 0;
    // Measures in the font DrawTitleItems writes with, but without the 4 pixels it adds after each
    // label.
    FontScope font(m_pDC, GetPublicData()->FontOf(FONT_TITLE));
    return m_pDC->GetTextExtent(text, static_cast<int>(std::strlen(text))).cx;
}

int CStdChartDrawer::DrawTitleItems(const std::vector<TitleItem>& items, int startX)
{
    if (!m_pDC)
        return 0;
    CPublicData* data = GetPublicData();
    FontScope font(m_pDC, data->FontOf(FONT_TITLE));
    SetTextAlign(0, 4);
    int x = startX;
    const int limit = m_plot.left + m_nPlotWidth + 1;
    const int y = (m_inner.top + m_plot.top) / 2 + 1;
    const COLORREF oldColor = m_pDC->GetTextColor();
    for (const TitleItem& item : items) {
        m_pDC->SetTextColor(item.color);
        // A null text counts as empty: it draws no words but still takes the 4 pixels of spacing.
        const char* label = item.text ? item.text : "";
        const CSize size = m_pDC->GetTextExtent(label, static_cast<int>(std::strlen(label)));
        const int w = size.cx + 4;
        if (x + w + 16 > limit)
            break;
        if (item.flags & TITLE_ITEM_HIGHLIGHT)
            m_pDC->FillSolidRect(x, m_inner.top, w, size.cy, data->ColorOf(89));
        DrawTextAt(x, y, 0, label, 1);
        x += w;
        // A value of exactly 0 means the item is a label only, with no arrow, number or extra gap.
        if (item.value == 0.0)
            continue;
        const CString value = FormatAxisNumber(item.decimals, item.value);
        if (item.flags & TITLE_ITEM_ARROW) {
            CPen pen(PS_SOLID, 1, item.color);
            CBrush brush(item.color);
            CPen* oldPen = m_pDC->SelectObject(&pen);
            CBrush* oldBrush = m_pDC->SelectObject(&brush);
            // The mark is chosen by the first character of the formatted text, not by the sign of
            // item.value, so it agrees with the number printed beside it.
            DrawPointMark(x + 4, y, value.Left(1) == "-" ? 4096 : 256, 6, "");
            m_pDC->SelectObject(oldPen);
            m_pDC->SelectObject(oldBrush);
            x += 12;
        }
        const int valueWidth = m_pDC->GetTextExtent(value).cx;
        // By now the label, and the arrow if asked for, are drawn. When the number does not fit
        // they stay, and the remaining items are dropped.
        if (x + valueWidth + 4 + 16 > limit)
            break;
        DrawTextAt(x, y, 0, value.GetString(), 1);
        x += valueWidth + 4;
    }
    m_pDC->SetTextColor(oldColor);
    return x;
}

void CStdChartDrawer::DrawLegendLine(COLORREF color, int row, const char* text)
{
    if (!m_pDC)
        return;
    GetFontHeight(3);
    CFont font;
    font.CreateFontIndirect(&SharedLogFont());
    // Declared after the font, so it is destroyed first and the font is out of the DC when it is
    // deleted.
    FontScope scope(m_pDC, &font);
    // The columns scale with the margin right of the plot. A margin of 100 gives d = 6: the line
    // runs from 12 to 36 and the text starts at 42.
    const int d = (m_inner.right - m_plot.right) / 20 + 1;
    // The height is negative: rows go downwards.
    const int y = m_plot.top - row * SharedLogFont().lfHeight * 3 / 2;
    m_pDC->MoveTo(m_plot.right + 2 * d, y);
    m_pDC->LineTo(m_plot.right + 6 * d, y);
    const COLORREF oldColor = m_pDC->SetTextColor(color);
    SetTextAlign(0, 4);
    DrawTextAt(m_plot.right + 7 * d, y, 0, text ? text : "", 1);
    m_pDC->SetTextColor(oldColor);
}

void CStdChartDrawer::DrawBottomCaption(const char* text, int alignment)
{
    if (!m_pDC || !text)
        return;
    FontScope font(m_pDC, GetPublicData()->FontOf(2010));
    SetTextAlign(alignment, 4);
    // Alignment 2 places the caption 8 pixels in from the right edge; any other value starts it 8
    // pixels in from the left.
    const int x = alignment == 2 ? m_plot.right - 8 : m_plot.left + 8;
    DrawTextAt(x, m_plot.bottom + m_strips[3] / 2 + 1, 0, text, 1);
}

void CStdChartDrawer::DrawTitleButtons(UINT buttons)
{
    CImageList* images = GetPublicData()->m_pImageList;
    RECT box{};
    GetCornerBox(&box, 1);
    // A box of all zeros means there is no corner to draw in.
    if (!m_pDC || !images || (box.left == 0 && box.top == 0 && box.right == 0 && box.bottom == 0))
        return;
    if (buttons & 0x800) {
        const CColorItem* background = GetPublicData()->GetColorItem(4);
        const COLORREF inverse = background ? background->GetInverseColor() : RGB(255, 255, 255);
        m_pDC->Draw3dRect(&box, inverse, inverse);
    }
    // The order HitTestTitleButton finds them in, 16 pixels apart.
    constexpr uint32_t kSortOption = 0x80;
    int x = box.left;
    const int y = box.top - 1;
    // x moves only when an icon is drawn, so an absent button leaves no hole and the next one
    // takes its place.
    const auto icon = [&](int image) {
        DrawImageListIcon(images, m_pDC, image, x, y, ILD_TRANSPARENT, RECT{});
        x += 16;
    };
    if (buttons & 0x20)
        icon(12);
    // One place serves two flags: 0x100 wins when both are set, just as 0x80 wins over 0x40 below.
    if (buttons & 0x100)
        icon(9);
    else if (buttons & 0x200)
        icon(70);
    if (buttons & 0x80)
        icon(GetPublicData()->TestOption(kSortOption) ? 66 : 67);
    else if (buttons & 0x40)
        icon(49);
}
