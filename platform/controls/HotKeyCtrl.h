#pragma once
// CHotKeyCtrl: the class library's hot-key control object (class
// "msctls_hotkey32", see CommCtrl.h). The control shows a key with its
// modifiers ("Ctrl + F11", "无" for none) and takes the key the user
// presses; the parent hears EN_CHANGE when it changes.

#include "platform/base/CString.h"
#include "platform/controls/CommCtrl.h"
#include "platform/window/Wnd.h"

class CHotKeyCtrl : public CWnd {
    DECLARE_DYNAMIC(CHotKeyCtrl)
public:
    CHotKeyCtrl() = default;
    ~CHotKeyCtrl() override;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // wModifiers are HOTKEYF_ flags.
    void SetHotKey(WORD wVirtualKeyCode, WORD wModifiers)
    {
        SendMessage(HKM_SETHOTKEY, MAKEWORD(static_cast<BYTE>(wVirtualKeyCode), static_cast<BYTE>(wModifiers)));
    }
    // The key in the low byte, the modifiers in the high byte.
    DWORD GetHotKey() const { return static_cast<DWORD>(SendMessage(HKM_GETHOTKEY)); }
    void GetHotKey(WORD& wVirtualKeyCode, WORD& wModifiers) const;
    // Combinations (HKCOMB_) the user may not use; such a key gets wModifiers instead.
    void SetRules(WORD wInvalidComb, WORD wModifiers)
    {
        SendMessage(HKM_SETRULES, wInvalidComb, MAKELPARAM(wModifiers, 0));
    }
    // What the control shows for its key.
    CString GetHotKeyName() const;
    // The name of a key ("F11", "A", "Home"...).
    static CString GetKeyName(UINT vk, BOOL fExtended);
};
