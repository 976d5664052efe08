#pragma once
// CReplayDlg: 历史播放器, replays the K-line charts of a page bar by bar. It
// puts every K-line figure of the page view into replay mode, steps them
// all together forwards or backwards from its tool bar, plays them on a
// timer at a number of bars a minute and jumps to a date; closing it takes
// every figure out of replay mode.

#include <vector>

#include "platform/controls/DateTimeCtrl.h"
#include "platform/controls/SliderCtrl.h"
#include "platform/controls/Static.h"
#include "platform/frame/ToolBar.h"
#include "platform/gdi/GdiObject.h"
#include "controls/PymBaseDialog.h"

class CQKView;
class CDrawTechKLine;

class CReplayDlg : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 120;
    static constexpr UINT kToolBar = 125;
    static constexpr int kPosition = 1007, kRate = 1008, kSlider = 1009, kDate = 1011, kTime = 1012, kGo = 1013;
    static constexpr UINT kPlay = 40053, kPause = 40063, kBack = 40062, kFastBack = 40055, kFastForward = 40056,
                          kForward = 40059, kToStart = 40060, kToEnd = 40061;
    static constexpr UINT_PTR kTimer = 1;

    CReplayDlg(CQKView* owner, CWnd* parent);

    // The bars a tool-bar command steps (the last position for the ends).
    int StepOf(UINT command) const;
    bool IsPlaying() const { return m_playing != 0; }
    // The timer's interval while playing; 0 when stopped.
    UINT TimerInterval() const { return m_interval; }
    int FigureCount() const { return static_cast<int>(m_figures.size()); }

    void StepAllFigures(int n);
    void UpdateReplayDisplay();
    int FindPosOfAllFigures(const SYSTEMTIME* time);

    int m_barsPerMinute = 120;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnGo();
    DECLARE_MESSAGE_MAP()

private:
    void TogglePlay();
    void Redraw();

    CToolBar m_toolBar;
    CStatic m_position;
    CDateTimeCtrl m_date;
    CDateTimeCtrl m_time;
    CSliderCtrl m_slider;
    CBitmap m_goImage;
    std::vector<CDrawTechKLine*> m_figures;  // not owned
    int m_playing = 0;
    UINT m_interval = 0;
    CQKView* m_owner;
};
