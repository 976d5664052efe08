// The information service's columns dialog as the page frames feed it: the
// service's answers reach it through the list of data windows, addressed to
// it by owner key; the tree follows the columns' sites, feedback and
// appointments are checked before anything is sent.

#include "info/dialogs/DlgKYZiXunInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "comm/TextTableCodec.h"
#include "frames/DataWindowList.h"
#include "info/InfoServiceUser.h"
#include "platform/controls/TreeCtrl.h"
#include "platform/testing/Dialogs.h"
#include "tests/info/InfoTestApp.h"

namespace {

using tidemark::testing::AnswerNextMessageBox;
using tidemark::testing::DialogDriver;
using tidemark::testing::MessageBoxSeen;
using tidemark::testing::OnNextDialog;
using tidemark::testing::TakeShownMessageBoxes;

// Each field is closed by \x01, the last one included, so Fields({"2", "1"}) is 2, \x01, 1, \x01.
// An empty string still adds its separator, which keeps the columns of a row in step.
std::string Fields(std::initializer_list<const char*> fields)
{
    std::string text;
    for (const char* field : fields) {
        text += field;
        text += '\x01';
    }
    return text;
}

// Two roots, A with a child and a grandchild; B takes no feedback (l_title 2).
const std::string kColumns = Fields({
    "8", "4", "l_service_no", "vc_service_site", "vc_service_name", "vc_service_type", "vc_service_content",
    "l_color", "l_crc_zx", "l_title",
    "11", "A", "晨会纪要", "1", "每日开盘前的要点", "0", "0", "1",
    "12", "AB", "早间快讯", "1", "", "0", "0", "1",
    "13", "ABC", "隔夜外盘", "1", "美股与期货", "0", "0", "1",
    "21", "B", "个股研究", "1", "研究员的报告", "0", "0", "2"});
// The table opens with its column count and its row count: 3 columns and 2 rows, then three column
// names, then 2 x 3 values. kColumns is built the same way from 8 and 4, so a column added to
// either table means a new first number and one more value in each row.
const std::string kOffers = Fields({"3", "2", "l_reservation_no", "vc_reservation_name", "vc_comments",
                                    "5", "专家咨询", "一对一电话咨询", "7", "投资讲座", "每月一场"});

// Builds the packet as a 20-byte head and the answer frame behind it, with the type at offset 0,
// the owner key at 4 and the frame's length at 16. The packet and the event are locals, so a
// listener that keeps the data must copy them before BroadcastCommData returns.
void Deliver(uint32_t owner, int function, const std::string& table, uint32_t code = 0)
{
    const std::string frame = BuildTextTableAnswerFrame(function, code, table);
    std::vector<uint8_t> packet(20 + frame.size(), 0);
    const uint16_t type = 0x0C0A;
    const auto size = static_cast<uint32_t>(frame.size());
    std::memcpy(packet.data(), &type, 2);
    std::memcpy(packet.data() + 4, &owner, 4);
    std::memcpy(packet.data() + 16, &size, 4);
    std::memcpy(packet.data() + 20, frame.data(), frame.size());
    CommEvent event;
    event.m_nState = COMM_DATA_COMPLETE;
    event.m_pData = packet.data();
    event.m_nTotal = static_cast<int32_t>(packet.size());
    event.m_nReceived = event.m_nTotal;
    BroadcastCommData(0, reinterpret_cast<LPARAM>(&event));
}

// The dialog's owner key is its window handle cut to 32 bits. Owner(d) + 1 therefore serves as the
// key of some other requester.
uint32_t Owner(const DialogDriver& d) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(d.hwnd())); }

// The static_cast checks nothing, so 10305 has to be the tree control of this dialog.
CTreeCtrl* Tree(const DialogDriver& d) { return static_cast<CTreeCtrl*>(CWnd::FromHandle(d.Item(10305))); }

// The tree as "text" lines, children indented by one blank per level.
void Walk(CTreeCtrl* tree, HTREEITEM item, const std::string& indent, std::vector<std::string>& out)
{
    // Siblings are taken by the loop and children by the recursion; a null item ends both, so an
    // empty tree gives no lines. A parent is written before its children.
    for (; item; item = tree->GetNextSiblingItem(item)) {
        out.push_back(indent + tree->GetItemText(item).str());
        Walk(tree, tree->GetChildItem(item), indent + " ", out);
    }
}

std::vector<std::string> TreeLines(const DialogDriver& d)
{
    std::vector<std::string> lines;
    Walk(Tree(d), Tree(d)->GetRootItem(), "", lines);
    return lines;
}

// The user record and the message box log are shared by the whole program, so both are put into a
// known state before a test opens its dialog.
class ColumnsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        info_test::EnsureGui();
        // A fresh record drops what an earlier test left in the user; the name set next is the one
        // the appointment form is expected to show.
        GetInfoServiceUser() = InfoServiceUser{};
        GetInfoServiceUser().userName = "演示用户";
        // Boxes still in the log from an earlier test would be counted among this test's messages.
        TakeShownMessageBoxes();
    }
    // A hook that no dialog has used up would otherwise run in the next test's dialog.
    void TearDown() override { tidemark::testing::ClearPendingHooks(); }
};

}  // namespace

// The two checks are called directly, without a dialog, on texts at the edges of what they accept.
TEST(ContactChecks, PhoneNumbersAndMailAddresses)
{
    // Blanks and hyphens don't count: "139 1234-5678" has 13 characters but 11 digits and passes.
    // A mobile number also needs a known beginning, so 199 passes while 123 and 166 fail at the
    // same length. A letter spoils a fixed line number, and an empty text fails even with a
    // minimum of 0.
    struct Phone {
        const char* text;
        int minimum;
        bool fixedLine;
        bool valid;
    } phones[] = {
        {"139 1234-5678", 11, false, true},  {"12345678901", 11, false, false}, {"1391234567", 11, false, false},
        {"19912345678", 11, false, true},    {"16612345678", 11, false, false}, {"010-1234567", 7, true, true},
        {"123456", 7, true, false},          {"0101234567a", 7, true, false},   {"", 0, true, false},
    };
    for (const Phone& p : phones)
        EXPECT_EQ(IsValidPhoneNumber(p.text, p.minimum, p.fixedLine), p.valid) << p.text;
    // Two characters are needed before a single @, and a dot after it. The dot's place there is
    // free: "abc@x." and "ab@.c" both pass.
    struct Mail {
        const char* text;
        bool valid;
    } mails[] = {
        {"ab@c.cn", true}, {"a@bc.cn", false}, {"ab@cn", false}, {"ab@c.cn@d", false},
        {"abc@x.", true},   {"abc@xy", false}, {"", false},        {"ab@.c", true},
    };
    for (const Mail& m : mails)
        EXPECT_EQ(IsValidEmail(m.text, 0), m.valid) << m.text;
    EXPECT_FALSE(IsValidEmail("ab@c.cn", 7)) << "a maximum counts";
}

TEST_F(ColumnsDialogTest, FeedbackTreeFollowsTheSitesAndLeavesOutColumnsWithoutFeedback)
{
    std::vector<std::string> lines;
    std::string waiting, caption, okText, shown, afterFocus, refresh;
    // The hook is set before DoModal because DoModal doesn't return until the dialog ends. What
    // the hook sees is kept in the locals above and checked afterwards.
    OnNextDialog([&](DialogDriver& d) {
        waiting = d.Text(10437);
        caption = d.Caption();
        okText = d.Text(IDOK);
        Deliver(Owner(d) + 1, 20054, kColumns);  // another requester's
        Deliver(Owner(d), 20054, kColumns);
        // The tree is read straight after Deliver with no messages pumped between, so the dialog
        // has to fill it during the broadcast.
        lines = TreeLines(d);
        refresh = ::IsWindowVisible(d.Item(10445)) ? "shown" : "hidden";
        // This text must be read before the focus moves, since the focus empties the same control.
        shown = d.Text(10437);
        // The first focus on the text after a selection clears it for the feedback.
        ::SetFocus(d.Item(10437));
        afterFocus = d.Text(10437);
        d.End(IDCANCEL);
    });
    CDlgKYZiXunInfo dialog;
    // The mode is set before the dialog opens, as the caption and the button text read in the hook
    // depend on it.
    dialog.m_nMode = CDlgKYZiXunInfo::kFeedback;
    dialog.DoModal();
    EXPECT_EQ(waiting, "无法连接到服务器...") << "no page frame, nothing sent";
    EXPECT_EQ(caption, "栏目意见反馈");
    EXPECT_EQ(okText, "反馈意见");
    // The sites give the levels: A is a root, AB lies under A and ABC under AB, hence no, one and
    // two blanks. B is missing because its l_title is 2.
    EXPECT_EQ(lines, (std::vector<std::string>{"晨会纪要", " 早间快讯", "  隔夜外盘"}));
    EXPECT_EQ(refresh, "hidden");
    EXPECT_EQ(shown, "名称: 晨会纪要 \r\n说明: 每日开盘前的要点") << "the first root is selected";
    EXPECT_EQ(afterFocus, "");
}

TEST_F(ColumnsDialogTest, FeedbackIsCheckedFieldByFieldThenThanked)
{
    std::vector<std::string> messages;
    std::string textAfter;
    OnNextDialog([&](DialogDriver& d) {
        Deliver(Owner(d), 20054, kColumns);
        // Fills in all four fields again, so a press doesn't depend on the one before. The box is
        // answered in advance because it opens inside Click.
        auto press = [&](const char* mobile, const char* fixedLine, const char* mail, const char* advice) {
            d.SetText(10438, mobile);
            d.SetText(10439, fixedLine);
            d.SetText(10440, mail);
            d.SetText(10437, advice);
            AnswerNextMessageBox(IDOK);
            d.Click(IDOK);
        };
        // Each press has one bad field, so its message tells which check refused it: a fixed line
        // of five digits, a mobile number beginning with 120, one character before the @, and an
        // empty advice.
        press("13912345678", "12345", "ab@c.cn", "好");
        press("12012345678", "010-1234567", "ab@c.cn", "好");
        press("13912345678", "010-1234567", "a@c.cn", "好");
        press("13912345678", "010-1234567", "ab@c.cn", "");
        d.Then([&](DialogDriver& d) {
            AnswerNextMessageBox(IDOK);
            // The last press left the advice empty. New text is needed here, or the empty field at
            // the end would not show that the answer cleared it.
            d.SetText(10437, "多些盘前内容");
            Deliver(Owner(d), 20098, Fields({"2", "1", "error_no", "error_info", "0", ""}));
            d.Then([&](DialogDriver& d) {
                textAfter = d.Text(10437);
                d.End(IDCANCEL);
            });
        });
    });
    CDlgKYZiXunInfo dialog;
    dialog.m_nMode = CDlgKYZiXunInfo::kFeedback;
    dialog.DoModal();
    for (const MessageBoxSeen& box : TakeShownMessageBoxes())
        messages.push_back(box.text);
    // Four refusals and one thanks, in the order in which the boxes were shown.
    EXPECT_EQ(messages, (std::vector<std::string>{"请填写正确的固定电话号码,以便我们的工作人员及时与你联系",
                                                  "请填写正确的手机号码,以便我们的工作人员及时与你联系",
                                                  "请填写正确的邮箱地址,以便我们的工作人员及时与你联系",
                                                  "请您留下宝贵的意见和建议.", "谢谢您的宝贵意见和建议"}));
    EXPECT_EQ(textAfter, "");
}

TEST_F(ColumnsDialogTest, AppointmentOffersPreselectTheNumberAndReportTheBooking)
{
    std::vector<std::string> lines;
    std::string selected, name;
    OnNextDialog([&](DialogDriver& d) {
        name = d.Text(10439);
        Deliver(Owner(d), 20105, kOffers);
        lines = TreeLines(d);
        // The preselected number 7 is the l_reservation_no of the second offer, so the selection
        // must leave the first row.
        selected = Tree(d)->GetItemText(Tree(d)->GetSelectedItem()).str();
        AnswerNextMessageBox(IDOK);
        // An error_no of 0 reports the booking with the dialog's own words; the answer after it
        // has -3 and brings its text along in error_info.
        Deliver(Owner(d), 20100, Fields({"2", "1", "error_no", "error_info", "0", ""}));
        d.Then([&](DialogDriver& d) {
            AnswerNextMessageBox(IDOK);
            Deliver(Owner(d), 20100, Fields({"2", "1", "error_no", "error_info", "-3", "名额已满"}), 3);
            d.Then([&](DialogDriver& d) { d.End(IDCANCEL); });
        });
    });
    CDlgKYZiXunInfo dialog;
    dialog.m_nMode = CDlgKYZiXunInfo::kAppointment;
    dialog.m_nPreselectNumber = 7;
    dialog.DoModal();
    const std::vector<MessageBoxSeen> boxes = TakeShownMessageBoxes();
    // A fatal check, because the lines below index both boxes.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(name, "演示用户");
    EXPECT_EQ(lines, (std::vector<std::string>{"专家咨询", "投资讲座"}));
    EXPECT_EQ(selected, "投资讲座");
    EXPECT_EQ(boxes[0].text, "预约成功,我们的工作人员将尽快与您联系");
    EXPECT_EQ(boxes[0].caption, "预约功能申请");
    EXPECT_EQ(boxes[1].text, "名额已满") << "the service's own error text";
}
