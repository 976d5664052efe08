#pragma once
// The hot-key target every page view is: a key with its Ctrl, Shift and Alt
// state is looked up in the program's hot-key table and the bound one of
// sixteen page actions runs on the view. The table belongs to the keyboard
// settings; it reaches the views through the look-up installed here.

#include "platform/base/WinTypes.h"

class CWnd;

// The action code (0-15) bound to a key with a modifier state (0x8 Ctrl,
// 0x4 Shift, 0x10 Alt), or -1 when the key is not bound.
using HotKeyLookup = int (*)(UINT key, UINT modifiers);
void SetHotKeyLookup(HotKeyLookup lookup);
HotKeyLookup GetHotKeyLookup();
// The modifier state of the keyboard now (0x8 Ctrl, 0x4 Shift, 0x10 Alt).
UINT GetHotKeyModifiers();

class HotKeyTarget {
public:
    virtual ~HotKeyTarget() = default;

    // Runs the action bound to the key, with the current modifier state;
    // 0 when the key is not bound or the action did not handle it.
    virtual int HotKeyDispatch(UINT key, UINT repeatCount, UINT keyFlags, CWnd* page);
    virtual int HotKeyAction1(CWnd*, int) { return 0; }
    virtual int HotKeyAction2(CWnd*, int) { return 0; }
    virtual int HotKeyAction3(CWnd*) { return 0; }
    virtual int HotKeyAction4(CWnd*) { return 0; }
    virtual int HotKeyAction5(CWnd*) { return 0; }
    virtual int HotKeyAction6(CWnd*) { return 0; }
    virtual int HotKeyAction7(CWnd*, UINT, UINT) { return 0; }
    virtual int HotKeyAction8(CWnd*, UINT, UINT) { return 0; }
    virtual int HotKeyAction9(CWnd*) { return 0; }
    virtual int HotKeyAction10(CWnd*) { return 0; }
    virtual int HotKeyAction11(CWnd*) { return 0; }
    virtual int HotKeyAction12(CWnd*) { return 0; }
    virtual int HotKeyAction13(CWnd*) { return 0; }
    virtual int HotKeyAction14(CWnd*) { return 0; }
    virtual int HotKeyAction15(CWnd*) { return 0; }
    virtual int HotKeyAction16(CWnd*) { return 0; }

    // Runs action code 0-15 directly; 0 for other codes.
    int RunHotKeyAction(int action, UINT repeatCount, UINT keyFlags, CWnd* page);
};
