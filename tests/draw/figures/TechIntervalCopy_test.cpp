// The dragged interval of a K-line figure copied as text: which bars, the
// price texts, the indicator's values, and the clipboard with its message.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/base/PublicData.h"
#include "draw/figures/TechAnalysisObj.h"
#include "draw/figures/TechKLine.h"
#include "platform/testing/Dialogs.h"
#include "platform/window/Clipboard.h"
#include "tests/draw/figures/BarFixtures.h"

namespace {

namespace tt = tidemark::testing;

// Level 10 (pitch 10) in a 702-pixel plot: bars 30..99 shown.
class TechIntervalCopyTest : public ::testing::Test {
protected:
    // Order matters here: the shared defaults come first, then the bars, then the text object that
    // points at the figure through m_pOwner. ScrollToBar(80) leaves the window at bars 30 to 99,
    // because bar 80 is already shown.
    void SetUp() override
    {
        GetPublicData()->InitDefaults();
        figure.OnKLineData(KLineDataBlock{0, 100, 0, bars.data()}, false);
        figure.ScrollToBar(80);
        obj.m_title.m_strName = "T";
        obj.m_pOwner = &figure;
        auto line = std::make_unique<TechOutputLine>();
        line->name = "L";
        line->flags = TECH_LINE_DRAWN;
        // Bar i carries the value i * 0.5, so bar 70 has 35.0. Bar 71, the middle one of the drag,
        // is given the invalid value to exercise an empty cell.
        for (int i = 0; i < 100; ++i)
            line->series.emplace_back(i == 71 ? kInvalidValue : i * 0.5);
        obj.m_lines.push_back(std::move(line));
        obj.SetDataCount(100);
    }

    // Drags from bar 70 over three bars (70, 71, 72).
    void DragThreeBars()
    {
        // GetBarX takes a slot, not a bar: slot 40 of a window that starts at bar 30 is bar 70.
        // Twenty pixels at pitch 10 then end the drag on bar 72.
        const int x0 = static_cast<int>(figure.GetBarX(40));
        uint8_t interval = 12;
        ASSERT_TRUE(figure.OnTrackEnd(x0, 50, x0 + 20, 50, &interval));
    }

    // A row counts only when "\r\n" closes it; text after the last break is dropped, and empty
    // text gives no rows. The tabs stay in the rows, so the tests can check empty cells.
    static std::vector<std::string> Rows(const CString& text)
    {
        std::vector<std::string> rows;
        std::string s = text.GetString();
        for (size_t at = 0, next; (next = s.find("\r\n", at)) != std::string::npos; at = next + 2)
            rows.push_back(s.substr(at, next - at));
        return rows;
    }

    // Declared before the figure because members are initialised in declaration order and the
    // figure's constructor takes this address.
    RECT rect{0, 0, 768, 300};
    CDrawTechKLine figure{&rect, "K", 10};
    std::vector<KLineRecord> bars = bar_fixtures::MakeBars(100);
    CTechAnalysisObj obj;
};

TEST_F(TechIntervalCopyTest, TheDraggedBarsWithPricesAndValues)
{
    DragThreeBars();
    int firstDate = 0, lastDate = 0;
    const CString text = obj.IntervalDataText(1000, 2, &firstDate, &lastDate);
    const auto rows = Rows(text);
    // One header row and one row for each of the bars 70, 71 and 72.
    ASSERT_EQ(rows.size(), 4u) << text.GetString();
    EXPECT_EQ(rows[0], " 时  间  \t开盘价\t最高价\t最低价\t收盘价\t成交量\t成交额\tL\t");
    EXPECT_EQ(firstDate, bars[70].m_nDate) << "the first dragged bar";
    EXPECT_EQ(lastDate, bars[72].m_nDate) << "the last dragged bar";

    const KLineRecord& b = bars[70];
    CString expected;
    // Prices are stored as integers and divided by the 1000 passed above, with two decimals. The
    // indicator cell has six: 70 * 0.5 gives 35.000000.
    expected.Format("%d\t%.2f\t%.2f\t%.2f\t%.2f\t%d\t%d\t35.000000\t", static_cast<int>(b.m_nDate), b.m_nOpen / 1000.0,
                    b.m_nHigh / 1000.0, b.m_nLow / 1000.0, b.m_nClose / 1000.0, static_cast<int>(b.m_nVolume),
                    static_cast<int>(b.m_nAmount));
    EXPECT_EQ(rows[1], expected.GetString());
    EXPECT_EQ(rows[2].substr(rows[2].size() - 1), "\t") << "a missing value leaves its cell empty";
    // The row of bar 71 ends in two tabs, one closing the amount cell and one closing the empty
    // value cell.
    EXPECT_EQ(rows[2].find("\t\t", rows[2].size() - 2), rows[2].size() - 2);
}

TEST_F(TechIntervalCopyTest, NothingWithoutADraggedInterval)
{
    EXPECT_TRUE(obj.IntervalDataText(1000, 2, nullptr, nullptr).IsEmpty()) << "no drag yet";
    EXPECT_FALSE(obj.CopyIntervalData(nullptr));
    // No owner is set on this object, unlike the fixture's, so there is no figure to ask for an
    // interval.
    CTechAnalysisObj orphan;
    EXPECT_TRUE(orphan.IntervalDataText(1000, 2, nullptr, nullptr).IsEmpty()) << "no figure";
    EXPECT_TRUE(tt::TakeShownMessageBoxes().empty());
}

TEST_F(TechIntervalCopyTest, CopyPutsTheTextOnTheClipboardAndNamesTheDates)
{
    DragThreeBars();
    // The answer has to be queued before the copy, since the message box opens inside
    // CopyIntervalData.
    tt::AnswerNextMessageBox(IDOK);
    ASSERT_TRUE(obj.CopyIntervalData(nullptr));
    const auto shown = tt::TakeShownMessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    CString message;
    message.Format("已复制%d至%d数据到剪贴板上!", static_cast<int>(bars[70].m_nDate), static_cast<int>(bars[72].m_nDate));
    EXPECT_EQ(shown[0].text, message.GetString());
    // Equality with the text for 1000 and 2 also pins the price scale and the decimals that the
    // copy uses.
    EXPECT_EQ(tidemark::window::GetClipboardText(), obj.IntervalDataText(1000, 2, nullptr, nullptr).GetString());
}

}  // namespace

namespace {

TEST_F(TechIntervalCopyTest, TheStatisticsOfADragCoverTheDraggedBars)
{
    DragThreeBars();
    // Starting at -1 ensures that 70 and 72 can only come from the call. Both ends are included,
    // so the count below is 72 - 70 + 1 = 3.
    int first = -1, last = -1;
    ASSERT_TRUE(figure.GetDraggedInterval(&first, &last));
    EXPECT_EQ(first, 70);
    EXPECT_EQ(last, 72);
    IntervalStatsRecord record;
    record.fromDate = -1;
    record.toDate = -1;
    ASSERT_TRUE(figure.GetIntervalStats(&record));
    EXPECT_EQ(record.barCount, 3);
}

}  // namespace
