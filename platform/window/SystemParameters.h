#pragma once
// SystemParametersInfo: the system settings the program's code reads. The
// work area is the screen less the task bar strip at the bottom, the same area
// windows are maximised into (GetSystemMetrics SM_CYMAXIMIZED). Settings the
// program may change (keyboard cues, the work area) are kept for the process.

#include "platform/base/WinTypes.h"

#define SPI_GETBEEP 0x0001u
#define SPI_GETMOUSE 0x0003u
#define SPI_GETBORDER 0x0005u
#define SPI_GETKEYBOARDSPEED 0x000Au
#define SPI_ICONHORIZONTALSPACING 0x000Du
#define SPI_GETSCREENSAVETIMEOUT 0x000Eu
#define SPI_GETSCREENSAVEACTIVE 0x0010u
#define SPI_GETKEYBOARDDELAY 0x0016u
#define SPI_ICONVERTICALSPACING 0x0018u
#define SPI_GETICONTITLEWRAP 0x0019u
#define SPI_GETMENUDROPALIGNMENT 0x001Bu
#define SPI_GETDRAGFULLWINDOWS 0x0026u
#define SPI_SETWORKAREA 0x002Fu
#define SPI_GETWORKAREA 0x0030u
#define SPI_GETSHOWSOUNDS 0x0038u
#define SPI_GETMOUSEHOVERWIDTH 0x0062u
#define SPI_GETMOUSEHOVERHEIGHT 0x0064u
#define SPI_GETMOUSEHOVERTIME 0x0066u
#define SPI_GETWHEELSCROLLLINES 0x0068u
#define SPI_GETMENUSHOWDELAY 0x006Au
#define SPI_GETMENUANIMATION 0x1002u
#define SPI_GETCOMBOBOXANIMATION 0x1004u
#define SPI_GETLISTBOXSMOOTHSCROLLING 0x1006u
#define SPI_GETGRADIENTCAPTIONS 0x1008u
#define SPI_GETKEYBOARDCUES 0x100Au
#define SPI_SETKEYBOARDCUES 0x100Bu
#define SPI_GETMENUUNDERLINES SPI_GETKEYBOARDCUES
#define SPI_SETMENUUNDERLINES SPI_SETKEYBOARDCUES
#define SPI_GETHOTTRACKING 0x100Eu
#define SPI_GETMENUFADE 0x1012u
#define SPI_GETSELECTIONFADE 0x1014u
#define SPI_GETTOOLTIPANIMATION 0x1016u
#define SPI_GETFLATMENU 0x1022u
#define SPI_GETDROPSHADOW 0x1024u
#define SPI_GETFOCUSBORDERWIDTH 0x200Eu
#define SPI_GETFOCUSBORDERHEIGHT 0x2010u

#define SPIF_UPDATEINIFILE 0x0001u
#define SPIF_SENDWININICHANGE 0x0002u
#define SPIF_SENDCHANGE SPIF_SENDWININICHANGE

// Answers a query into pvParam (a RECT for the work area, a BOOL for the
// on/off settings, a UINT or int for the numbers) or changes a setting from
// uiParam / pvParam. Keyboard cues start off, as on Windows: underlines of
// menu and dialog access keys show once the keyboard is used. An action not
// listed above gives FALSE with ERROR_INVALID_PARAMETER, as does a query
// without a place for its answer.
BOOL SystemParametersInfoA(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);
inline BOOL SystemParametersInfo(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni)
{
    return SystemParametersInfoA(uiAction, uiParam, pvParam, fWinIni);
}

namespace tidemark::window {
// Forgets the settings the program changed (for tests).
void ResetSystemParameters();
}  // namespace tidemark::window
