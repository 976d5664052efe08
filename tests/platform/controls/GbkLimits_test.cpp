// Edit limits count GBK bytes, as an ANSI edit of the Chinese system does.

#include <gtest/gtest.h>

#include "platform/controls/Controls.h"
#include "tests/platform/controls/ControlsTestSupport.h"

using namespace controls_test;
using tidemark::testing::DialogDriver;

namespace {

class GbkLimitsTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(parent.CreateFrame());
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 200, 30), &parent, 501));
    }
    void TearDown() override
    {
        parent.DestroyWindow();
        ControlsTest::TearDown();
    }
    std::string Text() const
    {
        CString text;
        edit.GetWindowText(text);
        return text.str();
    }
    CRecorderWnd parent;
    CEdit edit;
};

TEST_F(GbkLimitsTest, ALimitOfEightAdmitsFourChineseCharacters)
{
    edit.LimitText(8);
    EXPECT_EQ(edit.GetLimitText(), 8u);
    for (char32_t c : std::u32string(U"浦发银行股"))
        edit.SendMessage(WM_CHAR, static_cast<WPARAM>(c), 1);  // Chinese input arrives as code points
    EXPECT_EQ(Text(), "浦发银行");
    EXPECT_EQ(parent.Count(WM_COMMAND, EN_MAXTEXT), 1);

    // Pasted or replaced text is cut on whole characters: 7 bytes fit, the third Chinese character would make 9.
    edit.SetSel(0, -1);
    edit.ReplaceSel("ABC浦发银");
    EXPECT_EQ(Text(), "ABC浦发");
    edit.SendMessage(WM_CHAR, 'D', 1);
    EXPECT_EQ(Text(), "ABC浦发D") << "one byte left for a letter";
    edit.SendMessage(WM_CHAR, U'行', 1);
    EXPECT_EQ(Text(), "ABC浦发D") << "but not for a Chinese character";

    // Setting the text is not limited, as on Windows; typing over a selection is.
    edit.SetWindowText("平安银行XY");
    EXPECT_EQ(Text(), "平安银行XY");
    edit.SetSel(3, 6);  // "行XY"
    edit.SendMessage(WM_CHAR, U'股', 1);
    EXPECT_EQ(Text(), "平安银股") << "the selection's bytes are given back first";
}

constexpr UINT kNameDialog = 30911;

class CNameDialog : public CDialog {
public:
    CNameDialog() : CDialog(kNameDialog) {}
    CString m_name;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, 1001, m_name);
        DDV_MaxChars(pDX, m_name, 8);
    }
};

TEST_F(GbkLimitsTest, DataExchangeLimitsAndChecksGbkBytes)
{
    UseTemplate(R"(
DIALOG 30911 0 0 160 60
CAPTION "名称"
FONT 9 "宋体"
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION
CONTROL Edit 1001 "" 5 5 100 12 ES_AUTOHSCROLL | WS_TABSTOP
CONTROL Button 1 "确定" 5 30 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP
)");
    CNameDialog dialog;
    std::string typed;
    tidemark::testing::MessageBoxSeen complaint;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        d.Type(1001, "深发展银行");
        typed = d.Text(1001);
        d.SetText(1001, "平安银行A");  // 9 bytes, past the typing limit
        tidemark::testing::AnswerNextMessageBox(IDOK, &complaint);
        d.Click(IDOK);
        d.SetText(1001, "平安银行");
        d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(typed, "深发展银") << "the limit DDV_MaxChars sets counts GBK bytes";
    EXPECT_NE(complaint.text.find('8'), std::string::npos) << "nine bytes do not pass the check";
    EXPECT_EQ(dialog.m_name, "平安银行");
}

}  // namespace
