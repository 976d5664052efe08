// The pushed-notice pop-up: the ring of "PrompList.dat" it writes, the
// heading and text of a title, and which notices it shows.

#include "info/views/DlgAutoInfoPrompt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "comm/Packet.h"
#include "comm/PacketTypes.h"
#include "core/IniAccess.h"
#include "info/InfoServiceUser.h"
#include "platform/base/Profile.h"
#include "platform/base/TextEncoding.h"
#include "platform/testing/Window.h"
#include "tests/info/InfoTestApp.h"
#include "tests/support/TempDir.h"

namespace {

// The array starts zeroed, so every field not set here reads as 0. The defaults make a notice that
// is shown without a login: addressee 10000 is the department the pop-up tests give the user, and
// class 0 asks for no login. The path and title go through a GBK conversion into fields of 75 and
// 64 bytes.
NoticeRecord MakeNotice(int serial, const char* title, int32_t addressee = 10000, int32_t infoClass = 0)
{
    NoticeRecord record{};
    const uint16_t type = PKT_INFO_PROMPT;
    std::memcpy(record.data(), &type, 2);
    std::memcpy(record.data() + Notice::kSerial, &serial, 4);
    CopyToGbkField(reinterpret_cast<char*>(record.data() + Notice::kPath), 75, "info\\notice\\GG.txt");
    CopyToGbkField(reinterpret_cast<char*>(record.data() + Notice::kTitle), 64, title);
    std::memcpy(record.data() + Notice::kClass, &infoClass, 4);
    std::memcpy(record.data() + Notice::kAddressee, &addressee, 4);
    return record;
}

// The record is a plain array of bytes, so the number is copied out rather than read through a
// cast pointer, which would depend on alignment.
int SerialOf(const NoticeRecord& record)
{
    int32_t serial = 0;
    std::memcpy(&serial, record.data() + Notice::kSerial, 4);
    return serial;
}

class PromptRingWriteTest : public ::testing::Test {
protected:
    void SetUp() override { info_test::App(); }
    // The default of -1 keeps a LIST that was not written apart from slot 0; the cast turns the
    // unsigned result back into -1.
    int List() { return static_cast<int>(GetPrivateProfileIntA("PROMP", "LIST", -1, path)); }
    testing_support::TempDir dir;
    CString path = CString(dir.str()) + "/PrompList.dat";
};

}  // namespace

TEST_F(PromptRingWriteTest, LISTAlwaysNamesTheNextSlotRoundTheRingOfTwenty)
{
    // LIST is the number of notices written so far modulo 20: 19 gives 19, 20 wraps to 0, 23 gives
    // 3.
    struct Row {
        int notices;
        int list;
    } rows[] = {{1, 1}, {19, 19}, {20, 0}, {21, 1}, {23, 3}};
    // The count carries over from row to row, so the rows must stay in rising order. Each adds
    // just the difference, for example one notice between 19 and 20.
    int written = 0;
    for (const Row& row : rows) {
        for (; written < row.notices; ++written)
            ASSERT_TRUE(AddToPromptRing(path, MakeNotice(100 + written, "公告")));
        EXPECT_EQ(List(), row.list) << row.notices << " notices";
        EXPECT_EQ(GetPrivateProfileIntA("PROMP", "LISTCOUNT", 0, path), 20u);
    }
    // Slot 0 holds the 21st notice now; the list reads newest first.
    const std::vector<NoticeRecord> ring = ReadPromptRing(path);
    ASSERT_EQ(ring.size(), 20u);
    // The serials run from 100 to 122. The last three, 120 to 122, overwrote slots 0 to 2, so the
    // oldest survivor is 103 in slot 3.
    EXPECT_EQ(SerialOf(ring.front()), 122);
    EXPECT_EQ(SerialOf(ring.back()), 103);
    // The whole notice, signed letters, two a byte.
    char value[1024] = {};
    GetPrivateProfileStringA("PROMP", "0", "", value, sizeof value, path);
    // 680 letters stand for 340 bytes, and the 1024-byte buffer leaves room for them and the
    // terminator.
    EXPECT_EQ(std::strlen(value), 680u);
}

TEST_F(PromptRingWriteTest, NoFolderOrAnUnwritableFileWritesNothing)
{
    EXPECT_FALSE(AddToPromptRing("", MakeNotice(1, "公告")));
    EXPECT_FALSE(AddToPromptRing(CString(dir.str()) + "/missing/PrompList.dat", MakeNotice(1, "公告")));
    // A LIST edited outside the ring starts again at slot 0.
    WriteIniString("PROMP", "LISTCOUNT", "20", path);
    WriteIniString("PROMP", "LIST", "57", path);
    // 57 lies outside slots 0 to 19. The notice goes into slot 0, so LIST then names slot 1.
    ASSERT_TRUE(AddToPromptRing(path, MakeNotice(7, "公告")));
    EXPECT_EQ(List(), 1);
}

TEST(NoticeTitleTest, HeadingAndTextOfATitle)
{
    // The split falls at the first closing bracket, and the text is what follows it. A heading
    // needs an opening bracket before that point: in "]先[后]" the opening one comes too late, so
    // the heading is empty and the later pair stays in the text.
    struct Row {
        const char* title;
        const char* heading;
        const char* text;
    } rows[] = {
        {"[公司公告]浦发银行分红", "公司公告", "浦发银行分红"},
        {"没有括号的通知", "", "没有括号的通知"},
        {"只有]右括号", "", "右括号"},
        {"]先[后]", "", "先[后]"},
        {"[]空标题", "", "空标题"},
    };
    for (const Row& row : rows) {
        CString heading, text;
        SplitNoticeTitle(row.title, heading, text);
        EXPECT_EQ(heading, row.heading) << row.title;
        EXPECT_EQ(text, row.text) << row.title;
    }
}

namespace {

class AutoInfoPromptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        info_test::EnsureGui();
        // The service user is shared by the whole program, so a copy is kept here and put back in
        // TearDown.
        user = GetInfoServiceUser();
        GetInfoServiceUser().userId = 777;
        GetInfoServiceUser().departmentId = 10000;
    }
    void TearDown() override
    {
        // With FALSE the call just looks the pop-up up and gives null when there is none.
        if (CDlgAutoInfoPrompt* prompt = CDlgAutoInfoPrompt::GetInstance(nullptr, FALSE))
            prompt->DestroyWindow();
        tidemark::testing::DrainMessages();
        GetInfoServiceUser() = user;
        // Showing a notice stores its serial here, so it is reset for the next test.
        InfoIndexToOpenNext() = -1;
    }
    // The page frame's road: a fresh pop-up gets the packet.
    CDlgAutoInfoPrompt* Push(NoticeRecord notice, int length = kNoticeSize)
    {
        // The event points into the by-value notice, which lives until this function returns. The
        // length is passed apart from the record, so a test can announce a packet shorter than the
        // full one.
        CommEvent event;
        event.m_nEvent = COMM_EVENT_DATA;
        event.m_nState = COMM_DATA_COMPLETE;
        event.m_nTotal = length;
        event.m_nReceived = length;
        event.m_pData = notice.data();
        ShowPushedNotice(&event, length);
        tidemark::testing::DrainMessages();
        return CDlgAutoInfoPrompt::GetInstance(nullptr, FALSE);
    }
    InfoServiceUser user;
};

}  // namespace

TEST_F(AutoInfoPromptTest, ANoticeForTheUserOrHisDepartmentIsShownOthersCloseThePopUp)
{
    struct Row {
        int32_t addressee;
        int32_t infoClass;
        bool loggedIn;
        bool shown;
    } rows[] = {
        {777, 0, false, true},
        {10000, 0, false, true},
        {778, 0, false, false},
        {777, 5, false, false},  // a class needs a login covering it
        {777, 5, true, true},
        {777, 6, true, false},
    };
    // Class 5 is listed with 1 and class 6 with 0. The last two rows show that being listed is not
    // enough: the value must grant the class.
    GetInfoServiceUser().classTable = {{5, 1}, {6, 0}};
    for (const Row& row : rows) {
        GetInfoServiceUser().loggedIn = row.loggedIn;
        CDlgAutoInfoPrompt* prompt = Push(MakeNotice(9, "[通知]收盘后维护", row.addressee, row.infoClass));
        // The refused 778 and the last row each follow a shown notice, so a null here also proves
        // that the earlier pop-up was closed.
        EXPECT_EQ(prompt != nullptr, row.shown) << row.addressee << " class " << row.infoClass;
        if (prompt) {
            EXPECT_TRUE(prompt->HasNotice());
            EXPECT_EQ(prompt->GetHeading(), "通知");
            EXPECT_EQ(prompt->GetText(), "收盘后维护");
            EXPECT_EQ(InfoIndexToOpenNext(), 9);
        }
    }
}

TEST_F(AutoInfoPromptTest, EveryNoticeComesInAFreshPopUpAndAShortPacketIsDropped)
{
    CDlgAutoInfoPrompt* first = Push(MakeNotice(1, "第一条"));
    ASSERT_NE(first, nullptr);
    // The handle is taken now because the first object may be gone after the second push; a window
    // handle can still be asked about then.
    const HWND firstWindow = first->m_hWnd;
    CDlgAutoInfoPrompt* second = Push(MakeNotice(2, "第二条"));
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(::IsWindow(firstWindow));
    EXPECT_EQ(second->GetText(), "第二条");
    // Cut short: the shown notice stays.
    CDlgAutoInfoPrompt* third = Push(MakeNotice(3, "第三条"), kNoticeSize - 1);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetText(), "第二条");
    // 1008 closes it.
    third->SendMessage(WM_COMMAND, IDC_PROMPT_CLOSE, 0);
    tidemark::testing::DrainMessages();
    EXPECT_EQ(CDlgAutoInfoPrompt::GetInstance(nullptr, FALSE), nullptr);
}
