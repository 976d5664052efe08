// The information mines of the price chart: the icons a bar carries for its
// selection signal, ex-rights day, memos and news, told as tips when the
// mouse rests on them.
#include "draw/figures/TechKLine.h"

namespace {

// These bits are tested against a bar's m_wFlags. Ex-rights and signal marks share the strip at
// the plot's bottom, memos have the strip above it, and information has the strip at the plot's
// top.
constexpr uint16_t kMarkInformation = 0x1;
constexpr uint16_t kMarkExRights = 0x80;
constexpr uint16_t kMarkSignal = 0x100;
constexpr uint16_t kMarkMemo = 0x400;
// The icons' strips: 17 pixels over the plot's bottom (and another 17 for
// memos above them), 16 under its top; 8 pixels either side of the bar.
constexpr int kBottomStrip = 17;
constexpr int kTopStrip = 16;
constexpr int kHalfIcon = 8;

// The date is packed as year, month and day in one number: 20240315 gives "2024年03月15日", then a
// space and the name.
CString SignalTip(int32_t date, const CString& name)
{
    CString text;
    text.Format("%04d年%02d月%02d日 %s", date / 10000, date / 100 % 100, date % 100, name.GetString());
    return text;
}

}  // namespace

// Finds the bar whose icon a point on this bar stands for, or -1. The bar itself wins; failing
// that, the leftmost match from three bars before to two bars after is taken, so bar 10 searches 7
// to 12. Callers must first check m_pBars, m_pInfoSource and the bar's range, as nothing is
// checked here.
int CDrawTechKLine::FindMarkedBar(int bar, uint16_t mask) const
{
    const auto marked = [&](int i) {
        // A flag alone is not enough: the source must also report a list for that bar.
        return (m_pBars[i].m_wFlags & mask) != 0 && m_pInfoSource->HasInfoList(i);
    };
    if (marked(bar))
        return bar;
    // Icons of neighbouring bars overlap on narrow pitches.
    for (int i = std::max(0, bar - 3); i <= std::min(m_nBarCount - 1, bar + 2); ++i)
        if (marked(i))
            return i;
    return -1;
}

// The tip's texts are cleared only once the guards have passed, so a refusal there leaves the tip
// as it was. With the plot's bottom at 400, y from 383 to 399 is the ex-rights and signal strip,
// and 366 to 382 is the memo strip.
BOOL CDrawTechKLine::GetInfoMineTip(ChartTipText* tip, int bar, int x, int y) const
{
    if (!tip || !m_indicator || !m_indicator->IsMainChart() || !m_pInfoSource || !m_pBars || bar < 0 ||
        bar >= m_nBarCount)
        return FALSE;
    tip->title.Empty();
    tip->text.Empty();
    const int bottom = m_pEngine->PlotBottom();
    const int top = m_pEngine->PlotTop();
    const float barX = GetBarCentreX(bar);
    // A negative centre counts as no position, so such a bar has no icon to hit.
    const bool overBar = barX >= 0 && x >= barX - kHalfIcon && x <= barX + kHalfIcon;

    if (overBar && y >= bottom - kBottomStrip && y < bottom) {
        const int marked = FindMarkedBar(bar, kMarkExRights | kMarkSignal);
        if (marked < 0)
            return FALSE;
        // A bar with both marks tells its signal, not its ex-rights event.
        if (m_pBars[marked].m_wFlags & kMarkSignal) {
            const int32_t date = m_pInfoSource->SignalDate(marked);
            if (date == 0)
                return FALSE;
            tip->text = SignalTip(date, m_pInfoSource->SignalName());
            tip->title = "选股提示";
            return TRUE;
        }
        const ExRightsEvent* event = m_pInfoSource->ExRights(marked);
        if (!event)
            return FALSE;
        tip->text = ExRightsTipText(*event);
        tip->title = "除权日提示";
        return TRUE;
    }
    if (overBar && y >= bottom - 2 * kBottomStrip && y < bottom - kBottomStrip) {
        // Memos are looked up for the bar under the mouse alone, without the neighbour search the
        // other strips use.
        if (!(m_pBars[bar].m_wFlags & kMarkMemo))
            return FALSE;
        const std::vector<CString> memos = m_pInfoSource->MemoTitles(m_pBars[bar].m_nDate);
        if (memos.empty())
            return FALSE;
        CString line;
        for (size_t i = 0; i < memos.size(); ++i) {
            line.Format("%i、%s\r\n", static_cast<int>(i + 1), memos[i].GetString());
            tip->text += line;
        }
        tip->title = "备忘录提示";
        return TRUE;
    }
    // Only the height is tested here, not the distance to the bar's centre. The title stays empty
    // for this tip.
    if (y >= top && y < top + kTopStrip) {
        const int marked = FindMarkedBar(bar, kMarkInformation);
        if (marked < 0)
            return FALSE;
        const std::vector<CString> titles = m_pInfoSource->InformationTitles(marked);
        CString line;
        for (size_t i = 0; i < titles.size(); ++i) {
            line.Format("%i、%s", static_cast<int>(i + 1), titles[i].GetString());
            line.Trim();
            if (i > 0)
                tip->text += "\r\n";
            tip->text += line;
        }
        return tip->text.IsEmpty() ? FALSE : TRUE;
    }
    return FALSE;
}

// Tests the same strips as GetInfoMineTip, but a signal mark leads to no action. infoBar is
// written only together with Information, and it receives the marked bar, which may be a neighbour
// of the given one.
CDrawTechKLine::MineAction CDrawTechKLine::InfoMineAt(int bar, int x, int y, int* infoBar) const
{
    if (!m_indicator || !m_indicator->IsMainChart() || !m_pInfoSource || !m_pBars || bar < 0 || bar >= m_nBarCount)
        return MineAction::None;
    const int bottom = m_pEngine->PlotBottom();
    const int top = m_pEngine->PlotTop();
    const float barX = GetBarCentreX(bar);
    const bool overBar = barX >= 0 && x >= barX - kHalfIcon && x <= barX + kHalfIcon;
    if (overBar && y >= bottom - kBottomStrip && y < bottom) {
        const int marked = FindMarkedBar(bar, kMarkExRights);
        const ExRightsEvent* event = marked < 0 ? nullptr : m_pInfoSource->ExRights(marked);
        // An event whose four figures are all zero has nothing to show and counts as no event.
        const bool empty = !event || (event->m_fBonus == 0 && event->m_fRights == 0 && event->m_fPrice == 0 &&
                                      event->m_fDividend == 0);
        if (!empty)
            return MineAction::ExRightsData;
    } else if (overBar && y >= bottom - 2 * kBottomStrip && y < bottom - kBottomStrip) {
        if (m_pBars[bar].m_wFlags & kMarkMemo)
            return MineAction::Memo;
    } else if (y >= top && y < top + kTopStrip) {
        const int marked = FindMarkedBar(bar, kMarkInformation);
        if (marked >= 0 && !m_pInfoSource->InformationTitles(marked).empty()) {
            if (infoBar)
                *infoBar = marked;
            return MineAction::Information;
        }
    }
    return MineAction::None;
}
