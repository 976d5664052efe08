// What a click, a double click or a right click does in which region of the
// K-line figure: the value axis and title menus, the title buttons, line
// dragging, the line studies' menu, the information mines, and the data tip
// of the bar under the mouse.
#include <algorithm>
#include <cstdio>

#include "draw/base/PublicData.h"
#include "draw/figures/TechKLine.h"
#include "formula/engine/Expression.h"
#include "platform/controls/Menu.h"
#include "platform/window/WinUser.h"
#include "platform/window/Wnd.h"

namespace {

constexpr UINT kMenuIndicator = 26006;
constexpr UINT kMenuChartType = 26009;
constexpr UINT kMenuAxis = 26010;
constexpr UINT kMenuStudy = 26015;
constexpr UINT kMenuPeriod = 26033;
constexpr UINT kMenuOverlay = 26080;
constexpr UINT kStudyProperties = 30313;
constexpr UINT kTitleItemCommand = 28741;
constexpr UINT kExRightsCommand = 30229;
constexpr UINT kMemoCommand = 30014;

// These two values are compared with what HitTestTitleButton returns; other results of zero or
// more are passed on as a title item command.
constexpr UINT kButtonClose = 64;
constexpr UINT kButtonInert = 512;

constexpr UINT kStyleOverlay = 0x40000;
constexpr UINT kActivePan = 0x8000;
constexpr uint16_t kDisplayMinute = 0x1;
constexpr uint32_t kOptionDragLines = 0x1000;
constexpr uint32_t kMultiValueFormula = 0x10000000;
constexpr UINT kReportOnly = 0x4000;

// One point shared by all figures, written when the axis menu is about to open and read through
// LastAxisClick.
POINT g_lastAxisClick{};
// The opener is a single one for all figures. Being a local static, it is built on first use, so
// the order in which other statics are set up does not matter.
CDrawTechKLine::LinkOpener& Opener()
{
    static CDrawTechKLine::LinkOpener opener;
    return opener;
}

// The right and bottom edges are outside, so adjoining rectangles never both claim a point.
bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// A missing action reads as code 0, which lets handlers compare codes before they test the
// pointer.
int Code(const uint8_t* action) { return action ? *action : 0; }

// Builds a format out of a pattern: "%%s:%%-10.%dlf " with 2 decimals becomes "%s:%-10.2lf ",
// ready for a name and a value.
CString NumberFormat(int decimals, const char* pattern)
{
    char format[32];
    std::snprintf(format, sizeof format, pattern, decimals);
    return format;
}

}  // namespace

void CDrawTechKLine::SetLinkOpener(LinkOpener opener) { Opener() = std::move(opener); }

POINT CDrawTechKLine::LastAxisClick() { return g_lastAxisClick; }

// Loads the menu, lets prepare adjust it and then shows it. The popup belongs to the local menu,
// so neither prepare nor anyone else may keep the pointer after the call. m_pPane must be set; it
// is not checked here.
BOOL CDrawTechKLine::ShowMenu(UINT id, int x, int y, bool mainOwner, const std::function<void(CMenu*)>& prepare)
{
    CMenu menu;
    if (!menu.LoadMenu(id))
        return FALSE;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return FALSE;
    if (prepare)
        prepare(popup);
    return m_pPane->PopupObjectMenu(popup, x, y, mainOwner);
}

BOOL CDrawTechKLine::ShowContextMenu(UINT id, int x, int y)
{
    // Without an indicator the type becomes the largest UINT. PrepareChartTypeMenu finds that
    // outside its range and sets no radio mark.
    const UINT chartType = m_indicator ? m_indicator->GetChartType() : static_cast<UINT>(-1);
    return ShowMenu(id, x, y, false, [&](CMenu* popup) {
        if (id == kMenuChartType || id == kMenuOverlay)
            PrepareChartTypeMenu(popup, chartType);
    });
}

// Gives the row this figure's own title occupies. m_nTitleWidth goes in as the right edge itself,
// not as a width added to the left, so a value at or below the left edge makes the row empty;
// callers take that as not measured yet.
RECT* CDrawTechKLine::GetTitleRect(RECT* out) const
{
    RECT title{};
    m_pEngine->GetTitleRect(&title);
    int start = title.left;
    if (m_pPane) {
        // Overlays write their titles after the chart's, in the group's order.
        const std::vector<CDrawTechKLine*> group = m_pPane->GroupOf(const_cast<CDrawTechKLine*>(this));
        // If the member before this one has no title end above zero, the start stays at the left
        // of the engine's title area.
        const auto self = std::find(group.begin(), group.end(), this);
        if (self != group.end() && self != group.begin() && (*(self - 1))->TitleEnd() > 0)
            start = (*(self - 1))->TitleEnd();
    }
    *out = RECT{start + m_nTitleOffset, title.top, m_nTitleWidth, title.bottom};
    return out;
}

// Finds which region of the figure was hit and does what that region asks. The tests run in order:
// value axis, own title row, title strip, title buttons. TRUE means the click is used up; FALSE
// lets the caller go on with lines, studies or dragging. The action receives a code for the region
// hit, and deleted tells whether the figure still exists.
BOOL CDrawTechKLine::OnFigureClick(int type, int x, int y, uint8_t* action, bool* deleted)
{
    // Cleared before anything else, so that every early return leaves a definite answer.
    if (deleted)
        *deleted = false;
    if (!m_pPane || !m_pEngine)
        return FALSE;
    const auto setAction = [action](uint8_t code) {
        if (action)
            *action = code;
    };
    if (type == 1 || type == 2) {
        // The value axis is on whichever side the layout put it; the corner
        // above the plot holds the title buttons.
        RECT axis{};
        m_pEngine->GetAxisRect(&axis, (m_pEngine->GetStyle() & CHART_RIGHT_STRIP) ? CHART_RIGHT_STRIP
                                                                                   : CHART_LEFT_STRIP);
        axis.top = m_pEngine->PlotTop();
        if (Inside(axis, x, y)) {
            setAction(kActionAxisOrTitleRow);
            // In these modes the axis still swallows the click but opens no menu.
            if (m_pPane->TrackMode() == 3 || m_pPane->IsSimpleMode())
                return TRUE;
            const bool forex = m_pPane->IsForexStock();
            // The period strip lies within the axis and is asked first. Its menu opens for both
            // types, while the axis menu needs type 2.
            if (m_pPane->IsInPeriodStrip(x, y)) {
                ShowMenu(kMenuPeriod, x, y, true, [forex](CMenu* popup) { PreparePeriodMenu(popup, forex); });
            } else if (type == 2) {
                // Stored before the menu opens, so that LastAxisClick already gives this point
                // when a command from it is handled.
                g_lastAxisClick = POINT{x, y};
                AxisMenuState state;
                state.forex = forex;
                state.axisMode = m_pEngine->GetAxisMode();
                state.engineStyle = m_pEngine->GetStyle();
                state.flipped = (m_wDisplayFlags & kDisplayFlipped) != 0;
                state.inverseRate = m_pPane->IsInverseRate();
                // The state is captured by reference, which works because ShowMenu runs the
                // callback before it returns.
                ShowMenu(kMenuAxis, x, y, false, [&state](CMenu* popup) { PrepareAxisMenu(popup, state); });
            }
            return TRUE;
        }
    }
    // The title row lies inside the title strip: it is tested first, or a
    // click on it could never highlight the figure.
    RECT row{};
    GetTitleRect(&row);
    if (row.right <= row.left && m_pPane->ViewWindow()) {
        // A figure made since the view last painted (its formula saved, say)
        // has not measured its title row, while the screen still shows the
        // row of the figure it replaced: the pending paint goes first, or
        // the click would miss the row and its menu find no figure chosen.
        ::UpdateWindow(m_pPane->ViewWindow());
        GetTitleRect(&row);
    }
    if (row.right > row.left && Inside(row, x, y)) {
        setAction(kActionAxisOrTitleRow);
        TakeHighlight(row);
        return TRUE;
    }
    RECT strip{};
    m_pEngine->GetTitleRect(&strip);
    if (Inside(strip, x, y)) {
        setAction(kActionTitleArea);
        if (m_indicator && m_indicator->IsMainChart())
            ShowContextMenu(kMenuChartType, x, y);
        else
            ShowMenu(kMenuIndicator, x, y, false, nullptr);
        return TRUE;
    }
    // The title buttons are tested only for a figure with an indicator.
    if (!m_indicator)
        return FALSE;
    const int item = m_pEngine->HitTestTitleButton(x, y, m_nTitleButtons);
    if (item < 0)
        return FALSE;
    // The inert button uses up the click, yet leaves the action code alone and sends no command.
    if (static_cast<UINT>(item) != kButtonInert)
        setAction(kActionTitleItem);
    // The result is kept in a local and deleted points to the caller's variable, so nothing after
    // the call reads a member. A refusal returns FALSE and the figure lives on.
    if (static_cast<UINT>(item) == kButtonClose) {
        // The pane deletes this figure: nothing of it may be touched after.
        const BOOL gone = m_pPane->DeleteFigure(this);
        if (gone && deleted)
            *deleted = true;
        return gone;
    }
    if (static_cast<UINT>(item) != kButtonInert)
        m_pPane->PostViewCommand(kTitleItemCommand, item);
    return TRUE;
}

// Tells whether a point lies on one of the indicator's lines. It needs a finished layout: with no
// bar positions the answer is false.
bool CDrawTechKLine::LineUnderPoint(int x, int y) const
{
    if (m_barPositions.empty() || !m_indicator)
        return false;
    // FindPointAt takes the coordinate by pointer, so it works on a copy and the line test below
    // still gets the original x.
    int px = x;
    if (FindPointAt(m_barPositions.data(), static_cast<float>(m_dLayoutPitch), &px) < 0)
        return false;
    // Counts only bars that have data: with 100 visible bars, 250 in all and the first shown at
    // 200, it is 50.
    const int count = std::min(m_nVisibleBars, m_nBarCount - m_nFirstBar);
    return m_indicator->HitTestLines(x, y, m_nFirstBar, count, 0).result >= 0;
}

// Tries in turn a hovered link, the figure's regions, a line under the point and a drag over the
// whole history. The code the caller put into action decides between the last two.
BOOL CDrawTechKLine::OnLButtonDown(UINT type, int x, int y, void* actionPtr)
{
    auto* action = static_cast<uint8_t*>(actionPtr);
    if (m_nHoverState == 1 && !m_strLinkText.IsEmpty()) {
        if (Opener())
            Opener()(m_strLinkText);
        // Resets the hover, so a second click does not open the link again until GetTipText finds
        // the mouse on it once more. The click itself still goes on below.
        m_nHoverState = -1;
    }
    // No deleted flag is needed here: after TRUE, which a deletion also gives, no member is
    // touched.
    if (OnFigureClick(static_cast<int>(type), x, y, action))
        return TRUE;
    if (!m_indicator || !m_pPane)
        return FALSE;
    const int code = Code(action);
    const bool panning = m_pPane->TestActiveStyle(kActivePan);
    // A plain click counts as a whole history click only while the pane is in its panning style.
    const bool wholeHistory = (code == kActionPlainClick && panning) || code == kActionWholeHistoryClick;
    if (GetPublicData()->TestOption(kOptionDragLines) && !m_pPane->IsDataSuspended()) {
        if (!action)
            return FALSE;
        if (!wholeHistory && LineUnderPoint(x, y))
            return TRUE;
    }
    if (!action || !wholeHistory)
        return FALSE;
    return TrackMouse(m_pPane->ViewWindow(), 1, POINT{x, y}, action) != 0;
}

// Chooses what the right button acts on; OnRButtonUp then opens the menu for it. m_pSelected
// carries the chosen study from one to the other, so it is cleared on each press that no region
// has taken.
BOOL CDrawTechKLine::OnRButtonDown(UINT type, int x, int y, void*, void* actionPtr)
{
    auto* action = static_cast<uint8_t*>(actionPtr);
    if (OnFigureClick(static_cast<int>(type), x, y, action))
        return TRUE;
    if (!m_pPane)
        return FALSE;
    // The old selection is repainted before the pointer is cleared, or its handles could stay on
    // the screen.
    if (m_pSelected)
        m_pPane->InvalidateFigure(this);
    m_pSelected = nullptr;
    for (const auto& study : m_studies)
        if (study->HitTestHandle(x, y) != 0) {
            // A borrowed pointer: m_studies keeps the ownership, so a study that is removed there
            // must also be cleared here. The first study hit in list order wins.
            m_pSelected = study.get();
            m_pPane->InvalidateFigure(this);
            return TRUE;
        }
    const int code = Code(action);
    if (m_indicator && GetPublicData()->TestOption(kOptionDragLines) && !m_pPane->IsDataSuspended()) {
        if (!action)
            return FALSE;
        // Plain clicks and stretch clicks pass over the lines, because they may start a tracked
        // drag below.
        if (code != kActionPlainClick && code != kActionStretchAll && LineUnderPoint(x, y)) {
            *action = 0;
            return TRUE;
        }
    }
    if (!action || (code != kActionPlainClick && code != kActionStretchAll))
        return FALSE;
    if (type == 2 && TrackMouse(m_pPane->ViewWindow(), 2, POINT{x, y}, action) != 0) {
        *action = kActionStudyRightClick;
        return TRUE;
    }
    // A stretch click that started no drag is left to the caller; a plain one becomes this
    // figure's own right click.
    if (code == kActionStretchAll)
        return FALSE;
    *action = kActionOwnRightClick;
    return TRUE;
}

BOOL CDrawTechKLine::OnRButtonUp(UINT type, int x, int y, void*, void* actionPtr)
{
    auto* action = static_cast<uint8_t*>(actionPtr);
    if (!m_pPane)
        return FALSE;
    // Read before OnFigureClick, which may delete this figure.
    const bool overlay = TestStyle(kStyleOverlay) != 0;
    bool deleted = false;
    if (OnFigureClick(static_cast<int>(type), x, y, action, &deleted)) {
        // The figure is gone: return before any member is read again.
        if (deleted)
            return TRUE;
        UINT id = 0;
        // In simple mode the main chart uses up the click without any menu command.
        if (m_pPane->IsSimpleMode() && m_indicator) {
            if (m_indicator->IsMainChart())
                return TRUE;
            id = m_indicator->m_multiValueTip ? kMenuIndicator : 0;
        } else {
            id = overlay ? kMenuOverlay : (m_indicator && m_indicator->IsMainChart()) ? kMenuChartType : kMenuIndicator;
        }
        // MAKELPARAM packs x into the low word and y into the high one: x 300 and y 200 give
        // 0x00C8012C.
        return m_pPane->PostViewCommand(id, static_cast<intptr_t>(MAKELPARAM(x, y)));
    }
    if (m_pSelected) {
        m_pPane->InvalidateFigure(this);
        return ShowMenu(kMenuStudy, x, y, false,
                        [](CMenu* popup) { popup->SetDefaultItem(kStudyProperties, FALSE); });
    }
    // Type 0 gives id 0, and then no menu is shown.
    const UINT id = ContextMenuId(static_cast<int>(type), overlay, m_indicator.get());
    return id != 0 && ShowContextMenu(id, x, y);
}

// The information mines come first, then the figure's regions, and last the refit of the view. An
// ex-rights or memo command that fails falls through to the later steps, while an information mine
// always ends the handling.
BOOL CDrawTechKLine::OnLButtonDblClk(UINT type, int x, int y, void* actionPtr)
{
    auto* action = static_cast<uint8_t*>(actionPtr);
    if (m_indicator && m_indicator->IsMainChart() && m_pPane) {
        // The bar needs no check here, since InfoMineAt answers None for one outside the data.
        const int bar = m_pPane->CrossCursorBar();
        int infoBar = -1;
        switch (InfoMineAt(bar, x, y, &infoBar)) {
        case MineAction::ExRightsData:
            if (m_pPane->PostViewCommand(kExRightsCommand, 0))
                return TRUE;
            break;
        case MineAction::Memo:
            if (m_pPane->SendMainWindowCommand(kMemoCommand))
                return TRUE;
            break;
        case MineAction::Information:
            m_pPane->OpenBarInformation(infoBar);
            return TRUE;
        case MineAction::None: break;
        }
    }
    bool deleted = false;
    const BOOL region = OnFigureClick(static_cast<int>(type), x, y, action, &deleted);
    if (deleted)
        return TRUE;
    // The dialog opens only when a region took the click; if it changes nothing, the refit below
    // may still run.
    if (region && m_indicator && EditProperties(0))
        return TRUE;
    if (!m_pPane || !m_pPane->TestActiveStyle(kActivePan))
        return FALSE;
    // The double click is passed on as a drag that starts and ends at one point. The step holds
    // the address of this local, so it is good only for the length of the call.
    const uint8_t refit = kActionWholeHistoryDrag;
    return OnTrackStep(TrackStep{static_cast<int>(type), POINT{x, y}, POINT{x, y}, &refit});
}

BOOL CDrawTechKLine::OnMouseMove(UINT, int x, int y, void*)
{
    // The hover state comes from the last GetTipText; this handler does not test for links itself.
    if (m_nHoverState == 1)
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    RECT row{};
    GetTitleRect(&row);
    return row.right > row.left && Inside(row, x, y) ? TRUE : FALSE;
}

// A handle of -32000 edits the selected study, any other value the indicator. After an accepted
// edit the lines are computed first, because the value range has to be taken from the new values.
BOOL CDrawTechKLine::EditProperties(int handle)
{
    if (handle == -32000)
        return m_pSelected ? EditStudyProperties() : FALSE;
    if (!m_indicator || !m_indicator->EditParams())
        return FALSE;
    ComputeIndicator();
    ComputeValueRange();
    if (m_pPane)
        m_pPane->InvalidateFigure(this);
    return TRUE;
}

// Fills in the tip for a bar that GetTipText has already checked against the data. The kind of
// indicator picks the layout, tested in this order: price chart, multi-value formula, trading
// system, selection or colour formula, and last a single line's value.
void CDrawTechKLine::BuildTip(ChartTipText* tip, int bar, int line) const
{
    // Keeps the decimals to one digit, so the formats built from them fit NumberFormat's buffer.
    const int d = std::clamp(m_nPriceDecimals, 0, 9);
    const CTechAnalysisObj* obj = m_indicator.get();
    CString part;
    if (!obj || obj->IsMainChart()) {
        if (m_pPane && m_pPane->IsSimpleMode())
            return;
        tip->title = obj ? obj->m_title.m_strName : m_line.m_strName;
        tip->text = PriceTipText(m_pBars, m_nBarCount, bar, m_nPriceDivisor, d, m_dTradableCapital);
        return;
    }
    const CString valueFormat = NumberFormat(d, "%%s:%%-10.%dlf ");
    // A series may be shorter than the bars; a bar beyond its end gives a default CalcValue
    // instead of a read past the end.
    const auto valueAt = [bar](const TechOutputLine& l) {
        return static_cast<size_t>(bar) < l.series.size() ? l.series[static_cast<size_t>(bar)] : CalcValue();
    };
    const CExpression* formula = obj->GetFormula();
    if (formula && formula->TestFlags(kMultiValueFormula)) {
        tip->title.Format("%s 指标", obj->m_title.m_strName.GetString());
        tip->text.Format("日   期:  %i \r\n", static_cast<int>(m_pBars[bar].m_nDate));
        const CString lineFormat = NumberFormat(d, "%%s:%%-10.%dlf \r\n");
        for (const auto& l : obj->m_lines) {
            if (!l->IsDrawn())
                continue;
            part.Format(lineFormat.GetString(), l->name.GetString(), valueAt(*l).value);
            tip->text += part;
        }
        return;
    }
    if (obj->m_typeFlags & TECH_TRADING) {
        for (const auto& l : obj->m_lines) {
            const CalcValue v = valueAt(*l);
            // Each match overwrites the text, so the last drawn line with a valid value other than
            // zero decides it.
            if (l->IsDrawn() && v.IsValid() && v.value != 0)
                tip->text = l->name.CompareNoCase("EXITLONG") == 0 ? "多头/空头卖出" : "多头/空头买入";
        }
        tip->title = obj->m_title.m_strName + "交易系统";
        return;
    }
    if ((obj->m_typeFlags & (TECH_SELECTION | TECH_COLOR_KLINE)) && formula) {
        tip->text = formula->GetDescription();
        tip->title = formula->GetName() + ((obj->m_typeFlags & TECH_SELECTION) ? "条件选股" : "五彩K线");
        return;
    }
    tip->title.Format("%s 指标", obj->m_title.m_strName.GetString());
    // A line number outside the list leaves only the title.
    if (line >= 0 && static_cast<size_t>(line) < obj->m_lines.size()) {
        const TechOutputLine& l = *obj->m_lines[static_cast<size_t>(line)];
        tip->text.Format(valueFormat.GetString(), l.name.GetString(), valueAt(l).value);
    }
}

// Asks the figures of the group in order and lets the first one hit describe itself. The visible
// range is this figure's own, also for the other members.
BOOL CDrawTechKLine::GetTipText(ChartTipText* tip, int bar, POINT point)
{
    if (!tip)
        return FALSE;
    tip->title.Empty();
    tip->text.Empty();
    tip->extra.Empty();
    if (bar < 0 || (m_wDisplayFlags & kDisplayMinute))
        return FALSE;
    const std::vector<CDrawTechKLine*> group = m_pPane ? m_pPane->GroupOf(this) : std::vector<CDrawTechKLine*>{this};
    const int count = std::min(m_nVisibleBars, m_nBarCount - m_nFirstBar);
    for (CDrawTechKLine* member : group) {
        if (!member || !member->m_pBars || bar >= member->m_nBarCount || count < 1)
            continue;
        CTechAnalysisObj* obj = member->m_indicator.get();
        CTechAnalysisObj::LineHit hit;
        if (obj) {
            hit = obj->HitTestLines(point.x, point.y, m_nFirstBar, count, kReportOnly);
            // Kept on this figure even when another member owns the link, because OnLButtonDown
            // and OnMouseMove read it here.
            m_nHoverState = obj->GetHoverState(point.x, point.y);
            m_strLinkText = m_nHoverState == 1 ? obj->GetLinkText() : CString();
        } else if (member->m_bShowBars) {
            // A price chart drawn by the figure itself: its bars answer.
            CTechAnalysisKLine bars;
            // A temporary stand-alone bar object that borrows the member for one hit test; it must
            // not outlive this block.
            bars.m_pOwner = member;
            bars.m_dataCount = member->m_nBarCount;
            hit = bars.HitTestLines(point.x, point.y, m_nFirstBar, count, kReportOnly);
        }
        if (hit.result < 0)
            continue;
        member->BuildTip(tip, bar, hit.line);
        // Carries the bar's date as a bare number beside the texts.
        tip->extra.Format("%i", static_cast<int>(member->m_pBars[bar].m_nDate));
        return TRUE;
    }
    return FALSE;
}

BOOL CDrawTechKLine::EditStudyProperties()
{
    if (!m_pSelected)
        return FALSE;
    // Without a pane or a view window the dialog gets no parent.
    HWND window = m_pPane ? m_pPane->ViewWindow() : nullptr;
    if (!m_pSelected->EditProperties(window ? CWnd::FromHandle(window) : nullptr))
        return FALSE;
    if (m_pPane)
        m_pPane->InvalidateFigure(this);
    return TRUE;
}
