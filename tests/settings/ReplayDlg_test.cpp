// The history replay over a view holding two K-line figures: the tool
// bar's steps move both together and stop at the ends, play ticks one bar
// a timer tick at 60000 / rate ms and refuses a rate of 0, and closing
// takes the figures out of replay.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/base/QKView.h"
#include "draw/figures/TechKLine.h"
#include "platform/controls/CommCtrl.h"
#include "platform/testing/Dialogs.h"
#include "platform/window/WinApp.h"
#include "settings/tools/ReplayDlg.h"
#include "tests/draw/figures/BarFixtures.h"

namespace tt = tidemark::testing;

namespace {

CWinApp& App()
{
    static CWinApp app("ReplayDlgTest");
    return app;
}

class ReplayDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        GetPublicData()->InitDefaults();
        bars = bar_fixtures::MakeBars(50);
        day.SetBars(bars.data(), 50);
        other.SetBars(bars.data(), 50);
        view.AddObject(&day);
        view.AddObject(&other);
    }
    void TearDown() override
    {
        view.RemoveAllObjects();
        tt::ClearPendingHooks();
    }
    void Command(tt::DialogDriver& d, UINT id) { ::SendMessageA(d.hwnd(), WM_COMMAND, id, 0); }

    RECT rect{0, 0, 600, 300};
    CDrawTechKLine day{&rect, "K", 10};
    CDrawTechKLine other{&rect, "K", 10};
    std::vector<KLineRecord> bars;
    CQKView view;
};

TEST_F(ReplayDlgTest, TheToolBarStepsEveryFigureAndTheEndsClamp)
{
    struct Step {
        UINT command;
        int position;
    };
    const std::vector<Step> steps = {
        {CReplayDlg::kForward, 1},   {CReplayDlg::kFastForward, 11}, {CReplayDlg::kBack, 10},
        {CReplayDlg::kFastBack, 0},  {CReplayDlg::kFastBack, 0},     {CReplayDlg::kToEnd, 50},
        {CReplayDlg::kForward, 50},  {CReplayDlg::kToStart, 0},      {40054, 0},
    };
    std::string opened;
    std::vector<std::string> shown;
    std::vector<int> others;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "历史播放器：");
        opened = d.Text(CReplayDlg::kPosition);
        for (const Step& s : steps) {
            Command(d, s.command);
            shown.push_back(d.Text(CReplayDlg::kPosition));
            others.push_back(other.ReplayPosition());
        }
        Command(d, IDCANCEL);  // Esc or the close box: the dialog has no button for it
    });
    CReplayDlg(&view, nullptr).DoModal();
    EXPECT_EQ(opened, "0/50");
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(shown[i], std::to_string(steps[i].position) + "/50") << "step " << i;
        EXPECT_EQ(others[i], steps[i].position) << "the second figure, step " << i;
    }
    EXPECT_FALSE(day.IsReplaying()) << "closing ends the replay";
    EXPECT_FALSE(other.IsReplaying());
}

// The date box stands at the replay's bar, a date the chart can go to,
// and follows the steps.
TEST_F(ReplayDlgTest, TheDateBoxShowsTheBarTheReplayStandsAt)
{
    const auto shown = [](tt::DialogDriver& d) {
        SYSTEMTIME time{};
        ::SendMessageA(d.Item(CReplayDlg::kDate), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
        return time.wYear * 10000 + time.wMonth * 100 + time.wDay;
    };
    int opened = 0, stepped = 0;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        opened = shown(d);
        Command(d, CReplayDlg::kFastForward);
        stepped = shown(d);
        Command(d, IDCANCEL);
    });
    CReplayDlg(&view, nullptr).DoModal();
    EXPECT_EQ(opened, bars[0].m_nDate);
    EXPECT_EQ(stepped, bars[10].m_nDate);
}

TEST_F(ReplayDlgTest, PlayTicksABarATickAtTheRateAndPauseGivesTheRateBack)
{
    bool rateEnabledWhilePlaying = true, rateEnabledAfter = false;
    UINT interval = 0, fasterInterval = 0;
    std::string afterTicks;
    CReplayDlg* dialog = nullptr;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        EXPECT_EQ(d.Text(CReplayDlg::kRate), "120");
        Command(d, CReplayDlg::kPlay);
        interval = dialog->TimerInterval();
        rateEnabledWhilePlaying = ::IsWindowEnabled(d.Item(CReplayDlg::kRate));
        ::SendMessageA(d.hwnd(), WM_TIMER, CReplayDlg::kTimer, 0);
        ::SendMessageA(d.hwnd(), WM_TIMER, CReplayDlg::kTimer, 0);
        afterTicks = d.Text(CReplayDlg::kPosition);
        Command(d, CReplayDlg::kPause);
        rateEnabledAfter = ::IsWindowEnabled(d.Item(CReplayDlg::kRate));
        d.SetText(CReplayDlg::kRate, "600");
        Command(d, CReplayDlg::kPlay);
        fasterInterval = dialog->TimerInterval();
        Command(d, CReplayDlg::kPause);
        Command(d, IDCANCEL);  // Esc or the close box: the dialog has no button for it
    });
    CReplayDlg replay(&view, nullptr);
    dialog = &replay;
    replay.DoModal();
    EXPECT_EQ(interval, 500u);
    EXPECT_FALSE(rateEnabledWhilePlaying);
    EXPECT_EQ(afterTicks, "2/50");
    EXPECT_TRUE(rateEnabledAfter);
    EXPECT_EQ(fasterInterval, 100u) << "a new rate counts from the next start";
}

TEST_F(ReplayDlgTest, ARateOfNoBarsIsRefusedAndNothingPlays)
{
    tt::MessageBoxSeen seen;
    bool playing = true;
    CReplayDlg* dialog = nullptr;
    tt::OnNextDialog([&](tt::DialogDriver& d) {
        d.SetText(CReplayDlg::kRate, "0");
        tt::AnswerNextMessageBox(IDOK, &seen);
        Command(d, CReplayDlg::kPlay);
        playing = dialog->IsPlaying();
        Command(d, IDCANCEL);  // Esc or the close box: the dialog has no button for it
    });
    CReplayDlg replay(&view, nullptr);
    dialog = &replay;
    replay.DoModal();
    EXPECT_FALSE(playing);
    EXPECT_FALSE(seen.text.empty());
}

}  // namespace
