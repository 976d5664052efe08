// The interval statistics dialog's controls filled by the K-line figure for
// the dragged bars and for the dates of its pickers.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/TechKLine.h"
#include "platform/controls/DateTimeCtrl.h"
#include "platform/window/Window.h"
#include "tests/draw/figures/BarFixtures.h"

namespace {

std::string TextOf(CWnd& wnd)
{
    CString text;
    wnd.GetWindowText(text);
    return text.GetString();
}

// Level 10 in a 702-pixel plot: bars 30..99 shown; 20 statics and two pickers.
class IntervalDialogFillTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Windows are created below, so the window layer is initialised first.
        AfxWinInit();
        GetPublicData()->InitDefaults();
        figure.OnKLineData(KLineDataBlock{0, 100, 0, bars.data()}, false);
        figure.ScrollToBar(80);
        ASSERT_TRUE(dialog.CreateEx(0, "Static", "dialog", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr));
        for (int i = 0; i < 20; ++i) {
            statics[static_cast<size_t>(i)] = std::make_unique<CWnd>();
            // The old text makes a control that the figure leaves alone stand out.
            ASSERT_TRUE(statics[static_cast<size_t>(i)]->Create("Static", "old", WS_CHILD, CRect(0, i * 10, 100, i * 10 + 10),
                                                               &dialog, 100 + i));
            controls[static_cast<size_t>(i)] = statics[static_cast<size_t>(i)].get();
        }
        ASSERT_TRUE(start.Create(WS_CHILD, CRect(200, 0, 380, 24), &dialog, 120));
        ASSERT_TRUE(end.Create(WS_CHILD, CRect(200, 30, 380, 54), &dialog, 121));
        // The order matters to the figure: entries 0 to 19 are the texts, 20 is the start picker
        // and 21 the end picker.
        controls[20] = &start;
        controls[21] = &end;
    }
    // Destroying the parent takes the child windows with it while their C++ objects still exist.
    void TearDown() override { dialog.DestroyWindow(); }

    static SYSTEMTIME Day(int32_t date)
    {
        SYSTEMTIME t{};
        t.wYear = static_cast<WORD>(date / 10000);
        t.wMonth = static_cast<WORD>(date / 100 % 100);
        t.wDay = static_cast<WORD>(date % 100);
        return t;
    }
    static int32_t DateOf(const CDateTimeCtrl& picker)
    {
        SYSTEMTIME t{};
        picker.GetTime(&t);
        return t.wYear * 10000 + t.wMonth * 100 + t.wDay;
    }

    // Declared before figure, whose initialiser takes its address.
    RECT rect{0, 0, 768, 300};
    CDrawTechKLine figure{&rect, "K", 10};
    // Dates that are real calendar days for the pickers.
    std::vector<KLineRecord> bars = [] {
        auto b = bar_fixtures::MakeBars(100);
        // Days stay within 1 to 28 and the month moves on after 28 bars: for bar 70, 70 % 28 = 14
        // and 70 / 28 = 2, which gives 20240515.
        for (size_t i = 0; i < b.size(); ++i)
            b[i].m_nDate = 20240301 + static_cast<int32_t>(i % 28) + static_cast<int32_t>(i / 28) * 100;
        return b;
    }();
    CWnd dialog;
    // Owns the text windows; controls holds plain pointers to them and to the two pickers.
    std::array<std::unique_ptr<CWnd>, 20> statics;
    CDateTimeCtrl start, end;
    std::array<CWnd*, 22> controls{};
};

TEST_F(IntervalDialogFillTest, SelectionFillsTheTextsAndThePickers)
{
    // GetBarX takes a slot of the window here: with bar 30 shown first, slot 40 is bar 70.
    const int x0 = static_cast<int>(figure.GetBarX(40));  // bar 70
    uint8_t interval = 12;
    // Twenty pixels at ten a bar reach from bar 70 to bar 72, both ends included, hence three
    // bars.
    ASSERT_TRUE(figure.OnTrackEnd(x0, 50, x0 + 20, 50, &interval));
    ASSERT_TRUE(figure.FillIntervalStatsBySelection(controls.data(), 22, 1000, 2));

    IntervalStatsRecord record;
    // -1 in both dates asks for the dragged bars, so this record must lead to the same texts as
    // the fill above.
    record.fromDate = -1;
    record.toDate = -1;
    ASSERT_TRUE(figure.GetIntervalStats(&record));
    const IntervalStatsTexts texts = CDrawTechKLine::MakeIntervalStatsTexts(record, 1000, 2, false);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(TextOf(*controls[static_cast<size_t>(i)]), texts[static_cast<size_t>(i)].GetString()) << i;
    EXPECT_EQ(TextOf(*controls[19]), "共3组数据");
    EXPECT_EQ(DateOf(start), bars[70].m_nDate);
    EXPECT_EQ(DateOf(end), bars[72].m_nDate);
}

TEST_F(IntervalDialogFillTest, DatesFromThePickersChooseTheBars)
{
    // 20240413 to 20240422, both ends included, are ten bars.
    SYSTEMTIME from = Day(bars[40].m_nDate), to = Day(bars[49].m_nDate);
    start.SetTime(&from);
    end.SetTime(&to);
    ASSERT_TRUE(figure.FillIntervalStatsByDates(controls.data(), 22, 1000, 2));
    EXPECT_EQ(TextOf(*controls[19]), "共10组数据");
}

TEST_F(IntervalDialogFillTest, NoRangeEmptiesTheTexts)
{
    ASSERT_FALSE(figure.FillIntervalStatsBySelection(controls.data(), 22, 1000, 2)) << "nothing dragged";
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(TextOf(*controls[static_cast<size_t>(i)]), "") << i;

    // The first failure has emptied the texts, so they are filled again to show that the second
    // one empties them too.
    for (auto* c : controls)
        if (c != &start && c != &end)
            c->SetWindowText("old");
    // 20240505 to 20240423, a range that runs backwards.
    SYSTEMTIME from = Day(bars[60].m_nDate), to = Day(bars[50].m_nDate);
    start.SetTime(&from);
    end.SetTime(&to);
    EXPECT_FALSE(figure.FillIntervalStatsByDates(controls.data(), 22, 1000, 2)) << "end before start";
    EXPECT_EQ(TextOf(*controls[0]), "");
    EXPECT_FALSE(figure.FillIntervalStatsBySelection(controls.data(), 5, 1000, 2)) << "a short array is safe";
}

}  // namespace
