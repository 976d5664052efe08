/*
 * Tests how the text of a password reply is taken out of its packet and shown to the user. One
 * test hands reply bytes straight to the reader; the other passes a whole reply to a page frame as
 * a comm event and looks at the message box that results.
 */
#include "frames/PasswordReply.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "frames/QKChildFrame.h"
#include "platform/base/TextEncoding.h"
#include "platform/testing/Dialogs.h"
#include "tests/frames/FramesTestSupport.h"

namespace {

// The buffer starts zero-filled, so the spare last byte is the terminator: "abc" takes
// PASSWORD_REPLY_TEXT + 4 bytes, or + 3 when unterminated.
std::vector<uint8_t> Reply(const std::string& text, bool terminated = true)
{
    std::vector<uint8_t> answer(PASSWORD_REPLY_TEXT + text.size() + (terminated ? 1 : 0), 0);
    const uint16_t type = 0x010C;
    std::memcpy(answer.data(), &type, 2);
    std::memcpy(answer.data() + PASSWORD_REPLY_TEXT, text.data(), text.size());
    return answer;
}

}  // namespace

// Without a terminator the byte count is the sole limit, so the reader must stop there and not
// search for a zero beyond the vector. A packet that ends where the text would begin gives an
// empty text.
TEST(PasswordReply, TheTextIsReadWithinTheBytesReceived)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> answer;
        std::string text;
    } cases[] = {
        {"GBK text", Reply(Utf8ToGbk("密码修改成功")), "密码修改成功"},
        {"UTF-8 text", Reply("密码错误"), "密码错误"},
        {"no terminator", Reply("abc", false), "abc"},
        {"no text", Reply(""), ""},
        {"header only", std::vector<uint8_t>(PASSWORD_REPLY_TEXT, 0), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(PasswordReplyText(c.answer.data(), static_cast<int>(c.answer.size())).GetString()),
                  c.text)
            << c.name;
}

TEST(PasswordReply, TheFrameShowsItInAWarningBox)
{
    frames_test::EnsureGui();
    CQKChildFrame frame;
    for (const std::string text : {"密码修改成功", ""}) {
        std::vector<uint8_t> answer = Reply(text);
        CommEvent event;
        event.m_nEvent = COMM_EVENT_DATA;
        event.m_nState = COMM_DATA_COMPLETE;
        event.m_pData = answer.data();
        event.m_nTotal = event.m_nReceived = static_cast<int32_t>(answer.size());
        // Drops boxes recorded earlier, so that the list taken below belongs to this pass.
        tidemark::testing::TakeShownMessageBoxes();
        // Queued before the call, because the box opens and needs its answer inside OnFramePacket.
        tidemark::testing::AnswerNextMessageBox(IDOK);
        frame.OnFramePacket(&event, static_cast<int>(answer.size()), 0);
        const auto shown = tidemark::testing::TakeShownMessageBoxes();
        // With an empty text no box uses up the queued answer, and it would otherwise be given to
        // a later one.
        tidemark::testing::ClearPendingHooks();
        if (text.empty()) {
            EXPECT_TRUE(shown.empty()) << "no text, no box";
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, text);
        EXPECT_EQ(shown[0].caption, "修改密码");
        EXPECT_EQ(shown[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
    }
}
