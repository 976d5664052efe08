#pragma once
// CDlgChangePassword: the modal dialog in which the user changes the
// password of the quote-service account. It checks the input and leaves the
// user name and both passwords (encoded) in a fixed 192-byte block, which
// the caller copies whole into its change-password request.

#include <cstdint>

#include "controls/PymBaseDialog.h"

// The account block: a wire layout, copied byte for byte into the request.
struct PasswordChangeBlock {
    char userName[64];     // zero-terminated when shorter than 64 bytes
    char oldPassword[64];  // encoded text, zero-padded
    char newPassword[64];  // encoded text, zero-padded
};
static_assert(sizeof(PasswordChangeBlock) == 192, "the account block is 192 bytes");

class CDlgChangePassword : public CPymBaseDialog {
    DECLARE_DYNAMIC(CDlgChangePassword)
public:
    static constexpr UINT IDD = 10192;
    static constexpr int IDC_USER_NAME = 10345;
    static constexpr int IDC_OLD_PASSWORD = 10346;
    static constexpr int IDC_NEW_PASSWORD = 10347;
    static constexpr int IDC_CONFIRM_PASSWORD = 10348;

    explicit CDlgChangePassword(CWnd* parent);

    BOOL OnInitDialog() override;
    void OnOK() override;

    PasswordChangeBlock m_block;

private:
    // Shows the warning and puts the selection and the focus on the edit.
    void Refuse(const char* text, int editId);
};
