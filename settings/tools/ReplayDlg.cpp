/*
 * Drives a set of K-line figures through replay in lockstep. OnInitDialog gathers the figures from
 * the owner's object tree and starts their replay; tool-bar steps, timer ticks and the go button
 * then all end in StepAllFigures, which moves the figures and refreshes the display and the page.
 * The first figure speaks for the whole set: its position and end feed the counter, the slider and
 * the step sizes. The figures are borrowed pointers, so they must stay alive until OnCancel has
 * ended their replay.
 */
#include "settings/tools/ReplayDlg.h"

#include <algorithm>
#include <functional>

#include "draw/base/QKView.h"
#include "draw/figures/TechKLine.h"
#include "platform/controls/DataExchange.h"
#include "platform/controls/MessageBox.h"

namespace {

constexpr int kPlayImage = 0;
// Deleting the pause button leaves its picture in the bar's image list, so this index still works
// for the play button.
constexpr int kPauseImage = 7;

}  // namespace

BEGIN_MESSAGE_MAP(CReplayDlg, CPymBaseDialog)
    ON_WM_TIMER()
    ON_BN_CLICKED(kGo, OnGo)
END_MESSAGE_MAP()

CReplayDlg::CReplayDlg(CQKView* owner, CWnd* parent) : CPymBaseDialog(IDD, parent), m_owner(owner) {}

void CReplayDlg::DoDataExchange(CDataExchange* pDX)
{
    CPymBaseDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kPosition, m_position);
    DDX_Control(pDX, kDate, m_date);
    DDX_Control(pDX, kTime, m_time);
    DDX_Control(pDX, kSlider, m_slider);
    DDX_Text(pDX, kRate, m_barsPerMinute);
}

BOOL CReplayDlg::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    // Without a tool bar no figures are collected, and later steps run over an empty list.
    if (!m_toolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_TOOLTIPS) ||
        !m_toolBar.LoadToolBar(kToolBar))
        return TRUE;
    // The resource's 暂停 goes; its id stands on the play button while playing.
    CToolBarCtrl& bar = m_toolBar.GetToolBarCtrl();
    bar.DeleteButton(7);
    TBBUTTON separator{};
    separator.fsStyle = TBSTYLE_SEP;
    // The later position goes in first, so neither insertion shifts the other: with 1 first, the
    // second separator would have to go to 6.
    bar.InsertButton(5, &separator);
    bar.InsertButton(1, &separator);
    m_toolBar.SetButtonStyle(0, TBBS_CHECKBOX);
    RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, 0);
    m_playing = 0;
    if (CWnd* go = GetDlgItem(kGo); go && m_goImage.LoadBitmap(10284))
        ::SendMessageA(go->m_hWnd, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(static_cast<HBITMAP>(m_goImage)));
    const int kind = m_owner ? m_owner->GetPaneKind(nullptr) : -1;
    m_date.EnableWindow(kind == 4 || kind == 5);
    // The K-line figures stand in the page's panes, among their children.
    std::function<void(CQKBase*)> collect = [&](CQKBase* object) {
        // A child of some other class comes out of the cast below as null and ends its branch
        // here.
        if (!object)
            return;
        // A cost panel is not replayed itself, but its children are still searched.
        if (auto* figure = dynamic_cast<CDrawTechKLine*>(object); figure && !figure->IsCostPanel()) {
            m_figures.push_back(figure);
            figure->BeginReplay();
        }
        CObArray& children = object->GetChildren();
        for (INT_PTR i = 0; i < children.GetSize(); ++i)
            collect(dynamic_cast<CQKBase*>(children[i]));
    };
    if (CPtrList* objects = m_owner ? m_owner->GetDrawObjList() : nullptr)
        for (POSITION at = objects->GetHeadPosition(); at;)
            collect(static_cast<CQKBase*>(objects->GetNext(at)));
    UpdateReplayDisplay();
    Redraw();
    return TRUE;
}

// The two ends are relative steps as well. With an end of 200 and a position of 150, kToStart
// gives -200 and kToEnd 200, more than the distance left, so where the figure lands is up to
// ReplayStep.
int CReplayDlg::StepOf(UINT command) const
{
    const int end = m_figures.empty() ? 0 : m_figures.front()->ReplayEnd();
    switch (command) {
    case kBack:
        return -1;
    case kFastBack:
        return -10;
    case kFastForward:
        return 10;
    case kForward:
        return 1;
    case kToStart:
        return -end;
    case kToEnd:
        return end;
    default:
        return 0;
    }
}

BOOL CReplayDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // Every tool-bar command goes to one handler; ids without a step step by 0.
    if (id >= kPlay && id <= kPause) {
        // The one button carries either id depending on the state, so both ids toggle.
        if (id == kPlay || id == kPause)
            TogglePlay();
        else
            StepAllFigures(StepOf(id));
        return TRUE;
    }
    return CPymBaseDialog::OnCommand(wParam, lParam);
}

void CReplayDlg::TogglePlay()
{
    if (!m_playing) {
        // Reads the typed rate into m_barsPerMinute; text that is not a number fails the exchange
        // and playing does not start.
        if (!UpdateData(TRUE))
            return;
        // A rate of no bars would never tick (and divides by zero).
        if (m_barsPerMinute <= 0) {
            AfxMessageBox("每分钟播放的格数必须大于0!");
            return;
        }
        m_playing = 1;
        m_toolBar.SetButtonInfo(0, kPause, TBBS_CHECKBOX | TBBS_CHECKED, kPauseImage);
        // The interval is worked out once at the start, so the rate is locked until playing stops.
        GetDlgItem(kRate)->EnableWindow(FALSE);
        // 120 bars a minute give 500 ms; above 60000 the division yields 0 and is raised to 1 ms.
        m_interval = static_cast<UINT>(std::max(1, 60000 / m_barsPerMinute));
        SetTimer(kTimer, m_interval, nullptr);
        return;
    }
    m_playing = 0;
    m_interval = 0;
    m_toolBar.SetButtonInfo(0, kPlay, TBBS_CHECKBOX, kPlayImage);
    GetDlgItem(kRate)->EnableWindow(TRUE);
    KillTimer(kTimer);
}

void CReplayDlg::OnTimer(UINT_PTR id)
{
    if (id == kTimer)
        StepAllFigures(1);
}

void CReplayDlg::StepAllFigures(int n)
{
    for (CDrawTechKLine* figure : m_figures)
        figure->ReplayStep(n);
    UpdateReplayDisplay();
    Redraw();
}

void CReplayDlg::Redraw()
{
    if (!m_owner)
        return;
    for (CDrawTechKLine* figure : m_figures)
        m_owner->InvalidateObject(figure);
    // The view class need not be a window, hence the cast and the handle check. The background is
    // not erased, which avoids flicker.
    if (auto* window = dynamic_cast<CWnd*>(m_owner); window && ::IsWindow(window->m_hWnd))
        window->Invalidate(FALSE);
}

void CReplayDlg::UpdateReplayDisplay()
{
    const int position = m_figures.empty() ? 0 : m_figures.front()->ReplayPosition();
    const int end = m_figures.empty() ? 0 : m_figures.front()->ReplayEnd();
    CString text;
    text.Format("%d/%d", position, end);
    m_position.SetWindowText(text);
    // The range goes first, because the slider limits a position to the range it has at that
    // moment.
    m_slider.SetRange(0, end);
    m_slider.SetPos(position);
    m_slider.Invalidate();
    // The date and time boxes show where the replay stands, a time the
    // chart can go to, unless the user is typing one.
    SYSTEMTIME at{};
    const HWND focus = ::GetFocus();
    if (!m_figures.empty() && m_figures.front()->GetBarDate(position, &at) && focus != m_date.m_hWnd &&
        focus != m_time.m_hWnd && !::IsChild(m_date.m_hWnd, focus) && !::IsChild(m_time.m_hWnd, focus)) {
        m_date.SetTime(&at);
        m_time.SetTime(&at);
    }
}

// The first figure that finds a bar answers for the rest; -1 means none did.
int CReplayDlg::FindPosOfAllFigures(const SYSTEMTIME* time)
{
    for (CDrawTechKLine* figure : m_figures)
        if (const int found = figure->FindBarNearDate(time); found != -1)
            return found;
    return -1;
}

void CReplayDlg::OnGo()
{
    SYSTEMTIME date{}, time{};
    m_date.GetTime(&date);
    m_time.GetTime(&time);
    date.wHour = time.wHour;
    date.wMinute = time.wMinute;
    date.wSecond = time.wSecond;
    date.wMilliseconds = time.wMilliseconds;
    if (m_figures.empty())
        return;
    const int current = m_figures.front()->ReplayPosition();
    const int found = FindPosOfAllFigures(&date);
    // Turns the bar found into a relative step: from 100 to a bar at 80 is -20.
    if (found != -1)
        StepAllFigures(found - current);
}

void CReplayDlg::OnCancel()
{
    if (m_playing)
        KillTimer(kTimer);
    for (CDrawTechKLine* figure : m_figures)
        figure->EndReplay();
    // Redraw walks m_figures, so the list is cleared only after it.
    Redraw();
    m_figures.clear();
    CPymBaseDialog::OnCancel();
}
