/*
 * Opens the help file or offers to download it, flips the help-mode bit in the public data, and
 * builds the text of the online-help menu item. What it needs from outside goes through one shared
 * set of hooks: without a hook a document opens through the shell and the connection test asks the
 * program's manager, while the download simply does not happen.
 */
#include "frames/FrameHelp.h"

#include <utility>

#include "comm/CommDataManager.h"
#include "core/FolderTable.h"
#include "draw/base/PublicData.h"
#include "frames/FrameCommandActions.h"
#include "frames/FunctionCommands.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"
#include "platform/controls/WinDialogs.h"
#include "platform/frame/Shell.h"
#include "platform/window/CmdTarget.h"
#include "platform/window/WinUser.h"

#include <filesystem>

namespace {

FrameHelpHooks& Hooks()
{
    // Built on the first call, so hooks can be installed whatever the order in which other static
    // objects are initialized.
    static FrameHelpHooks hooks;
    return hooks;
}

bool Connected()
{
    if (Hooks().connected)
        return Hooks().connected();
    return GetCommDataManager()->CountConnected() > 0;
}

CString HelpFilePath()
{
    CString path = GetFolderPath(FOLDER_SETTING);
    // An empty folder gets no separator, which leaves the relative name "help.chm".
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\' && path[path.GetLength() - 1] != '/')
        path += "\\";
    return path + "help.chm";
}

}  // namespace

void SetFrameHelpHooks(FrameHelpHooks hooks) { Hooks() = std::move(hooks); }

void ShowHelpTopics(CQKChildFrame& frame)
{
    const CString path = HelpFilePath();
    if (std::filesystem::exists(ToNativePath(static_cast<const char*>(path)))) {
        if (Hooks().openDocument)
            Hooks().openDocument(path);
        else
            ::ShellExecuteA(frame.m_hWnd, "open", path, nullptr, nullptr, SW_SHOWNORMAL);
        return;
    }
    if (ShowFrameMessageBox(frame.m_hWnd, "帮助文件不存在，是否下载？", "提示", MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    // The connection is tested only after the user agreed to the download.
    if (!Connected()) {
        ShowFrameMessageBox(frame.m_hWnd, "由于没有连接服务器，无法完成此功能。\n请在保持连接的情况下使用此功能！",
                            "提示", MB_OK | MB_ICONWARNING);
        return;
    }
    if (Hooks().downloadHelp)
        Hooks().downloadHelp(frame);
}

void ToggleContextHelp(CQKChildFrame& frame)
{
    CPublicData* data = GetPublicData();
    data->m_dwStyleId ^= SYSTEM_FLAG_HELP_MODE;
    // Read after the flip, so this is the new state.
    const bool on = (data->m_dwStyleId & SYSTEM_FLAG_HELP_MODE) != 0;
    // GetKeyState is negative while the key is down, so zero or more means Shift is not held.
    if (!on || ::GetKeyState(VK_SHIFT) >= 0)
        return;
    CQKBaseView* view = frame.GetActiveBaseView();
    if (!view || !::IsWindow(view->m_hWnd))
        return;
    HWND target = view->m_hWnd;
    // The click goes where the cursor is, as the target sees it: the
    // cursor's screen position is converted to the target's client area.
    POINT point{};
    ::GetCursorPos(&point);
    ::ScreenToClient(target, &point);
    ::SendMessage(target, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
}

CString OnlineHelpItemText(const CString& profileText)
{
    if (profileText.IsEmpty())
        return CString();
    // Plain char may be signed: without the cast a byte such as 0xB0 would be negative and fail
    // the test.
    const bool doubleByte = static_cast<unsigned char>(profileText[0]) >= 0x80;
    return CString(doubleByte ? "  " : "   ") + profileText;
}

void UpdateOnlineHelpItem(CCmdUI* ui)
{
    if (!ui)
        return;
    char text[512] = {};
    ::GetPrivateProfileStringA("system", "网上帮助", "", text, sizeof text, GetProgramProfilePath());
    const CString item = OnlineHelpItemText(text);
    // Without a profile text the item keeps the text it already has.
    if (!item.IsEmpty())
        ui->SetText(item);
}
