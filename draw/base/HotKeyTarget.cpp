/*
 * Turns a key press into one virtual call: dispatch samples the modifier keys, asks the installed
 * look-up for an action code and passes that code to the switch, which calls the matching handler.
 * Until a look-up is installed, dispatch returns 0 for any key. RunHotKeyAction needs no look-up,
 * so a caller that already has a code can use it directly.
 */
#include "draw/base/HotKeyTarget.h"

#include "platform/window/WinUser.h"

namespace {
HotKeyLookup g_lookup = nullptr;
}

void SetHotKeyLookup(HotKeyLookup lookup) { g_lookup = lookup; }
HotKeyLookup GetHotKeyLookup() { return g_lookup; }

UINT GetHotKeyModifiers()
{
    UINT modifiers = 0;
    // GetKeyState sets the high bit while a key is down, which makes its result negative.
    if (::GetKeyState(VK_CONTROL) < 0)
        modifiers |= 0x8;
    if (::GetKeyState(VK_SHIFT) < 0)
        modifiers |= 0x4;
    if (::GetKeyState(VK_MENU) < 0)
        modifiers |= 0x10;
    return modifiers;
}

int HotKeyTarget::HotKeyDispatch(UINT key, UINT repeatCount, UINT keyFlags, CWnd* page)
{
    if (!g_lookup)
        return 0;
    return RunHotKeyAction(g_lookup(key, GetHotKeyModifiers()), repeatCount, keyFlags, page);
}

int HotKeyTarget::RunHotKeyAction(int action, UINT repeatCount, UINT keyFlags, CWnd* page)
{
    // Codes count from 0 but handlers from 1, so code 6 runs HotKeyAction7; the look-up's -1 ends
    // in the default.
    switch (action) {
    case 0: return HotKeyAction1(page, 0);
    case 1: return HotKeyAction2(page, 0);
    case 2: return HotKeyAction3(page);
    case 3: return HotKeyAction4(page);
    case 4: return HotKeyAction5(page);
    case 5: return HotKeyAction6(page);
    case 6: return HotKeyAction7(page, repeatCount, keyFlags);
    case 7: return HotKeyAction8(page, repeatCount, keyFlags);
    case 8: return HotKeyAction9(page);
    case 9: return HotKeyAction10(page);
    case 10: return HotKeyAction11(page);
    case 11: return HotKeyAction12(page);
    case 12: return HotKeyAction13(page);
    case 13: return HotKeyAction14(page);
    case 14: return HotKeyAction15(page);
    case 15: return HotKeyAction16(page);
    default: return 0;
    }
}
