// The service-grade wizard as the page frames feed it: the service's answers
// reach it through the list of data windows (addressed to it by owner key),
// it waits on "正在下载..." until the grade table, the services and the
// highest grade are in, and then walks the introduction, the method page,
// the confirmation and the agreement to the application's result.

#include "info/views/ZiXunUserGrade.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "comm/TextTableCodec.h"
#include "frames/DataWindowList.h"
#include "info/InfoServiceUser.h"
#include "platform/testing/Dialogs.h"
#include "tests/info/InfoTestApp.h"

namespace {

using tidemark::testing::AnswerNextMessageBox;
using tidemark::testing::DialogDriver;
using tidemark::testing::MessageBoxSeen;
using tidemark::testing::OnNextDialog;

// Ends every field with \x01, the last one included: two fields a and b give a, \x01, b, \x01.
std::string Fields(std::initializer_list<const char*> fields)
{
    std::string text;
    for (const char* field : fields) {
        text += field;
        text += '\x01';
    }
    return text;
}

// A table is the column count, the row count, the column names and then the cells row by row: 15
// columns and 2 rows make 2 + 15 + 30 = 47 fields. A new column needs its name, a cell in both
// rows and a higher count. The \x03 inside the second agreement stands for a line break and
// reaches the prompt as \r\n.
const std::string kGrades = Fields({
    "15", "2", "l_depart_no", "l_rank_no", "c_index_type", "l_rank_type", "vc_rank_name", "en_index_max",
    "en_index_min", "en_rank_fee", "en_rank_fee1", "en_rank_fee2", "en_rank_fee3", "l_rank_ts", "vc_agreement",
    "en_commision", "l_level",
    "10000", "0", "1", "3", "普通", "10", "0", "0", "0", "0", "0", "0", "普通协议", "0", "0",
    "10000", "1", "3", "3", "白金", "50", "10", "1200", "650", "350", "0", "1", "白金协议\x03第二行", "0", "1"});
// The first two rows are the same service for two grades and share one column in the wizard. The
// third has a two-letter site and is left out, so of three rows one service remains.
const std::string kServices = Fields({
    "10", "3", "l_depart_no", "l_rank_no", "vc_rank_name", "l_service_no", "l_title", "vc_service_name",
    "vc_kind_link", "vc_service_site", "vc_service_type", "vc_service_content",
    "10000", "0", "普通", "1", "0", "晨会纪要", "", "A", "1", "开盘前要点",
    "10000", "1", "白金", "1", "1", "晨会纪要", "", "A", "1", "开盘前要点",
    "10000", "1", "白金", "2", "1", "下级栏目", "", "AB", "1", "两字的站点不计"});
// Grades are parted by \x02 and the parts of a grade by |. The literal is split after \x02 because
// a hex escape takes every hex digit that follows, and the 3 would otherwise become part of it.
const std::string kHighest = Fields({"2", "1", "vc_answer", "vc_applicate_rank", "1", "2|0|普通\x02" "3|1|白金"});
const std::string kGranted = Fields({"2", "1", "error_no", "error_info", "0", "ok"});

// A 0x0C0A answer as the page frame distributes it to its data windows.
void Deliver(uint32_t owner, int function, const std::string& table, uint32_t code = 0)
{
    // The packet has a 20-byte head, with the type at 0, the owner key at 4 and the frame's size
    // at 16, followed by the frame itself. Event and packet are locals, so the windows have to be
    // done with them when the broadcast returns.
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

// The wizard's key is its window handle cut to 32 bits, the width of the owner field in the
// packet.
uint32_t Owner(const DialogDriver& d) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(d.hwnd())); }

class GradeWizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        info_test::EnsureGui();
        InfoServiceUser& user = GetInfoServiceUser();
        // The user record is shared by the whole process and the wizard writes to it,
        // applicableGrades for one, so each test starts from a fresh record.
        user = InfoServiceUser{};
        user.userNumber = "u100";
        user.userName = "演示用户";
        user.currentGradeName = "普通";
        user.currentGradeNumber = "0";
        user.mayApplyByAssets = 1;
        user.mayApplyByMembership = 1;
    }
    void TearDown() override
    {
        // The prompts set by the tests capture their locals by reference, so none may stay
        // installed after the test that made it.
        SetGradeAgreementPrompt(nullptr);
        tidemark::testing::ClearPendingHooks();
    }
};

}  // namespace

TEST_F(GradeWizardTest, TheAnswersLeadFromTheWaitingPageToTheGrantedApplication)
{
    CZiXunUserGrade* shown = nullptr;
    std::string waiting, introduction, highest, methodTitle, serviceCell, skipped;
    MessageBoxSeen confirm, agreement, result;
    // Agrees only if the wizard itself is the parent. With another parent the answer is Cancel,
    // which leads back to the method page, and the later checks fail.
    SetGradeAgreementPrompt([&](CWnd* parent, const CString& caption, const CString& text) {
        agreement.caption = caption.str();
        agreement.text = text.str();
        return parent == shown ? IDOK : IDCANCEL;
    });
    // DoModal does not return until the wizard ends, so the whole course is registered beforehand
    // and runs inside it. Values are copied into locals on the way and compared afterwards.
    OnNextDialog([&](DialogDriver& d) {
        shown = static_cast<CZiXunUserGrade*>(CWnd::FromHandle(d.hwnd()));
        waiting = d.Text(10404);
        // An answer for another requester is not the wizard's.
        Deliver(Owner(d) + 1, 20012, kGrades);
        Deliver(Owner(d), 20012, kGrades);
        Deliver(Owner(d), 20037, kServices);
        Deliver(Owner(d), 20111, kHighest);
        d.Then([&](DialogDriver& d) {
            introduction = d.Text(10414);
            highest = d.Text(10409);
            // Row 2 is read only if the grid has it; otherwise the cell stays empty and the
            // expectation fails without reading past the end.
            serviceCell = shown->ServiceGrid().size() > 2 ? shown->ServiceGrid()[2][1].str() : "";
            skipped = std::to_string(shown->Services().GetCount());
            d.Click(10397);  // the method page
            d.Select(10402, 1);  // 会员模式（元）
            methodTitle = d.Text(10404);
            d.Select(10403, 2);  // 一年
            // A message box holds up the click that opens it, so its answer has to be queued
            // before the click. The same goes for the result box, which opens while the last
            // answer is being delivered.
            AnswerNextMessageBox(IDYES, &confirm);
            d.Click(10397);  // 申请
            AnswerNextMessageBox(IDOK, &result);
            Deliver(Owner(d), 20030, kGranted);
        });
    });
    CZiXunUserGrade wizard;
    EXPECT_EQ(wizard.DoModal(), IDCANCEL) << "the result message ends the wizard";
    EXPECT_EQ(waiting, "正在下载...等级对应服务明细表");
    EXPECT_NE(introduction.find("晨会纪要:\r\n\t开盘前要点"), std::string::npos) << introduction;
    EXPECT_EQ(highest, "您可申请最高等级：白金");
    EXPECT_EQ(GetInfoServiceUser().applicableGrades, "白金\r\n1");
    EXPECT_EQ(serviceCell, "●") << "白金 reads 晨会纪要 in full";
    EXPECT_EQ(skipped, "1") << "a two-letter site is no column of its own";
    EXPECT_EQ(methodTitle, "等级对应费用明细表");
    // The amount 1200 is the first fee of the 白金 row, en_rank_fee, which belongs to the one-year
    // choice.
    EXPECT_EQ(confirm.text, "您选择的申请方式是：会员模式（元）\r\n您选择的申请等级是：白金，缴费时间是一年，缴费金额为：1200");
    EXPECT_NE(agreement.text.find("白金协议\r\n第二行"), std::string::npos);
    EXPECT_NE(agreement.text.find("您可浏览的栏目列表为：\r\n晨会纪要:开盘前要点"), std::string::npos);
    EXPECT_EQ(agreement.caption, "资讯等级申请协议");
    EXPECT_EQ(result.text, "恭喜您已成功升级白金等级，下次登陆时自动生效。");
    EXPECT_EQ(result.caption, "资讯等级申请协议");
    // Counts this very wizard among the data windows. An entry left behind would outlive the local
    // object, and the next broadcast would go to a window that no longer exists.
    int registered = 0;
    ForEachDataWindow([&](CWnd* window) { registered += window == &wizard; });
    EXPECT_EQ(registered, 0) << "the ended wizard takes no more answers";
}

TEST_F(GradeWizardTest, ADeclinedAgreementReturnsToTheMethodPage)
{
    int asked = 0;
    SetGradeAgreementPrompt([&](CWnd*, const CString&, const CString&) {
        ++asked;
        return IDCANCEL;
    });
    // Starts at a value the check does not accept, so a callback that never ran cannot pass for
    // the method page, step 1.
    int step = -2;
    std::string button;
    OnNextDialog([&](DialogDriver& d) {
        auto* wizard = static_cast<CZiXunUserGrade*>(CWnd::FromHandle(d.hwnd()));
        Deliver(Owner(d), 20012, kGrades);
        Deliver(Owner(d), 20037, kServices);
        Deliver(Owner(d), 20111, kHighest);
        d.Then([&, wizard](DialogDriver& d) {
            d.Click(10397);  // the method page
            AnswerNextMessageBox(IDYES);
            d.Click(10397);  // 申请, confirmed, the agreement declined
            step = wizard->Step();
            button = d.Text(10397);
            // A declined agreement leaves the wizard open, so the test has to close it, and
            // closing asks a question that needs its own answer; without it DoModal would not
            // return.
            AnswerNextMessageBox(IDYES);
            d.Click(IDCANCEL);
        });
    });
    CZiXunUserGrade wizard;
    EXPECT_EQ(wizard.DoModal(), IDCANCEL);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(step, 1) << "declined: back on the method page";
    EXPECT_EQ(button, "申请");
}

TEST_F(GradeWizardTest, AFailedAnswerIsShownAndEndsTheWizard)
{
    MessageBoxSeen shown;
    OnNextDialog([&](DialogDriver& d) {
        AnswerNextMessageBox(IDOK, &shown);
        // The failure is given twice, as code 7 of the frame and in error_no. The message shows
        // the text of error_info, and the wizard ends without the other two tables.
        Deliver(Owner(d), 20012, Fields({"2", "1", "error_no", "error_info", "7", "营业部不存在"}), 7);
    });
    CZiXunUserGrade wizard;
    EXPECT_EQ(wizard.DoModal(), IDCANCEL);
    EXPECT_EQ(shown.text, "营业部不存在");
}

TEST_F(GradeWizardTest, LeavingAsksFirst)
{
    MessageBoxSeen asked;
    std::string stillOpen;
    // The first Cancel is answered with No and the second with Yes. The caption is read between
    // them, while the window still has to exist, and the Yes lets DoModal return.
    OnNextDialog([&](DialogDriver& d) {
        AnswerNextMessageBox(IDNO, &asked);
        d.Click(IDCANCEL);
        d.Then([&](DialogDriver& d) {
            stillOpen = d.Caption();
            AnswerNextMessageBox(IDYES);
            d.Click(IDCANCEL);
        });
    });
    CZiXunUserGrade wizard;
    EXPECT_EQ(wizard.DoModal(), IDCANCEL);
    EXPECT_EQ(asked.text, "您确定退出申请？");
    EXPECT_EQ(stillOpen, "用户等级申请向导") << "No keeps the wizard open";
}
