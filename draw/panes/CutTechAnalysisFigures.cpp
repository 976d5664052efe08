// The technical-analysis pane for its figures: the drags they pass back
// (scrolling, stretching, value-axis moves), the period starts of their
// time axis, and formulas put into the pane as sub-charts.

#include <algorithm>
#include <iterator>

#include "core/ExRightsTable.h"
#include "draw/base/PublicData.h"
#include "draw/panes/CutTechAnalysis.h"
#include "platform/base/Geometry.h"
#include "platform/window/WinUser.h"

namespace {

// The function-local static is built on first use and shared by the setter below and
// OnCommonIndicatorCommand, which tests that it is set before calling it.
CommonIndicatorSource& CommonIndicators()
{
    static CommonIndicatorSource source;
    return source;
}

// The civil date and time of a bar; month 0 when it is not a date.
bar_time::CivilTime BarTime(int32_t date, bool minutes)
{
    bar_time::CivilTime t;
    if (minutes) {
        t = bar_time::UnpackMinute(static_cast<uint32_t>(date));
    } else if (date > 0) {
        // A day-dated bar holds its date as decimal digits: 20240315 gives year 2024, then 202403
        // % 100 = 3 for the month and 15 for the day.
        t.year = date / 10000;
        t.month = date / 100 % 100;
        t.day = date % 100;
    }
    // Only the ranges are checked, not the length of the month. Anything outside them comes back
    // as a default value, whose month FindPeriodStart tests to skip the bar.
    const bool valid = t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31;
    return valid ? t : bar_time::CivilTime{};
}

}  // namespace

void SetCommonIndicatorSource(CommonIndicatorSource source) { CommonIndicators() = std::move(source); }

// --- drags of the figures ------------------------------------------------------

void CCutTechAnalysis::ScrollFigures(int firstBar, int)
{
    for (const auto& f : m_figures)
        f->SetFirstBar(firstBar);
}

// The figure passed in is not consulted, because the widening applies to the whole pane.
void CCutTechAnalysis::ScrollFigure(CDrawTechKLine*, int dx, int)
{
    // A stretch of the time axis widens the pitch by the distance; every
    // figure takes it, so the bars stay one above the other.
    ZoomRecord widen;
    widen.kind = 3;
    widen.value = static_cast<float>(dx);
    for (const auto& f : m_figures)
        f->SetBarPitch(widen);
    Repaint();
}

void CCutTechAnalysis::ScrollGroup(CDrawTechKLine* member, int firstBar)
{
    if (member == nullptr)
        return;
    const int g = GroupOf(member->GetObjectId());
    if (g < 0)
        return;
    // Group members are entries with ids, not figure pointers, so each one is looked up and an
    // entry without a live figure is passed over.
    for (const FigureEntry& entry : m_groups[static_cast<size_t>(g)].members)
        if (CDrawTechKLine* f = FindFigure(entry.id))
            f->SetFirstBar(firstBar);
}

void CCutTechAnalysis::DragValueAxes(CDrawTechKLine* member, int dy, int action)
{
    // Every figure sharing the member's rectangle moves its value axis by
    // the same distance, so a chart and its overlays stay on one scale.
    if (member == nullptr)
        return;
    const UINT id = member->GetObjectId();
    for (const Group& group : m_groups) {
        const bool holds = std::any_of(group.members.begin(), group.members.end(),
                                       [id](const FigureEntry& entry) { return entry.id == id; });
        if (!holds)
            continue;
        for (const FigureEntry& entry : group.members)
            if (CDrawTechKLine* f = FindFigure(entry.id))
                f->OnScrollAction(dy, action);
    }
    Repaint();
}

bool CCutTechAnalysis::IsActiveFigure(const CDrawTechKLine* figure) const
{
    // Id 0 stands for no active figure, so it never matches, not even a figure whose own id is 0.
    return figure != nullptr && m_nActiveFigure != 0 && figure->GetObjectId() == m_nActiveFigure;
}

void CCutTechAnalysis::SetActiveFigure(UINT id)
{
    if (m_nActiveFigure == id)
        return;
    m_nActiveFigure = id;
    Repaint();
}

CDrawTechKLine* CCutTechAnalysis::FindFigureAt(int x, int y) const
{
    // Figures of one group can share a rectangle; the earliest visible one in m_figures wins.
    // PtInRect leaves out the right and bottom edges, so two figures that meet at an edge do not
    // both claim the point.
    for (const auto& f : m_figures)
        if (f->IsVisible() && ::PtInRect(&f->m_rect, POINT{x, y}))
            return f.get();
    return nullptr;
}

BOOL CCutTechAnalysis::DeleteFigure(CDrawTechKLine* figure)
{
    // The main figure and figures outside the groups are refused. TRUE below can also mean that
    // the deletion is only noted in m_nPendingDelete, so the figure may still exist when this
    // returns.
    if (figure == nullptr || GroupOf(figure->GetObjectId()) < 0 || figure->GetObjectId() == kFigureMain)
        return FALSE;
    if (m_bInFigureHandler) {
        // Deleting now would free the figure under its own running code.
        m_nPendingDelete = figure->GetObjectId();
        return TRUE;
    }
    return DeleteFigure(figure->GetObjectId(), 0) != 0;
}

std::vector<CDrawTechKLine*> CCutTechAnalysis::GroupOf(CDrawTechKLine* figure) const
{
    // An overlay belongs to the main group, after its own members.
    const bool overlay = figure != nullptr && OverlayHolderOf(figure->GetObjectId()) != nullptr;
    const int g = overlay ? 0 : figure != nullptr ? GroupOf(figure->GetObjectId()) : -1;
    // A figure without a group comes back as a list of itself alone, and a null figure as a list
    // holding one null, so the result is not empty on this path.
    if (g < 0 || static_cast<size_t>(g) >= m_groups.size())
        return {figure};
    std::vector<CDrawTechKLine*> members;
    for (const FigureEntry& entry : m_groups[static_cast<size_t>(g)].members)
        if (CDrawTechKLine* f = FindFigure(entry.id))
            members.push_back(f);
    // Overlays are not entries of the main group; their figure ids sit in the holders from index 1
    // on, so they are appended here to make the list complete.
    if (g == 0)
        for (size_t h = 1; h < m_holders.size(); ++h)
            if (CDrawTechKLine* f = FindFigure(m_holders[h]->m_nFigureId))
                members.push_back(f);
    return members;
}

// --- one sub-chart alone -----------------------------------------------------------

BOOL CCutTechAnalysis::OnLButtonDblClk(UINT, int x, int y, void*)
{
    // The figures first: their information mines, title regions (the
    // indicator's parameters) and the pan state's refit.
    for (size_t i = 0; i < m_figures.size(); ++i) {
        CDrawTechKLine* f = m_figures[i].get();
        if (!f->IsVisible() || !::PtInRect(&f->m_rect, POINT{x, y}))
            continue;
        uint8_t action = 255;
        // The first figure that handles the click ends it, so the switch to a single sub-chart
        // below happens only when no figure wanted the double click.
        if (RunFigureHandler([&] { return f->OnLButtonDblClk(1, x, y, &action); })) {
            Repaint();
            return TRUE;
        }
    }
    const CDrawTechKLine* figure = FindFigureAt(x, y);
    if (figure == nullptr || GroupOf(figure->GetObjectId()) <= 0)
        return FALSE;
    const int g = GroupOf(figure->GetObjectId());
    // A non-empty m_savedSubCharts is the sign that one sub-chart is shown alone. With groups
    // main, A, B, C, a double click on B saves A, B, C and leaves main and B; the next one on a
    // sub-chart cuts back to main and appends A, B, C in their old order.
    if (!m_savedSubCharts.empty()) {
        m_groups.resize(1);
        std::move(m_savedSubCharts.begin(), m_savedSubCharts.end(), std::back_inserter(m_groups));
        m_savedSubCharts.clear();
    } else {
        // The entry is copied, not referenced, because resize(1) below destroys the group it comes
        // from. Only the group's first figure is shown alone; its other members return with the
        // saved groups.
        const FigureEntry alone = m_groups[static_cast<size_t>(g)].members.front();
        m_savedSubCharts.assign(m_groups.begin() + 1, m_groups.end());
        m_groups.resize(1);
        m_groups.push_back(Group{{alone}, {}});
    }
    RebuildFigures();
    return TRUE;
}

// --- information mines -----------------------------------------------------------

const ExRightsEvent* CCutTechAnalysis::ExRights(int bar) const
{
    const KLineDataHolder* data = MainData();
    // Events are matched only for periods from kDay to kMultiDay, and a bar index out of range
    // yields null instead of reading past the data.
    if (data == nullptr || bar < 0 || bar >= data->BarCount() || m_nPeriod < bar_time::kDay ||
        m_nPeriod > bar_time::kMultiDay)
        return nullptr;
    const CPtrArray* events = GetExRightsListPtr(&data->m_stock);
    if (events == nullptr)
        return nullptr;
    const std::span<const KLineRecord> bars = data->Bars();
    const int32_t date = bars[static_cast<size_t>(bar)].m_nDate;
    // An event belongs to the first bar dated on or after it. With neighbouring bars dated
    // 20240308 and 20240315, one of 20240312 falls to the second bar. Bar 0 has no predecessor, so
    // its window opens at 0 and takes in earlier events too; the first match in list order is
    // returned.
    const int32_t after = bar > 0 ? bars[static_cast<size_t>(bar) - 1].m_nDate : 0;
    for (INT_PTR i = 0; i < events->GetSize(); ++i) {
        const auto* event = static_cast<const ExRightsEvent*>(events->GetAt(i));
        if (event != nullptr && event->m_nDate > after && event->m_nDate <= date)
            return event;
    }
    return nullptr;
}

void CCutTechAnalysis::MarkExRightsBars(KLineDataHolder* holder, size_t from) const
{
    constexpr uint16_t kMarkExRights = 0x80;
    // ExRights looks up each index in MainData(), so the holder must carry the same bars at the
    // same positions. The mark is only ever added here, and bars before from are left as they are.
    std::vector<KLineRecord>& bars = holder->MutableBars();
    for (size_t i = from; i < bars.size(); ++i)
        if (ExRights(static_cast<int>(i)) != nullptr)
            bars[i].m_wFlags |= kMarkExRights;
}

BOOL CCutTechAnalysis::GetInfoMineTip(int x, int y, ChartTipText* tip) const
{
    const CDrawTechKLine* main = MainFigure();
    if (main == nullptr || tip == nullptr)
        return FALSE;
    const int bar = main->BarFromX(x, y, TRUE);
    return bar >= 0 && main->GetInfoMineTip(tip, bar, x, y);
}

// --- the moving cost distribution --------------------------------------------------

bool CCutTechAnalysis::ShowsCostDistribution() const
{
    return m_nPeriod == bar_time::kDay && MainData() != nullptr && MainData()->BarCount() > 0;
}

CDrawTechKLine* CCutTechAnalysis::CostPanel() const
{
    if (m_pView == nullptr)
        return nullptr;
    // dynamic_cast turns a null or unrelated object into null, so children can be passed in
    // without a check of their own.
    auto asPanel = [](CObject* object) -> CDrawTechKLine* {
        auto* figure = dynamic_cast<CDrawTechKLine*>(object);
        return figure != nullptr && figure->IsCostPanel() ? figure : nullptr;
    };
    // The page's own objects, then those of the right bar linked to it,
    // whose 成 tab holds the panel.
    for (CQKView* view : {m_pView, m_pView->GetLinkedViewObj()}) {
        if (view == nullptr)
            continue;
        CPtrList* objects = view->GetDrawObjList();
        for (POSITION pos = objects->GetHeadPosition(); pos != nullptr;) {
            // GetNext moves pos on before the object is examined, so the continue below cannot
            // stall the loop.
            auto* object = static_cast<CQKBase*>(objects->GetNext(pos));
            // This pane is in the list as well; skipping it keeps its own figures from being taken
            // for the panel.
            if (object == this)
                continue;
            if (CDrawTechKLine* panel = asPanel(object))
                return panel;
            // A pane of the page holds it among its figures.
            CObArray& children = object->GetChildren();
            for (INT_PTR i = 0; i < children.GetSize(); ++i)
                if (CDrawTechKLine* panel = asPanel(children[i]))
                    return panel;
        }
    }
    return nullptr;
}

void CCutTechAnalysis::UpdateCostDistribution()
{
    CDrawTechKLine* panel = CostPanel();
    if (panel == nullptr)
        return;
    constexpr uint32_t kCostInPanel = 0x400000;
    constexpr uint32_t kCostOverChart = 0x200000;
    const CPublicData* data = GetPublicData();
    const CDrawTechKLine* main = MainFigure();
    // The panel is filled only when the period and data allow it, the data is not suspended, and
    // the in-panel option is set with the over-chart option clear. In every other case its chart
    // is dropped, so no earlier distribution stays on show.
    if (main != nullptr && ShowsCostDistribution() && !IsDataSuspended() && data->TestOption(kCostInPanel) &&
        !data->TestOption(kCostOverChart))
        panel->PrepareCostPanelFrom(*main);
    else
        panel->DropCostPanelChart();
}

bool CCutTechAnalysis::MainObjectRect(RECT* out) const
{
    if (out == nullptr)
        return false;
    *out = m_rect;
    return true;
}

// --- period starts -------------------------------------------------------------

int CCutTechAnalysis::FindPeriodStart(int bar, CString* text) const
{
    const KLineDataHolder* data = MainData();
    if (data == nullptr || bar < 0 || bar >= data->BarCount())
        return -1;
    if (m_nPeriod < 1 || m_nPeriod > 10)
        return -1;
    const bool minutes = bar_time::IsMinuteDated(m_nPeriod, m_nPeriodSubMode);
    const std::span<const KLineRecord> bars = data->Bars();
    // The reference is the period of the bar before the starting one and stays fixed during the
    // search. With daily bars, 20240131 before and 20240201 at bar, the months differ at once and
    // bar itself is returned with "2024/02".
    bar_time::CivilTime reference{1980, 1, 1};
    int referenceTime = 65;  // no hh:mm a bar can have
    if (bar > 0) {
        const int32_t before = bars[static_cast<size_t>(bar) - 1].m_nDate;
        reference = BarTime(before, minutes);
        referenceTime = before % 10000;
    }
    for (int i = bar; i < data->BarCount(); ++i) {
        const int32_t date = bars[static_cast<size_t>(i)].m_nDate;
        const bar_time::CivilTime t = BarTime(date, minutes);
        if (t.month == 0)
            continue;
        CString label;
        if (m_nPeriod == bar_time::kDay) {
            if (t.month == reference.month)
                continue;
            label.Format("%04d/%02d", t.year, t.month);
        } else if (m_nPeriod >= bar_time::kWeek && m_nPeriod <= bar_time::kMultiDay) {
            if (t.year == reference.year)
                continue;
            label.Format("%04d", t.year);
        } else {
            // The remaining periods compare the last four digits, the hhmm part: 0935 after 0930
            // starts a new label, while an equal time is passed over.
            if (date % 10000 == referenceTime)
                continue;
            label.Format("%02d:%02d", t.hour, t.minute);
        }
        // The text is optional and is written only on success; when -1 is returned the caller's
        // string is unchanged.
        if (text != nullptr)
            *text = label;
        return i;
    }
    return -1;
}

// --- formulas put into the pane --------------------------------------------------

int CCutTechAnalysis::PutFormula(const std::string& name, bool newSubChart)
{
    if (name.empty() || m_groups.empty())
        return 0;
    // A target still negative after the search means that a new group is appended, which also
    // covers a pane with no sub-chart to take the formula.
    int target = -1;
    if (!newSubChart) {
        // The first sub-chart: the one with a selected line, else the first shown.
        const CDrawTechKLine* sub = nullptr;
        for (const auto& f : m_figures)
            if (f->GetObjectId() != kFigureMain && f->IsVisible() && f->GetEngine() &&
                f->GetEngine()->m_nSelectedLine >= 0) {
                sub = f.get();
                break;
            }
        for (const auto& f : m_figures)
            if (sub == nullptr && f->GetObjectId() != kFigureMain && f->IsVisible())
                sub = f.get();
        if (sub != nullptr) {
            const int g = GroupOf(sub->GetObjectId());
            if (g == 0) {
                // A figure of the main group hands over to the last group.
                if (m_groups.size() > 1 && !m_groups.back().members.empty())
                    target = static_cast<int>(m_groups.size()) - 1;
            } else {
                target = g;
            }
        }
    }
    if (target < 0) {
        m_groups.push_back(Group{{FigureEntry{name, 0}}, {}});
    } else {
        // The indicator of the group's first figure is replaced; the figure keeps its place.
        FigureEntry& entry = m_groups[static_cast<size_t>(target)].members.front();
        // The same indicator is already in place, so the figures are not rebuilt and 0 reports
        // that nothing changed.
        if (entry.name == name)
            return 0;
        entry.name = name;
    }
    RebuildFigures();
    return 1;
}

int CCutTechAnalysis::OnCommonIndicatorCommand(UINT id)
{
    // 29036 names no entry; 29037 is the first.
    const int index = static_cast<int>(id) - 29037;
    // Id 29036 gives index -1 and stops here, as does any command that arrives before a source has
    // been set.
    if (index < 0 || !CommonIndicators())
        return 0;
    const CString name = CommonIndicators()(index);
    if (!name.IsEmpty())
        PutFormula(name.GetString(), ::GetKeyState(VK_CONTROL) < 0);
    return 0;
}
