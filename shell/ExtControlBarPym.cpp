/*
 * Routes the bar's creation and sizing through virtual operations, and keeps one pair of
 * callbacks, shared by the whole program, through which windows join and leave a list. Until the
 * pair is installed, entering and leaving do nothing, and an earlier entry is not repeated
 * afterwards.
 */
#include "shell/ExtControlBarPym.h"

IMPLEMENT_DYNCREATE(CExtControlBarPym, CExtControlBar)

BEGIN_MESSAGE_MAP(CExtControlBarPym, CExtControlBar)
    ON_WM_CREATE()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CExtControlBarPym::CExtControlBarPym() = default;
CExtControlBarPym::~CExtControlBarPym() = default;

int CExtControlBarPym::OnCreateBar(LPCREATESTRUCT lpCreateStruct)
{
    // Calls CControlBar directly, past the CExtControlBar level; -1 makes the window's creation
    // fail.
    return CControlBar::OnCreate(lpCreateStruct) == -1 ? -1 : 0;
}

void CExtControlBarPym::OnSizeBar(UINT nType, int cx, int cy)
{
    CExtControlBar::OnSize(nType, cx, cy);  // lays out the content too
}

namespace {
CExtControlBarPym::DataWindowRegister g_enterDataWindows = nullptr;
CExtControlBarPym::DataWindowUnregister g_leaveDataWindows = nullptr;
}  // namespace

void CExtControlBarPym::SetDataWindowList(DataWindowRegister enter, DataWindowUnregister leave)
{
    g_enterDataWindows = enter;
    g_leaveDataWindows = leave;
}

void CExtControlBarPym::EnterDataWindows(CWnd* window)
{
    if (g_enterDataWindows && window)
        g_enterDataWindows(window);
}

void CExtControlBarPym::LeaveDataWindows(CWnd* window)
{
    if (g_leaveDataWindows && window)
        g_leaveDataWindows(window);
}
