/*
 * Lets the user enter a name, an old password and a confirmed new password, and packs them into
 * m_block. The constructor zeroes the block, and a caller may preset userName, which OnInitDialog
 * shows. OnOK stops at the first failed check through Refuse and leaves the dialog open; the name
 * is stored before the passwords are checked, so the block is complete only once the dialog ends
 * with IDOK.
 */
#include "shell/DlgChangePassword.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "comm/LetterEncoding.h"
#include "platform/controls/Edit.h"
#include "platform/controls/MessageBox.h"

namespace {

constexpr int kFieldBytes = 64;

// The first 64 characters of the encoded text; the rest of the field keeps its zeros.
void StoreEncoded(char (&field)[kFieldBytes], const CString& password)
{
    const std::string encoded = ScramblePassword(std::string_view(password.GetString(), password.GetLength()));
    std::memcpy(field, encoded.data(), std::min<size_t>(encoded.size(), kFieldBytes));
}

}  // namespace

IMPLEMENT_DYNAMIC(CDlgChangePassword, CPymBaseDialog)

CDlgChangePassword::CDlgChangePassword(CWnd* parent) : CPymBaseDialog(IDD, parent)
{
    std::memset(&m_block, 0, sizeof m_block);
}

BOOL CDlgChangePassword::OnInitDialog()
{
    CPymBaseDialog::OnInitDialog();
    // A 64-byte name fills the field with no terminator, so the read is bounded.
    const std::string name(m_block.userName, strnlen(m_block.userName, kFieldBytes));
    SetDlgItemText(IDC_USER_NAME, name.c_str());
    if (CWnd* edit = GetDlgItem(IDC_OLD_PASSWORD))
        edit->SetFocus();
    // FALSE keeps the focus set here; TRUE would move it to the first control.
    return FALSE;
}

void CDlgChangePassword::Refuse(const char* text, int editId)
{
    ::MessageBoxA(m_hWnd, text, "提示", MB_ICONWARNING);
    if (CWnd* edit = GetDlgItem(editId)) {
        // Selects the whole text, so the next typing replaces it.
        edit->SendMessage(EM_SETSEL, 0, -1);
        edit->SendMessage(EM_SCROLLCARET, 0, 0);
        edit->SetFocus();
    }
}

void CDlgChangePassword::OnOK()
{
    CString userName;
    GetDlgItemText(IDC_USER_NAME, userName);
    if (userName.GetLength() < 1 || userName.GetLength() > kFieldBytes) {
        Refuse("用户名不能为空或者长度超过最大长度!", IDC_USER_NAME);
        return;
    }
    std::memset(m_block.userName, 0, kFieldBytes);
    std::memcpy(m_block.userName, userName.GetString(), static_cast<size_t>(userName.GetLength()));

    CString newPassword;
    GetDlgItemText(IDC_NEW_PASSWORD, newPassword);
    if (newPassword.GetLength() < 1 || newPassword.GetLength() > kFieldBytes) {
        Refuse("密码不能为空或者长度超过最大长度!", IDC_NEW_PASSWORD);
        return;
    }
    CString confirmation;
    GetDlgItemText(IDC_CONFIRM_PASSWORD, confirmation);
    if (std::strcmp(newPassword.GetString(), confirmation.GetString()) != 0) {
        Refuse("您输入的新密码不匹配,请重新输入!", IDC_NEW_PASSWORD);
        return;
    }
    CString oldPassword;
    GetDlgItemText(IDC_OLD_PASSWORD, oldPassword);
    // StoreEncoded does not pad, so the zeros must be there first.
    std::memset(m_block.newPassword, 0, kFieldBytes);
    std::memset(m_block.oldPassword, 0, kFieldBytes);
    StoreEncoded(m_block.newPassword, newPassword);
    StoreEncoded(m_block.oldPassword, oldPassword);
    EndDialog(IDOK);
}
