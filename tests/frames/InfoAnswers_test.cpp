/*
 * Feeds hand-made server answers to a page frame and checks where each kind ends up. Deliver wraps
 * the bytes in a CommEvent and calls OnFramePacket; the results show in the menu page file, in two
 * recorder windows and in the lists the hooks fill. A service list becomes a page and a block for
 * the container, while commentary and pushed notices go to their own hooks. The last test covers
 * the opposite direction, the bytes of a request.
 */
#include "frames/InfoAnswers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "comm/TextTableCodec.h"
#include "core/FolderTable.h"
#include "core/startup/RegisteredMessages.h"
#include "frames/ChildFrame.h"
#include "frames/FrameUtilities.h"
#include "frames/InfoMenuPage.h"
#include "frames/QKBaseView.h"
#include "tests/frames/FramesTestSupport.h"
#include "pages/QKDoc.h"
#include "pages/QKMultiDocTemplate.h"

using namespace frames_test;

namespace {

// A window that keeps what it is sent.
class CRecorder : public CWnd {
public:
    struct Seen {
        UINT message;
        WPARAM wParam;
        std::string block;
    };
    std::vector<Seen> seen;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == RWM_TRAMSIG) {
            // With this message wParam is the byte count and lParam the address. The bytes are
            // copied, since the block belongs to the sender.
            const auto* bytes = reinterpret_cast<const char*>(lParam);
            seen.push_back({message, wParam, std::string(bytes, bytes + wParam)});
            return 0;
        }
        if (message == RWM_PYM_COMM_DATA) {
            seen.push_back({message, wParam, {}});
            return 0;
        }
        // Other messages, creation and destruction among them, need the normal handling.
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

std::string Table(std::initializer_list<const char*> fields)
{
    std::string text;
    // Fields are joined by a 0x01 byte with none at the end. The separator depends on the text so
    // far being non-empty, so the first field must not be empty.
    for (const char* f : fields)
        text += std::string(text.empty() ? "" : "\x01") + f;
    return text;
}

// A text-table answer of the type: 20-byte head, the frame's length at 16.
std::vector<uint8_t> Answer(uint16_t type, uint32_t owner, const std::string& frame, int announced = -1)
{
    std::vector<uint8_t> bytes(20 + frame.size(), 0);
    // The type sits at offset 0, the owner at 4 and the frame's length at 16; the rest of the head
    // stays zero.
    std::memcpy(bytes.data(), &type, 2);
    std::memcpy(bytes.data() + 4, &owner, 4);
    // A caller may announce a length other than the real one, to play a cut-off answer; the
    // default of -1 takes the frame's own size.
    const int32_t n = announced >= 0 ? announced : static_cast<int32_t>(frame.size());
    std::memcpy(bytes.data() + 16, &n, 4);
    std::memcpy(bytes.data() + 20, frame.data(), frame.size());
    return bytes;
}

class InfoAnswersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(main.get());
        CQKMultiDocTemplate* tmpl = ProcessTemplate(RUNTIME_CLASS(CChildFrame), RUNTIME_CLASS(CQKBaseView));
        tmpl->OpenDocumentFile(nullptr, TRUE, nullptr);
        frame = DYNAMIC_DOWNCAST(CQKChildFrame, GetActivePageFrame());
        ASSERT_TRUE(frame);
        // The recorders need real window handles before anything can be sent to them; they are
        // never shown.
        for (CRecorder* w : {&container, &grade})
            ASSERT_TRUE(w->CreateEx(0, nullptr, "w", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        InfoAnswerHooks hooks;
        hooks.businessContainer = [this] { return &container; };
        hooks.gradeWindow = [this] { return &grade; };
        hooks.commentary = [this](CQKChildFrame&, CommEvent* event) { commentaries.push_back(event); };
        hooks.notice = [this](CommEvent*, int length) { notices.push_back(length); };
        SetInfoAnswerHooks(hooks);
        const CString folder = GetFolderPath(FOLDER_SETTING);
        // The templates nest: Main holds Body, Body holds SubItem, and SubItem turns a service
        // into "name=id". Service 11 named Daily therefore comes out as "Daily=11".
        WriteTextFile(folder + "Main.txt", "@@@Body@@@");
        WriteTextFile(folder + "Body.txt", "@@@SubItem@@@");
        WriteTextFile(folder + "Item.txt", "");
        WriteTextFile(folder + "SubItem.txt", "@@@SubItem@@@=@@@SubItemID@@@");
        SetInfoGradeText("金穗");
        // Emptied so that a page found later was made by the test at hand.
        WriteTextFile(GetInfoMenuPagePath(), "");
    }
    void TearDown() override
    {
        // The hooks hand out the addresses of the recorders, so they are removed before those
        // windows are destroyed.
        SetInfoAnswerHooks({});
        SetInfoGradeText("");
        container.DestroyWindow();
        grade.DestroyWindow();
    }
    void Deliver(std::vector<uint8_t>& bytes)
    {
        // The event only borrows the caller's bytes and marks them as fully received, total and
        // received being equal.
        CommEvent event;
        event.m_pData = bytes.data();
        event.m_nTotal = event.m_nReceived = static_cast<int32_t>(bytes.size());
        frame->OnFramePacket(&event, static_cast<int>(bytes.size()), 0);
    }
    // The owner field has four bytes, so the window handle is cut to its low 32 bits.
    uint32_t FrameKey() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(frame->m_hWnd)); }
    CString Page()
    {
        CString text;
        ReadFileReplacing(GetInfoMenuPagePath(), text, "", "");
        return text;
    }

    MainFrameScope main;
    CQKChildFrame* frame = nullptr;
    CRecorder container;
    CRecorder grade;
    // These point at events on Deliver's stack, which are gone once it returns: count them, but
    // don't dereference them.
    std::vector<CommEvent*> commentaries;
    std::vector<int> notices;
    // The table has 5 columns and 2 rows: five column names, then the rows for News (10) and Daily
    // (11). Daily is the one that reaches the page.
    const std::string services = BuildTextTableAnswerFrame(
        1, 0,
        Table({"5", "2", "l_service_no", "vc_service_name", "l_color", "l_title", "vc_service_site", "10", "News",
               "0", "1", "A", "11", "Daily", "255", "1", "A1"}));
};

TEST_F(InfoAnswersTest, TheFramesServiceListBecomesThePageAndGoesToTheContainer)
{
    auto answer = Answer(PKT_SERVICE_LIST, FrameKey(), services);
    Deliver(answer);
    EXPECT_EQ(Page(), "Daily=11\r\n\r\n");
    ASSERT_EQ(container.seen.size(), 1u);
    const std::string& block = container.seen[0].block;
    // The 8 extra bytes are two 32-bit numbers ahead of the frame: the tag 35 and the total
    // length, which includes those 8 bytes.
    EXPECT_EQ(container.seen[0].wParam, services.size() + 8);
    int32_t tag = 0;
    int32_t total = 0;
    std::memcpy(&tag, block.data(), 4);
    std::memcpy(&total, block.data() + 4, 4);
    EXPECT_EQ(tag, 35);
    EXPECT_EQ(total, static_cast<int32_t>(services.size() + 8));
    EXPECT_EQ(block.substr(8), services);
    ASSERT_EQ(grade.seen.size(), 1u) << "the grade window sees the answer";
    EXPECT_EQ(grade.seen[0].wParam, 0u);
}

TEST_F(InfoAnswersTest, AnotherOwnersListMakesNoPageAndAShortAnswerIsDropped)
{
    // An owner one above the frame's key is enough to make the list somebody else's. The container
    // still gets it, but the page file stays empty.
    auto others = Answer(PKT_SERVICE_LIST, FrameKey() + 1, services);
    Deliver(others);
    EXPECT_EQ(Page(), "") << "the page is made for the frame's own request only";
    EXPECT_EQ(container.seen.size(), 1u);

    // Announces one byte more than the answer holds. The counts below stay at 1, left from the
    // delivery before.
    auto truncated = Answer(PKT_SERVICE_LIST, FrameKey(), services, static_cast<int>(services.size()) + 1);
    Deliver(truncated);
    EXPECT_EQ(container.seen.size(), 1u) << "a text longer than the answer goes nowhere";
    EXPECT_EQ(grade.seen.size(), 1u);
    EXPECT_EQ(Page(), "");
}

TEST_F(InfoAnswersTest, CommentaryAndPushedNoticesGoToTheirWindowsHooks)
{
    auto answer = Answer(PKT_COMMENTARY, 0, "x");
    Deliver(answer);
    EXPECT_EQ(commentaries.size(), 1u);
    // Nothing but the type is set in the 340 zero bytes, so the notice is routed by its type and
    // its length comes from the call.
    std::vector<uint8_t> notice(340, 0);
    const uint16_t type = PKT_PUSHED_NOTICE;
    std::memcpy(notice.data(), &type, 2);
    Deliver(notice);
    EXPECT_EQ(notices, std::vector<int>{340}) << "with the bytes received";
    EXPECT_EQ(commentaries.size(), 1u);
    EXPECT_TRUE(container.seen.empty()) << "only text tables go to the container";
}

TEST(InfoAnswers, TheLeftInformationRequestCarriesTheUserAndTheStamp)
{
    std::vector<uint8_t> request;
    // The owner stamp sits at offset 4, where the answers carry it too.
    ASSERT_GT(BuildLeftInfoRequest("user01", 35, 0x1234, request), 24);
    uint32_t owner = 0;
    std::memcpy(&owner, request.data() + 4, 4);
    EXPECT_EQ(owner, 0x1234u);
    const std::string bytes(request.begin(), request.end());
    // The literal is split before "35" because a hex escape takes every hex digit that follows; in
    // one piece, \x0135 would be a single character.
    EXPECT_NE(bytes.find("vc_user_no\x01l_crc_zx\x01user01\x01" "35\x01"), std::string::npos);
}

}  // namespace
