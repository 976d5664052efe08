#pragma once
// Private messages between CToolBar and the tool bar control.

#include "platform/window/WinUser.h"

// lParam: the first button's origin in the control (x low word, y high word).
#define TM_TB_SETORIGIN (WM_USER + 0x300)
// wParam: the wrap width (-1: one row); lParam: non-zero for one button per
// row. Lays the buttons out so and answers the size (cx low, cy high word).
#define TM_TB_CALCSIZE (WM_USER + 0x301)
