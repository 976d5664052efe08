// The technical-analysis pane's menu commands, its context menus and the
// history of zoom records that the figures' zoom tracking hands it.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "draw/base/PaneFormulaRecord.h"
#include "draw/base/PublicData.h"
#include "formula/engine/Expression.h"
#include "draw/base/QKView.h"
#include "platform/gdi/DC.h"
#include "draw/panes/CutTechAnalysis.h"
#include "platform/base/Geometry.h"
#include "platform/window/WinUser.h"

namespace {

constexpr UINT kMenuPeriods = 26033;
constexpr UINT kMenuSimple = 26034;
constexpr UINT kMenuChart = 24400;
constexpr UINT kCmdShiftLeft = 28742;   // "左移"
constexpr UINT kCmdShiftRight = 28743;  // "右移"
constexpr UINT kCmdZoomIn = 30252;      // "放大"
constexpr UINT kCmdZoomOut = 30253;     // "缩小"
constexpr UINT kCmdInverseRate = 28734; // "反汇率"
constexpr UINT kCmdDeleteFigure = 28722;
// The value-axis menu's scales.
constexpr UINT kCmdAxisPlain = 28732;    // "普通K线"
constexpr UINT kCmdAxisPercent = 28733;  // "百分比线"
constexpr UINT kCmdAxisRatio = 28744;    // "等比K线"
constexpr UINT kCmdAxisEqual = 28745;    // "等分K线"
constexpr UINT kCmdAxisLog = 28746;      // "对数K线"
constexpr UINT kCmdAxisGolden = 28747;   // "黄金分割K线"
constexpr UINT kCmdAxisFlip = 28736;     // "坐标翻转"
// The engine's style bit of an absolute (price) scale; clear: percentages.
constexpr UINT kEngineAbsoluteScale = 0x2000000;
// The price chart's types: "Ｋ线图" .. "压缩线", then "圈叉线"; 28729 and
// 28730 between them are the data-edit and hide commands.
constexpr UINT kCmdChartKLine = 28724;
constexpr UINT kCmdChartXO = 28731;
constexpr UINT kCmdEditData = 28729;
constexpr UINT kCmdStageStatistics = 28716;
constexpr UINT kCmdHideMainChart = 28730;

// The 13 bytes of a record without the record it chains.
std::unique_ptr<ZoomRecord> CopyOf(const ZoomRecord& r)
{
    auto copy = std::make_unique<ZoomRecord>();
    copy->kind = r.kind;
    copy->value = r.value;
    copy->endBar = r.endBar;
    return copy;
}

}  // namespace

int CCutTechAnalysis::OnZoomRecord(int key, ZoomRecord& record)
{
    if (key == 1024) {
        if (record.kind == 5) {
            ClearZoomHistory();
            return 1;
        }
        if (record.kind != 3 && record.kind != 4)
            return 0;
    } else if (key != 1025 || (record.kind != 1 && record.kind != 2)) {
        return 0;
    }
    for (const auto& f : m_figures)
        f->SetBarPitch(record);
    // The record that undoes this zoom is kept for Esc and the next step back.
    if (key == 1025 && record.chained)
        m_zoomHistory.push_back(CopyOf(*record.chained));
    Repaint();
    return 1;
}

BOOL CCutTechAnalysis::PopZoomRecord()
{
    if (m_zoomHistory.empty())
        return FALSE;
    std::unique_ptr<ZoomRecord> newest = std::move(m_zoomHistory.back());
    m_zoomHistory.pop_back();
    for (const auto& f : m_figures)
        f->SetBarPitch(*newest);
    Repaint();
    return TRUE;
}

int CCutTechAnalysis::EndTracking()
{
    if (PopZoomRecord())
        return 1;
    return CCutBase::EndTracking();
}

int CCutTechAnalysis::GetContextMenuId(UINT, int x, int y)
{
    if (m_bySimpleMode == 1)
        return static_cast<int>(kMenuSimple);
    const RECT axis = TimeAxisRect();
    if (::PtInRect(&axis, POINT{x, y}))
        return static_cast<int>(kMenuPeriods);
    return static_cast<int>(kMenuChart);
}

void CCutTechAnalysis::SetAxisScale(UINT id)
{
    switch (id) {
    case kCmdAxisPlain:
    case kCmdAxisPercent: {
        // The main group goes back to the plain scale; the group of the
        // figure whose axis was clicked shows prices or percentages.
        m_nMainAxisMode = 0;
        const POINT click = CDrawTechKLine::LastAxisClick();
        const CDrawTechKLine* clicked = FindFigureAt(click.x, click.y);
        const int group = clicked != nullptr ? GroupOf(clicked->GetObjectId()) : -1;
        if (group >= 0)
            for (const FigureEntry& entry : m_groups[static_cast<size_t>(group)].members)
                m_absoluteScale[entry.id] = id == kCmdAxisPlain;
        break;
    }
    default:
        // The ratio, equal-part, logarithmic and golden-section scales are the main group's.
        m_nMainAxisMode = id == kCmdAxisRatio ? 4 : id == kCmdAxisEqual ? 8 : id == kCmdAxisLog ? 5 : 7;
        if (!m_groups.empty())
            for (const FigureEntry& entry : m_groups.front().members)
                m_absoluteScale[entry.id] = true;
        break;
    }
    ApplyAxisScales();
}

void CCutTechAnalysis::FlipClickedGroup()
{
    // The group of the figure whose value axis was right-clicked turns over as one.
    const POINT click = CDrawTechKLine::LastAxisClick();
    const CDrawTechKLine* clicked = FindFigureAt(click.x, click.y);
    const int group = clicked != nullptr ? GroupOf(clicked->GetObjectId()) : -1;
    if (group < 0)
        return;
    for (const FigureEntry& entry : m_groups[static_cast<size_t>(group)].members)
        if (CDrawTechKLine* figure = FindFigure(entry.id)) {
            figure->ToggleAxisFlipped();
            figure->RecalAxisScalePos();
        }
    Repaint();
}

void CCutTechAnalysis::ApplyAxisScales()
{
    for (size_t g = 0; g < m_groups.size(); ++g) {
        for (const FigureEntry& entry : m_groups[g].members) {
            CDrawTechKLine* figure = FindFigure(entry.id);
            CStdChartDrawer* engine = figure != nullptr ? figure->GetEngine() : nullptr;
            if (engine == nullptr)
                continue;
            if (g == 0)
                engine->SetAxisMode(m_nMainAxisMode);
            // The main group's axes read changes against the reference.
            engine->SetInFirstGroup(g == 0);
            if (const auto found = m_absoluteScale.find(entry.id); found != m_absoluteScale.end()) {
                if (found->second)
                    engine->AddStyle(kEngineAbsoluteScale);
                else
                    engine->RemoveStyle(kEngineAbsoluteScale);
            }
            figure->RecalAxisScalePos();
        }
    }
    Repaint();
}

BOOL CCutTechAnalysis::OnCommand(UINT id, LPARAM record)
{
    if (record == 0)
        return FALSE;
    // A stock chosen to be overlaid: a K-line figure of its own over the
    // main chart.
    if (id == kOverlayCommandTarget) {
        const PaneStockCommand* command = tidemark::window::PayloadFrom<ObjectActionMessage>(record);
        if (command->code != kOverlayStockCommand || command->stock == nullptr)
            return FALSE;
        AddOverlayStock(command->stock);
        return TRUE;
    }
    switch (id) {
    case pane_formula::ToViews::code: {
        const CExpression* formula = tidemark::window::PayloadOf<pane_formula::ToViews>(id, record)->formula;
        if (formula == nullptr || formula->GetName().IsEmpty())
            return FALSE;
        PutFormula(formula->GetName().GetString(), false);
        return TRUE;
    }
    case indicator_set::FromChart::code: {
        IndicatorSetRecord* set = tidemark::window::PayloadOf<indicator_set::FromChart>(id, record);
        set->text = ArrangementText().c_str();
        return set->text.IsEmpty() ? FALSE : TRUE;
    }
    case indicator_set::ToChart::code: {
        const IndicatorSetRecord* set = tidemark::window::PayloadOf<indicator_set::ToChart>(id, record);
        std::vector<std::vector<std::string>> groups;
        std::vector<std::string> group;
        std::string item;
        for (const char c : std::string(set->text.GetString()) + ";") {
            if (c == ',' || c == ';') {
                if (!item.empty())
                    group.push_back(item);
                item.clear();
                if (c == ';' && !group.empty())
                    groups.push_back(std::exchange(group, {}));
            } else {
                item += c;
            }
        }
        return LoadIndicatorSet(groups);
    }
    default:
        return FALSE;
    }
}

int CCutTechAnalysis::OnMenuCommand(UINT id, LPARAM param)
{
    switch (id) {
    case kCmdStageStatistics:
        // The page asks the figure under the right press for the interval
        // and shows its statistics.
        if (m_pView != nullptr)
            m_pView->ExecutePageCommand(kCmdStageStatistics, reinterpret_cast<WPARAM>(static_cast<CQKDrawObj*>(this)), 0);
        return 1;
    case kCmdZoomIn:
        OnKeyDown(VK_UP, 0, 0);
        return 1;
    case kCmdZoomOut:
        OnKeyDown(VK_DOWN, 0, 0);
        return 1;
    case kCmdShiftLeft:
    case kCmdShiftRight: {
        const CDrawTechKLine* main = MainFigure();
        if (main == nullptr)
            return 1;
        // A quarter of the main chart's bars, truncated toward zero.
        const int quarter = main->VisibleBars() / 4;
        const int last = MainData() != nullptr ? MainData()->BarCount() - 1 : 0;
        for (const auto& f : m_figures) {
            const int target =
                id == kCmdShiftLeft ? f->FirstBar() - quarter : f->FirstBar() + f->VisibleBars() + quarter;
            // Never past the newest bar: the chart keeps no empty slots at its end.
            f->ScrollToBar(std::clamp(target, 0, std::max(last, 0)));
        }
        Repaint();
        return 1;
    }
    case kBarModePlain:
    case kBarModeCompressed:
        SetBarMode(static_cast<int>(id));
        return 0;
    case kCmdAxisPlain:
    case kCmdAxisPercent:
    case kCmdAxisRatio:
    case kCmdAxisEqual:
    case kCmdAxisLog:
    case kCmdAxisGolden:
        SetAxisScale(id);
        LayoutChildren(m_rect, m_pView, 0);
        return 0;
    // Toggles say they were handled: a command passed on comes back from the
    // view and would turn them back.
    case kCmdAxisFlip:
        FlipClickedGroup();
        LayoutChildren(m_rect, m_pView, 0);
        return 1;
    case kCmdInverseRate:
        SetInverseRate(!m_bInverseRate);
        LayoutChildren(m_rect, m_pView, 0);
        return 1;
    case kCmdDeleteFigure:
        // The figure the right button was pressed on, else the one with a selected line.
        DeleteFigure(param != 0 ? static_cast<UINT>(param) : m_nContextFigure != 0 ? m_nContextFigure : static_cast<UINT>(-2),
                     0);
        m_nContextFigure = 0;
        return 1;
    default:
        break;
    }
    if (const int result = OnLineStudyCommand(id); result >= 0)
        return result;
    if (id >= 29036 && id <= 29066)
        return OnCommonIndicatorCommand(id);
    if (id >= kCmdChartKLine && id <= kCmdChartXO && id != kCmdEditData && id != kCmdHideMainChart) {
        // The price chart's type: the main figure's indicator draws it and
        // the chart-type menu marks it.
        CDrawTechKLine* main = MainFigure();
        if (main == nullptr || main->GetIndicator() == nullptr)
            return 1;
        main->GetIndicator()->SetChartType(id);
        Repaint();
        return 1;
    }
    // Anything else is the figures' own: the right-clicked figure first,
    // then the visible ones in order.
    if (CDrawTechKLine* context = m_nContextFigure != 0 ? FindFigure(m_nContextFigure) : nullptr;
        context != nullptr && context->IsVisible() && context->OnMenuCommand(id, static_cast<int>(param)))
        return 1;
    for (const auto& f : m_figures)
        if (f->IsVisible() && f->OnMenuCommand(id, param))
            return 1;
    return 0;
}

RECT CCutTechAnalysis::MagnifierRect() const
{
    return RECT{m_rect.left + 77, m_rect.top + 21, m_rect.left + 227, m_rect.top + 141};
}

bool CCutTechAnalysis::IsMagnifierShown() const
{
    const CDrawTechKLine* main = MainFigure();
    return m_dwPaneStyle != 0 && main != nullptr && m_nCursorBar >= 0 && main->Pitch() > 0.0 && main->Pitch() <= 3.0;
}

void CCutTechAnalysis::DrawMagnifier(CDC* dc)
{
    if (!IsMagnifierShown())
        return;
    CPublicData* pd = GetPublicData();
    const RECT box = MagnifierRect();
    dc->FillSolidRect(&box, pd->ColorOf(4));
    CDrawTechKLine* volume = FindFigure(kFigureVolume);
    const int height = box.bottom - box.top;
    // The price bars take two thirds, the volumes the rest.
    const int priceBottom = volume != nullptr ? box.top + height * 2 / 3 : box.bottom;
    const RECT price{box.left, box.top, box.right, priceBottom};
    MainFigure()->PaintAtBar(dc, m_nCursorBar, &price);
    if (volume != nullptr) {
        const RECT lower{box.left, priceBottom + 1, box.right, box.bottom};
        dc->FillSolidRect(&lower, pd->ColorOf(4));
        volume->PaintAtBar(dc, m_nCursorBar, &lower);
        CPen line(PS_SOLID, 1, pd->ColorOf(17));
        CPen* old = dc->SelectObject(&line);
        dc->MoveTo(box.left, priceBottom);
        dc->LineTo(box.right - 2, priceBottom);
        dc->SelectObject(old);
    }
    CBrush frame;
    frame.CreateSolidBrush(pd->ColorOf(17));
    dc->FrameRect(&box, &frame);
}
