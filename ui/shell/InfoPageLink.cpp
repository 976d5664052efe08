#include "ui/shell/InfoPageLink.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/SplitString.h"
#include "core/startup/RegisteredMessages.h"
#include "formula/engine/SharedRecords.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "platform/base/PercentDecode.h"
#include "platform/controls/Menu.h"
#include "platform/window/WinUser.h"
#include "ui/shell/MainFrame.h"

namespace {

constexpr const char* kToolBarField = "工具条";
constexpr const char* kInfoTreeField = "左边资讯树";

// Any character that is no hex digit counts as 0.
int HexDigit(char c) { return std::max(HexDigitValue(c), 0); }

CString DecodeHex(const CString& hex)
{
    const std::string digits = hex.GetString();
    std::string bytes;
    for (size_t i = 0; i < digits.size(); i += 2) {
        // An odd last digit is a byte of its own value.
        const int value = i + 1 < digits.size() ? HexDigit(digits[i]) * 16 + HexDigit(digits[i + 1]) : HexDigit(digits[i]);
        bytes += static_cast<char>(value);
    }
    return CString(bytes.c_str());
}

// The tool-bar numbers that stand for a menu command of the main window.
UINT ToolBarCommand(int n)
{
    static constexpr struct {
        int n;
        UINT command;
    } kTable[] = {
        {3001, 26203}, {3002, 30097}, {3004, 30066}, {3005, 30067}, {3006, 30106}, {3007, 30080},
        {3008, 30107}, {3009, 30128}, {3012, 30219}, {3015, 30216}, {3016, 30074}, {3017, 30113},
        {3018, 30234}, {3019, 30284}, {3020, 30285}, {3021, 30236}, {3022, 30210}, {3023, 30025},
        {3024, 30068}, {3025, 30059}, {3026, 30135}, {3027, 30007}, {3028, 30054}, {3029, 30055},
        {3030, 30056}, {3031, 30057}, {3032, 30058}, {3033, 30059}, {3034, 30060}, {3035, 30061},
        {3036, 30062},
    };
    for (const auto& entry : kTable)
        if (entry.n == n)
            return entry.command;
    return 0;
}

void SendDragData(CWnd* target, WPARAM wParam, int32_t code, const CString& text)
{
    DragDataRecord record;
    record.Reset();
    record.code = code;
    record.SetText(text);
    target->SendMessage(RWM_COMPILE_DRAG_DATA, wParam, reinterpret_cast<LPARAM>(&record));
}

// The active page made active again, as after every link.
void ReactivatePage(CFrameWnd* child)
{
    if (!child || !::IsWindow(child->m_hWnd))
        return;
    child->ActivateFrame();
    if (auto* page = dynamic_cast<CQKChildFrame*>(child))
        if (CQKBaseView* view = page->GetActiveBaseView())
            page->SetActiveView(view);
}

// Sub-menu `index` of the main window's menu at the cursor (moved to the
// main window's corner plus the offsets when given), for the page frame.
void PopupMainSubMenu(CMainFrame* main, CFrameWnd* child, const CStringArray& f)
{
    const int index = f.GetSize() > 3 ? std::atoi(f[3].GetString()) : 0;
    CMenu* menu = main->GetMenu();
    CMenu* popup = menu ? menu->GetSubMenu(index) : nullptr;
    if (!popup)
        return;
    CPoint at;
    ::GetCursorPos(&at);
    CRect window;
    main->GetWindowRect(&window);
    if (f.GetSize() > 4)
        at.x = window.left + std::atoi(f[4].GetString());
    if (f.GetSize() > 5)
        at.y = window.top + std::atoi(f[5].GetString());
    CWnd* owner = child ? static_cast<CWnd*>(child) : main;
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, owner);
}

LRESULT RunToolBarCommand(CMainFrame* main, int n, const CStringArray& f)
{
    CFrameWnd* child = GetActiveChildFrame(main);
    auto* page = dynamic_cast<CQKChildFrame*>(child);
    const auto command = [&](UINT id) {
        main->SendMessage(WM_COMMAND, id, 0);
        ReactivatePage(GetActiveChildFrame(main));
    };
    switch (n) {
    case -1:
        return 1;
    case -100:
        main->PostMessage(WM_CLOSE);
        return 1;
    case -101:
        main->ShowWindow(main->IsZoomed() ? SW_RESTORE : SW_MAXIMIZE);
        return 1;
    case -102:
        main->ShowWindow(SW_MINIMIZE);
        return 1;
    case -103:
        PopupMainSubMenu(main, child, f);
        return 1;
    case -104:
        if (f.GetSize() >= 4 && child)
            SendDragData(child, 4114, 4114, f[3]);
        return 1;
    case -105:
        if (page)
            page->RequestAllCells();
        return 1;
    default:
        break;
    }
    if (n == 3003)
        SendDragData(main, 4096, 4097, "83");
    else if (n == 3013)
        CQKChildFrame::OpenPageDialog("全景图", TRUE);
    else if (n == 3014 && child)
        child->SendMessage(WM_COMMAND, 28508, 0);
    else if (const UINT id = ToolBarCommand(n))
        command(id);
    // The number goes to the main window as a command of its own too.
    if (n != 0)
        command(static_cast<UINT>(n));
    return 1;
}

}  // namespace

CStringArray SplitInfoPageLink(const CString& text)
{
    CStringArray fields;
    SplitString(text, "&", fields);
    if (fields.GetSize() == 2) {
        const CString whole = fields[0] + "&" + DecodeHex(fields[1]);
        fields.RemoveAll();
        SplitString(whole, "&", fields);
    }
    return fields;
}

LRESULT RunInfoPageLink(const CString& text)
{
    auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (!main)
        return 0;
    ReactivatePage(GetActiveChildFrame(main));
    const CStringArray f = SplitInfoPageLink(text);
    if (f.GetSize() < 3)
        return 0;
    if (f[1] == kInfoTreeField)
        return 1;
    if (f[1] == kToolBarField)
        return RunToolBarCommand(main, std::atoi(f[2].GetString()), f);
    // Pages of the program's own menus, web addresses and information
    // columns are not offered by this program's pages yet.
    return 1;
}
