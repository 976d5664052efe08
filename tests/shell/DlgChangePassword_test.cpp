// The change-password dialog: its checks, and the account block it leaves.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "comm/LetterEncoding.h"
#include "platform/controls/WinControls.h"
#include "platform/testing/Dialogs.h"
#include "tests/shell/ShellTestSupport.h"
#include "shell/DlgChangePassword.h"

namespace {

using tidemark::testing::DialogDriver;
using Dlg = CDlgChangePassword;

// Drives the real change-password dialog from inside its modal loop. A driver is registered with
// OnNextDialog before DoModal, because DoModal does not return until the driver has closed the
// dialog. Refused input must give one message box and a selected edit, with the dialog still open;
// accepted input is read from the dialog's m_block after OK. The block's fields are 64 bytes long
// and have no terminator when full, so they are read with a length limit.
struct Input {
    std::string user, oldPassword, newPassword, confirmation;
};

struct RefusalCase {
    const char* name;
    Input input;
    const char* message;
    int focus;  // the edit given the selection and the focus
};

class ChangePasswordRefusalTest : public ::testing::TestWithParam<RefusalCase> {
protected:
    // Drops a driver that was registered but not used, so that it cannot answer the dialog of the
    // next case.
    void TearDown() override { tidemark::testing::ClearPendingHooks(); }
};

void Fill(DialogDriver& d, const Input& in)
{
    d.SetText(Dlg::IDC_USER_NAME, in.user);
    d.SetText(Dlg::IDC_OLD_PASSWORD, in.oldPassword);
    d.SetText(Dlg::IDC_NEW_PASSWORD, in.newPassword);
    d.SetText(Dlg::IDC_CONFIRM_PASSWORD, in.confirmation);
}

TEST_P(ChangePasswordRefusalTest, RefusedInputShowsItsMessageAndSelectsTheEdit)
{
    const RefusalCase& c = GetParam();
    shell_test::App();
    // Discards boxes recorded by earlier tests, so that the count of one below belongs to this
    // dialog.
    tidemark::testing::TakeShownMessageBoxes();
    Dlg dialog(nullptr);
    int focus = -1;
    DWORD selection = 0;
    std::string userField;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        Fill(d, c.input);
        d.Click(IDOK);
        focus = d.FocusId();
        // The selection must be read while the dialog is open. EM_GETSEL packs the start into the
        // low word of its result and the end into the high word.
        selection = static_cast<DWORD>(::SendMessageA(d.Item(c.focus), EM_GETSEL, 0, 0));
        userField = d.Text(Dlg::IDC_USER_NAME);
        // A refused OK leaves the dialog running, so the driver has to end it or DoModal would not
        // return.
        d.End(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    const auto boxes = tidemark::testing::TakeShownMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.message);
    EXPECT_EQ(boxes[0].caption, "提示");
    EXPECT_EQ(focus, c.focus);
    // The refusals point either at the user name or at the new password, so these are the two
    // possible lengths: 65 for the overlong name, 6 for the password Secret and 0 for an empty
    // edit.
    const size_t length = c.focus == Dlg::IDC_USER_NAME ? c.input.user.size() : c.input.newPassword.size();
    EXPECT_EQ(HIWORD(selection), length) << "the whole text is selected";
    EXPECT_EQ(userField, c.input.user) << "a refused OK leaves the texts in place";
}

INSTANTIATE_TEST_SUITE_P(Refusals, ChangePasswordRefusalTest,
    ::testing::Values(
        RefusalCase{"EmptyUserName", {"", "", "abc", "abc"}, "用户名不能为空或者长度超过最大长度!", Dlg::IDC_USER_NAME},
        RefusalCase{"UserNameOf65Bytes", {std::string(65, 'u'), "", "abc", "abc"},
                    "用户名不能为空或者长度超过最大长度!", Dlg::IDC_USER_NAME},
        RefusalCase{"EmptyNewPassword", {"user", "old", "", ""}, "密码不能为空或者长度超过最大长度!",
                    Dlg::IDC_NEW_PASSWORD},
        RefusalCase{"ConfirmationDiffersInCase", {"user", "old", "Secret", "secret"},
                    "您输入的新密码不匹配,请重新输入!", Dlg::IDC_NEW_PASSWORD}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

PasswordChangeBlock RunAccepted(const Input& input)
{
    Dlg dialog(nullptr);
    // Filled before the dialog opens, to show that the user name edit starts with the name already
    // in the block.
    std::strcpy(dialog.m_block.userName, "preset");
    std::string shownUser;
    tidemark::testing::OnNextDialog([&](DialogDriver& d) {
        shownUser = d.Text(Dlg::IDC_USER_NAME);
        Fill(d, input);
        d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shownUser, "preset");
    return dialog.m_block;
}

// Stops after 64 bytes, so a completely filled field is read correctly although it has no
// terminating zero.
std::string Field(const char (&field)[64]) { return std::string(field, strnlen(field, 64)); }

TEST(ChangePassword, AcceptedBlockHoldsTheNameAndBothPasswordsEncoded)
{
    shell_test::App();
    // 64 bytes is the longest name accepted; the refusal cases above cover 65.
    const std::string user(64, 'n');
    const PasswordChangeBlock block = RunAccepted({user, "", "secret", "secret"});
    EXPECT_EQ(Field(block.userName), user) << "a 64-byte name fills its field";
    EXPECT_EQ(UnscramblePassword(Field(block.newPassword)), "secret");
    // Encoding writes two characters for a leading byte and two for each byte of the password, so
    // the six bytes of secret take 2 + 12 = 14 characters.
    EXPECT_EQ(Field(block.newPassword).size(), 2 + 2 * 6u);
    EXPECT_EQ(Field(block.oldPassword).size(), 2u) << "an empty old password still gets its leading byte";
}

TEST(ChangePassword, LongPasswordKeepsTheFirst64EncodedCharacters)
{
    shell_test::App();
    const std::string password(40, 'p');
    const PasswordChangeBlock block = RunAccepted({"user", "old", password, password});
    // Forty bytes would need 2 + 80 = 82 characters. The field keeps 64, and after the two leading
    // ones the other 62 hold 31 bytes.
    EXPECT_EQ(Field(block.newPassword).size(), 64u);
    // The first 31 bytes survive whole; the rest of the password is cut off.
    EXPECT_EQ(UnscramblePassword(Field(block.newPassword)), password.substr(0, 31));
}

}  // namespace
