// The technical-analysis pane's painting: the period box, the time axis,
// the information panel and the cross lines.

#include "draw/panes/CutTechAnalysis.h"

#include <algorithm>

#include "draw/base/PublicData.h"
#include "draw/figures/ChartDC.h"
#include "platform/gdi/DC.h"

namespace {

// Public colour items the pane paints with.
constexpr int kColorBackground = 4;
constexpr int kColorFixedText = 5;
constexpr int kColorRise = 9;
constexpr int kColorFall = 10;
constexpr int kColorVolumeText = 12;
constexpr int kColorDateText = 15;
constexpr int kColorHorizontal = 17;
constexpr int kColorAxisText = 23;
constexpr int kFontTimeAxis = 2010;
constexpr int kFontTip = 2015;

using Bars = std::span<const KLineRecord>;

}  // namespace

// Painting runs back to front: background, visible figures, splitters, the pane's own texts, cross
// lines, then magnifier and tips, so a later step covers an earlier one where they overlap. The
// area argument reaches only the figures; the pane's own parts are painted whole on each call.
void CCutTechAnalysis::Draw(CDC* target, const RECT* area)
{
    if (target == nullptr || !IsVisible())
        return;
    // The pane paints through a chart DC, as its figures do, so a printed
    // chart has no black background.
    CChartDC chart(target);
    CChartDC* dc = &chart;
    CPublicData* pd = GetPublicData();
    CBrush background;
    background.CreateSolidBrush(pd->ColorOf(kColorBackground));
    dc->FillRect(&m_rect, &background);
    AnchorOverlaysToWindow();
    for (const auto& f : m_figures)
        if (f->IsVisible())
            f->Draw(dc, area);
    CBrush splitter;
    splitter.CreateSolidBrush(pd->ColorOf(kColorHorizontal));
    for (const RECT& s : m_splitters) {
        // Only the top pixel row of a splitter's rectangle is coloured; the rest keeps what was
        // painted before.
        RECT line{s.left, s.top, s.right, s.top + 1};
        dc->FillRect(&line, &splitter);
    }
    DrawPeriodBox(dc);
    DrawTimeAxis(dc);
    DrawInfoPanel(dc);
    DrawCrossLines(dc);
    DrawMagnifier(dc);
    m_hoverTip.Draw(dc);
    m_lineTip.Draw(dc);
}

void CCutTechAnalysis::DrawPeriodBox(CDC* dc)
{
    const CDrawTechKLine* main = MainFigure();
    if (main == nullptr)
        return;
    CPublicData* pd = GetPublicData();
    // The font goes in before the measuring, because GetTextExtent uses the font currently
    // selected.
    CFont* old = dc->SelectObject(pd->FontOf(kFontTimeAxis));
    const SIZE size = dc->GetTextExtent(m_strPeriodName);
    // In the pane's own coordinates: the right end of the main figure's title row.
    const RECT& fr = main->m_rect;
    // The box is 6 pixels wider than the text and ends 2 short of the figure's edge: with a right
    // edge of 800 and a text 30 wide it runs from 762 to 798.
    RECT box{fr.right - size.cx - 8, fr.top + 1, fr.right - 2, fr.top + size.cy + 2};
    CBrush frame;
    frame.CreateSolidBrush(pd->ColorOf(kColorHorizontal));
    dc->FrameRect(&box, &frame);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(pd->ColorOf(kColorFixedText));
    dc->DrawText(m_strPeriodName, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SelectObject(old);
}

void CCutTechAnalysis::DrawTimeAxis(CDC* dc)
{
    const KLineDataHolder* data = MainData();
    const CDrawTechKLine* main = MainFigure();
    if (data == nullptr || main == nullptr || data->BarCount() == 0)
        return;
    CPublicData* pd = GetPublicData();
    const RECT axis = TimeAxisRect();
    CPen pen(PS_SOLID, 1, pd->ColorOf(kColorHorizontal));
    CPen* oldPen = dc->SelectObject(&pen);
    dc->MoveTo(m_rect.left, axis.top);
    dc->LineTo(m_rect.right, axis.top);
    CFont* oldFont = dc->SelectObject(pd->FontOf(kFontTimeAxis));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(pd->ColorOf(kColorAxisText));
    // Labels at the period starts (months, years, times of day), tried
    // every step bars so that they need not be measured at every bar.
    const int first = main->FirstBar();
    // One past the last bar to label, held to the data when the view has room for more bars than
    // exist.
    const int end = std::min(data->BarCount(), first + main->VisibleBars());
    const double pitch = main->LayoutPitch();
    // Bars that fit in a five-digit width: 35 pixels at a pitch of 8 gives 4. A pitch of 50 would
    // give 0, so the floor of 1 keeps the loop moving forward.
    const int step = pitch > 0 ? std::max(1, static_cast<int>(dc->GetTextExtent("12345").cx / pitch)) : 1;
    int lastLabel = -1;
    for (int bar = first; bar < end;) {
        CString label;
        const int start = FindPeriodStart(bar, &label);
        if (start < 0)
            break;
        const int x = BarX(start);
        if (x < 0)
            break;
        const int w = dc->GetTextExtent(label).cx;
        // lastLabel is the left edge of the last drawn text, or -1 before the first, and the gap
        // is tested against the new label's width. After a text at 102, a label 30 wide needs x of
        // at least 136; a closer one is skipped without moving lastLabel.
        if (lastLabel == -1 || x - lastLabel >= w + 4) {
            if (x + w >= axis.right)
                break;
            dc->MoveTo(x, axis.top);
            dc->LineTo(x, axis.top + 5);
            dc->TextOut(x + 2, axis.top + 2, label);
            lastLabel = x + 2;
        }
        // Counting on from the start just found, not from bar, keeps the same period start from
        // being found again.
        bar = start + step;
    }
    // The old objects go back before the local pen is destroyed, since a GDI pen must not be
    // deleted while selected.
    dc->SelectObject(oldFont);
    dc->SelectObject(oldPen);
}

void CCutTechAnalysis::DrawInfoPanel(CDC* dc)
{
    const KLineDataHolder* data = MainData();
    if (data == nullptr || data->BarCount() == 0)
        return;
    // Without a cursor bar the panel shows the newest bar: index 249 of 250.
    const int bar = m_nCursorBar >= 0 ? m_nCursorBar : data->BarCount() - 1;
    CPublicData* pd = GetPublicData();
    const RECT panel = InfoPanelRect();
    CFont* oldFont = dc->SelectObject(pd->FontOf(kFontTip));
    dc->SetBkMode(TRANSPARENT);
    int x = panel.left + 4;
    const std::vector<CString> texts = InfoPanelTexts(bar);
    for (size_t i = 0; i < texts.size(); ++i) {
        const KLineRecord& b = data->Bars()[static_cast<size_t>(bar)];
        COLORREF color = pd->ColorOf(kColorFixedText);
        // The first text takes the date colour and the next four share one colour from the bar's
        // close against its open, an equal close counting as a rise. Later texts are told apart by
        // their leading character.
        if (i == 0)
            color = pd->ColorOf(kColorDateText);
        else if (i >= 1 && i <= 4)
            color = pd->ColorOf(b.m_nClose >= b.m_nOpen ? kColorRise : kColorFall);
        else if (texts[i].Find("量") == 0)
            color = pd->ColorOf(kColorVolumeText);
        dc->SetTextColor(color);
        dc->TextOut(x, panel.top + 2, texts[i]);
        x += dc->GetTextExtent(texts[i]).cx + 12;
        // A text that starts inside the panel is drawn even if it runs past the right edge; the
        // ones after it are dropped.
        if (x >= panel.right)
            break;
    }
    dc->SelectObject(oldFont);
}

void CCutTechAnalysis::DrawCrossLines(CDC* dc)
{
    if (m_nCursorMode == 0 || m_nCursorBar < 0)
        return;
    const int x = BarX(m_nCursorBar);
    const RECT axis = TimeAxisRect();
    // XOR lines: drawn twice they vanish, and they show on any background.
    const int oldRop = dc->SetROP2(R2_XORPEN);
    // XOR with white inverts each colour bit, so black turns white and white turns black.
    CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
    CPen* oldPen = dc->SelectObject(&pen);
    // The two lines are independent: a negative x drops only the vertical one, and a height
    // outside the span from the pane's top to the time axis drops only the horizontal one.
    if (x >= 0) {
        dc->MoveTo(x, m_rect.top);
        dc->LineTo(x, axis.top);
    }
    if (m_nCrossY >= m_rect.top && m_nCrossY < axis.top) {
        dc->MoveTo(m_rect.left, m_nCrossY);
        dc->LineTo(m_rect.right, m_nCrossY);
    }
    dc->SelectObject(oldPen);
    dc->SetROP2(oldRop);
}
