// The feedback packet's bytes for texts of several lengths, and the text
// the dialog sends: the header, the ticked type's line, the time stamp,
// what was typed and the closing blank lines with the NUL; 提交 empties
// the text for the next message, and an empty text sends nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "platform/base/TextEncoding.h"
#include "platform/testing/Dialogs.h"
#include "platform/testing/Window.h"
#include "platform/window/WinApp.h"
#include "settings/tools/Advance.h"

namespace {

namespace tt = tidemark::testing;

// The test program's one application: the dialogs read the profile through it.
CWinApp& App()
{
    static CWinApp* app = AfxGetApp() ? AfxGetApp() : new CWinApp("AdvanceTest");
    return *app;
}

struct PacketCase {
    int32_t length;
    int16_t units;
    size_t packetSize;
};

class FeedbackPacketTest : public ::testing::TestWithParam<PacketCase> {};

TEST_P(FeedbackPacketTest, TheTextIsPaddedToWholeUnits)
{
    const PacketCase c = GetParam();
    const std::string text(static_cast<size_t>(c.length), 'x');
    const std::vector<uint8_t> packet = BuildFeedbackPacket(PKT_USER_FEEDBACK, text.data(), c.length);
    ASSERT_EQ(packet.size(), c.packetSize);
    uint16_t type = 0;
    int32_t length = 0;
    int16_t units = 0;
    std::memcpy(&type, packet.data(), 2);
    std::memcpy(&length, packet.data() + 4, 4);
    std::memcpy(&units, packet.data() + 16, 2);
    EXPECT_EQ(type, 0x0C14);
    EXPECT_EQ(packet[2], 0);
    EXPECT_EQ(packet[3], 0);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(units, c.units);
    for (size_t at = 8; at < 16; ++at)
        EXPECT_EQ(packet[at], 0) << at;
    EXPECT_EQ(std::string(packet.begin() + 20, packet.begin() + 20 + c.length), text);
    for (size_t at = 20 + static_cast<size_t>(c.length); at < packet.size(); ++at)
        EXPECT_EQ(packet[at], 0) << "padding at " << at;
}

INSTANTIATE_TEST_SUITE_P(Lengths, FeedbackPacketTest,
                         ::testing::Values(PacketCase{11, 2, 36}, PacketCase{8, 1, 28}, PacketCase{9, 2, 36},
                                           PacketCase{1, 1, 28}, PacketCase{17, 3, 44}));

TEST(FeedbackPacketTest, NothingForAnEmptyText)
{
    EXPECT_TRUE(BuildFeedbackPacket(PKT_USER_FEEDBACK, "", 0).empty());
    EXPECT_TRUE(BuildFeedbackPacket(PKT_USER_FEEDBACK, "x", -3).empty());
}

TEST(FeedbackDialogTest, TheSentTextCarriesHeaderTypeStampAndTypedText)
{
    App();
    tt::OnNextDialog([](tt::DialogDriver& driver) {
        auto* d = static_cast<CAdvance*>(CWnd::FromHandlePermanent(driver.hwnd()));
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->IsDlgButtonChecked(1000)) << "我要建议 starts ticked";
        driver.Check(1002);
        driver.Type(CAdvance::kText, "no quotes");
        const std::string sent = GbkToUtf8(d->FeedbackText());
        EXPECT_EQ(d->FeedbackText().back(), '\0') << "the NUL is part of the text";
        const std::regex shape("^V1\\.0\r\n报告BUG\r\n\\d{4}/\\d{2}/\\d{2}-\\d{2}:\\d{2}:\\d{2}\r\nno quotes\r\n\r\n\r\n\r\n");
        EXPECT_TRUE(std::regex_search(sent, shape)) << sent;
        // 提交 empties the text and keeps the window; with nothing typed it
        // only focuses the text.
        driver.Click(IDOK);
        EXPECT_EQ(driver.Text(CAdvance::kText), "");
        EXPECT_TRUE(::IsWindow(driver.hwnd()));
        driver.Click(IDOK);
        EXPECT_EQ(driver.FocusId(), CAdvance::kText);
        driver.Click(IDCANCEL);
    });
    CAdvance dialog;
    dialog.m_header = "V1.0";
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

}  // namespace
