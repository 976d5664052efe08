#pragma once
// "定义键盘" (template 30852): one entry of the hot-key table, its short-cut
// key and its keyboard-wizard word. A key pressed with Ctrl or Shift in the
// key edit shows as its text ("Ctrl+Shift+F5"); OK writes both into the entry.

#include "controls/PymBaseDialog.h"

struct HotKeyAction;

class CKeySet : public CPymBaseDialog {
    DECLARE_DYNAMIC(CKeySet)
public:
    static constexpr UINT IDD = 30852;
    static constexpr int kCaption = 10186;
    static constexpr int kKeyEdit = 10036;
    static constexpr int kWordEdit = 10037;

    explicit CKeySet(CWnd* parent = nullptr);

    BOOL PreTranslateMessage(MSG* pMsg) override;

    CString m_strCaption;
    CString m_strKey;
    CString m_strWord;
    // The entry edited (not owned); set by the caller before DoModal.
    HotKeyAction* m_pEntry = nullptr;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
};
