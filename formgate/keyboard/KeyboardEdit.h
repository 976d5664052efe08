#pragma once
// CKeyboardEdit: the keyboard wizard's input edit. Its keys go straight to
// it (no accelerator of the host or a dialog sees them); every key other
// than the editing keys is handed to the wizard's key router.
// (The grid's in-place cell editor is CInPlaceEdit of the control library.)

#include "controls/PymEdit.h"

class CWndKeyboard;

class CKeyboardEdit : public CPymEdit {
public:
    explicit CKeyboardEdit(CWndKeyboard* wizard) : m_wizard(wizard) {}

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()

private:
    CWndKeyboard* m_wizard;
};
