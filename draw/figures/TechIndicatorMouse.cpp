// The indicator object under the mouse: which of its lines (or bars) the
// point is on, the link a drawn text offers there, and the commands it
// hands to the main context (parameters, notes, formula editing).
#include <vector>

#include "draw/figures/TechAnalysisObj.h"
#include "draw/figures/TechKLine.h"

namespace {

constexpr UINT kEditParamsCommand = 28721;
// Marks drawn on the main chart are tested against the bars they mark.
constexpr UINT kMarksBars = 0x40000;

CTechAnalysisObj::CommandRunner& Runner()
{
    static CTechAnalysisObj::CommandRunner runner;
    return runner;
}

// The x of every bar of the window, indexed by the bar itself (the engine's
// hit tests take them so); bars before the window are never read.
std::vector<float> WindowPositions(const CDrawTechKLine& figure, int first, int end)
{
    std::vector<float> xs(static_cast<size_t>(std::max(end, 0)), 0.0f);
    const auto& slots = figure.m_barPositions;
    for (int bar = first; bar < end; ++bar) {
        const size_t slot = static_cast<size_t>(bar - first);
        if (slot + 1 < slots.size())
            xs[static_cast<size_t>(bar)] = slots[slot].x;
    }
    return xs;
}

}  // namespace

void CTechAnalysisObj::SetCommandRunner(CommandRunner runner) { Runner() = std::move(runner); }

BOOL CTechAnalysisObj::RunMainContextCommand(UINT id, const CString& name)
{
    return Runner() ? Runner()(id, name) : FALSE;
}

BOOL CTechAnalysisObj::EditParams() { return RunMainContextCommand(kEditParamsCommand, m_title.m_strName); }

CTechAnalysisObj::LineHit CTechAnalysisObj::HitTestLines(int x, int y, int first, int count, UINT flags) const
{
    LineHit hit;
    if (!m_pOwner || !m_pOwner->GetEngine() || first < 0 || count < 1 || first + count > m_dataCount)
        return hit;
    if (m_rangeMax == TECH_NO_MAX || m_rangeMin == TECH_NO_MIN)
        return hit;
    CStdChartDrawer& engine = *m_pOwner->GetEngine();
    const int end = first + count;
    const std::vector<float> xs = WindowPositions(*m_pOwner, first, end);
    const UINT own = (m_typeFlags & (TECH_SELECTION | TECH_TRADING | TECH_COLOR_KLINE)) ? kMarksBars : 0;
    const int w = static_cast<int>(m_pOwner->Body());
    short index = 0;
    // The engine selects a line by its number among the drawn lines, the
    // number the painter marks the selected line by; variables in between
    // would otherwise shift the marks onto another line or none.
    short ordinal = 0;
    for (const auto& line : m_lines) {
        const short lineIndex = index++;
        if (!line->HasSeries() || !line->IsDrawn())
            continue;
        const short drawn = ordinal++;
        const int n = std::min(end, static_cast<int>(line->series.size()));
        const int result = engine.HitTestLine(flags | own, line->flags | own, POINT{x, y}, xs.data(), n,
                                              line->series.data(), first, end, m_pOwner->Bars(), w, drawn);
        if (result >= 0)
            return LineHit{result, lineIndex};
    }
    return hit;
}

CTechAnalysisObj::LineHit CTechAnalysisKLine::HitTestLines(int x, int y, int first, int count, UINT flags) const
{
    if (!m_pOwner || !m_pOwner->GetEngine() || !m_pOwner->Bars() || first < 0 || count < 1)
        return LineHit{};
    const int end = std::min(first + count, m_pOwner->BarCount());
    if (!m_pOwner->IsSimpleModePane()) {
        const std::vector<float> xs = WindowPositions(*m_pOwner, first, end);
        const int bar = m_pOwner->GetEngine()->HitTestBars(flags, POINT{x, y}, xs.data(), end, m_pOwner->Bars(),
                                                           first, end, static_cast<int>(m_pOwner->Body()), 0);
        if (bar >= 0)
            return LineHit{bar, -1};
    }
    return CTechAnalysisObj::HitTestLines(x, y, first, count, flags);
}

int CTechAnalysisObj::GetHoverState(int x, int y) const
{
    if (!m_pOwner || !m_pOwner->GetEngine())
        return -1;
    return m_pOwner->GetEngine()->FindLinkAt(x, y) == 1 ? 1 : -1;
}

CString CTechAnalysisObj::GetLinkText() const
{
    return m_pOwner && m_pOwner->GetEngine() ? m_pOwner->GetEngine()->GetLinkText() : CString();
}

int CTechAnalysisObj::DrawTitle(int cursorBar, int divisor, int decimals, int xOffset, int separatorIcon,
                                UINT frameFlag)
{
    if (!m_pOwner || !m_pOwner->GetEngine())
        return 0;
    const double unit = divisor != 0 ? divisor : 1;
    std::vector<TitleLine> lines;
    // Only the cursor bar's value is read: the rest stay missing.
    std::vector<std::vector<CalcValue>> shown;
    if (!(m_typeFlags & (TECH_SELECTION | TECH_TRADING | TECH_COLOR_KLINE))) {
        shown.reserve(m_lines.size());
        for (const auto& line : m_lines) {
            if (!line->IsDrawn())
                continue;
            TitleLine t;
            t.name = TitleNameOf(line->name);
            t.color = line->color;
            if (cursorBar >= 0 && static_cast<size_t>(cursorBar) < line->series.size() &&
                line->series[static_cast<size_t>(cursorBar)].IsValid()) {
                shown.emplace_back(static_cast<size_t>(cursorBar) + 1, CalcValue());
                shown.back()[static_cast<size_t>(cursorBar)] =
                    CalcValue(line->series[static_cast<size_t>(cursorBar)].value / unit);
                t.values = shown.back().data();
                t.count = cursorBar + 1;
            }
            lines.push_back(t);
        }
    }
    m_title.m_wFlags |= kTitleAsAsked;
    return m_pOwner->GetEngine()->DrawIndicatorTitle(m_title, lines, cursorBar, decimals, xOffset, separatorIcon,
                                                     frameFlag);
}
