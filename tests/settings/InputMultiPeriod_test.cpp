// The multi-period prompt: with an empty profile it opens on 10 days and
// shows 3 minutes once 多分钟线 is ticked; OK keeps the kind and the count of
// that kind in the profile, a count of 0 is refused, and Cancel keeps nothing.

#include <gtest/gtest.h>

#include "platform/testing/Dialogs.h"
#include "platform/window/WinApp.h"
#include "settings/tools/InputMultiPeriod.h"

namespace {

namespace tt = tidemark::testing;

// The test program's one application: the dialogs read the profile through it.
CWinApp& App()
{
    static CWinApp* app = AfxGetApp() ? AfxGetApp() : new CWinApp("InputMultiPeriodTest");
    return *app;
}

// The application the dialog reads its profile through.
CWinApp& Profile()
{
    App();
    return *AfxGetApp();
}

class InputMultiPeriodTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* key : {"多周期类型", "多日线天数", "多分钟"})
            Profile().WriteProfileString("多日线天数", key, nullptr);
    }
    void TearDown() override { tt::ClearPendingHooks(); }
};

TEST_F(InputMultiPeriodTest, TheKindAndItsCountAreKept)
{
    tt::OnNextDialog([](tt::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "请输入分析周期");
        EXPECT_EQ(d.Text(CInputMultiPeriod::kCount), "10");
        EXPECT_EQ(d.Text(CInputMultiPeriod::kUnit), "日");
        d.Click(CInputMultiPeriod::kMinutes);
        EXPECT_EQ(d.Text(CInputMultiPeriod::kCount), "3");
        EXPECT_EQ(d.Text(CInputMultiPeriod::kUnit), "分");
        d.SetText(CInputMultiPeriod::kCount, "0");
        d.Click(IDOK);
        EXPECT_TRUE(::IsWindow(d.hwnd())) << "a period of 0 is refused";
        d.SetText(CInputMultiPeriod::kCount, "15");
        d.Click(IDOK);
    });
    EXPECT_EQ(CInputMultiPeriod().DoModal(), IDOK);
    EXPECT_EQ(Profile().GetProfileInt("多日线天数", "多周期类型", -1), 1u);
    EXPECT_EQ(Profile().GetProfileInt("多日线天数", "多分钟", -1), 15u);
    EXPECT_EQ(Profile().GetProfileInt("多日线天数", "多日线天数", -1), static_cast<UINT>(-1)) << "the days' count untouched";

    // Opened again: minutes, with their count; Cancel keeps what is stored.
    tt::OnNextDialog([](tt::DialogDriver& d) {
        EXPECT_EQ(d.Text(CInputMultiPeriod::kCount), "15");
        d.SetText(CInputMultiPeriod::kCount, "20");
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(CInputMultiPeriod().DoModal(), IDCANCEL);
    EXPECT_EQ(Profile().GetProfileInt("多日线天数", "多分钟", -1), 15u);
}

}  // namespace
