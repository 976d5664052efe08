#include "shell/InfoPageLink.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "comm/Packet.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/RunLog.h"
#include "core/SplitString.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "frames/QKBaseView.h"
#include "frames/InfoTreeCommands.h"
#include "frames/QKChildFrame.h"
#include "info/InfoRequests.h"
#include "info/InfoReadMarks.h"
#include "info/views/DlgDownloadAttachFile.h"
#include "info/views/InfoTreeDisp.h"
#include "platform/base/PercentDecode.h"
#include "platform/controls/Menu.h"
#include "platform/frame/Shell.h"
#include "platform/window/WinUser.h"
#include "pages/AnalysisUnitTable.h"
#include "pages/PageTemplates.h"
#include "pages/PymCoolTab.h"
#include "pages/QKMultiDocTemplate.h"
#include "shell/MainFrame.h"
#include "shell/MainMenu.h"
#include "views/StockMenuItems.h"
#include "views/ViewCutPage.h"

namespace {

constexpr const char* kToolBarField = "工具条";
constexpr const char* kInfoTreeField = "左边资讯树";
// The main-menu web page, which shows pages of the "SelfMenu" folder.
constexpr int kSelfMenuPageTemplate = 30331;
constexpr const char* kSystemInfoProvider = "_系统信息_";
constexpr const char* kMultiChartPagesSection = "多图组合页面名称";
constexpr UINT kSavePageCommand = 40504;

// The download dialog the last title download opened: one for the program.

CString Field(const CStringArray& f, int i) { return i < f.GetSize() ? f[i] : CString(); }

// Pages write "//" as "||": a slash would end the link's text in its address.
CString WithSlashes(CString text)
{
    text.Replace("||", "//");
    return text;
}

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

template <tidemark::window::PayloadKind P>
void SendDragData(CWnd* target, int32_t code, const CString& text)
{
    DragDataRecord record;
    record.Reset();
    record.code = code;
    record.SetText(text);
    tidemark::window::SendPayload<P>(target->m_hWnd, RWM_COMPILE_DRAG_DATA, &record);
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

// The cursor, or the main window's corner plus the offsets f4 / f5 when given.
CPoint MenuPosition(CMainFrame* main, const CStringArray& f)
{
    CPoint at;
    ::GetCursorPos(&at);
    CRect window;
    main->GetWindowRect(&window);
    if (f.GetSize() > 4)
        at.x = window.left + std::atoi(f[4].GetString());
    if (f.GetSize() > 5)
        at.y = window.top + std::atoi(f[5].GetString());
    return at;
}

// Sub-menu f3 of the main window's menu, for the page frame: its items'
// states are the frame's (the frame updates them as the popup opens). The
// page frame draws its popups in its own look by making their items owner
// drawn, which the menu bar's owner cannot draw: it gets a copy, so the
// bar's menu stays as it was.
void PopupMainSubMenu(CMainFrame* main, CFrameWnd* child, const CStringArray& f)
{
    const int index = f.GetSize() > 3 ? std::atoi(f[3].GetString()) : 0;
    CMenu* menu = main->GetMenu();
    CMenu popup;
    if (!popup.Attach(CopyAsPopup(menu ? menu->GetSubMenu(index) : nullptr)))
        return;
    const CPoint at = MenuPosition(main, f);
    CWnd* owner = child ? static_cast<CWnd*>(child) : main;
    popup.TrackPopupMenu(TPM_RECURSE | TPM_HORNEGANIMATION, at.x, at.y, owner);
}

// The saved multi-chart pages by name, then 保存: a name opens its page,
// 保存 goes to the page frame. The chosen command is the result.
LRESULT PopupMultiChartPages(CMainFrame* main, CFrameWnd* child, CWnd* host, const CStringArray& f)
{
    const CString file = FilterMenuPath();
    CStringArray keys;
    ReadIniSectionKeys(kMultiChartPagesSection, keys, file);
    if (keys.GetSize() == 0)
        return 0;
    CStringArray names;
    CMenu menu;
    menu.CreatePopupMenu();
    for (INT_PTR i = 0; i < keys.GetSize(); ++i) {
        const CString name = ReadIniStringOr(kMultiChartPagesSection, keys[i], "", file);
        if (name.IsEmpty())
            continue;
        names.Add(name);
        menu.AppendMenu(MF_STRING, static_cast<UINT_PTR>(names.GetSize()), name);
    }
    menu.AppendMenu(MF_SEPARATOR, 0, static_cast<LPCSTR>(nullptr));
    menu.AppendMenu(MF_STRING, kSavePageCommand, "保存");
    const CPoint at = MenuPosition(main, f);
    // The choice is taken back here rather than as a command to the bar.
    const UINT chosen = menu.TrackPopupMenu(0xE86 | TPM_RETURNCMD, at.x, at.y, host ? host : main);
    if (chosen == kSavePageCommand) {
        if (child)
            child->SendMessage(WM_COMMAND, kSavePageCommand, 0);
    } else if (chosen >= 1 && chosen <= static_cast<UINT>(names.GetSize())) {
        CQKChildFrame::OpenPageDialog(names[static_cast<INT_PTR>(chosen) - 1], TRUE);
    }
    return static_cast<LRESULT>(chosen);
}

// The active page's current stock given to the page's user stock menu.
void RunStockMenu(CFrameWnd* child, int menuCode)
{
    auto* frame = dynamic_cast<CQKChildFrame*>(child);
    auto* page = frame ? dynamic_cast<CViewCutPage*>(frame->GetActiveBaseView()) : nullptr;
    CStockInfo* stock = page ? frame->GetCurrentStock() : nullptr;
    if (!stock || stock->GetCode().IsEmpty())
        return;
    page->RunStockMenuItemsForCode(stock->GetCode(), menuCode);
}

LRESULT RunToolBarCommand(CMainFrame* main, CWnd* host, int n, const CStringArray& f)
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
            SendDragData<drag::ChartPeriod>(child, 4114, f[3]);
        return 1;
    case -105:
        if (page)
            page->RequestAllCells();
        return 1;
    case -106:
        return PopupMultiChartPages(main, child, host, f);
    default:
        break;
    }
    if (n == 3000) {
        if (page)
            page->ConnectServer();
    } else if (n == 3003)
        SendDragData<drag::SelectStock>(main, 4097, "83");
    else if (n == 3010)
        RunStockMenu(child, views::kStockMenuCodeF9);
    else if (n == 3011)
        RunStockMenu(child, views::kStockMenuCodeF11);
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

// A page of the program's "SelfMenu" folder in the main-menu web page.
LRESULT OpenSelfMenuPage(const CStringArray& f)
{
    NavigateMainMenuPage(OpenPageByTemplateId(kSelfMenuPageTemplate, TRUE),
                         GetFolderPath(FOLDER_SELF_MENU) + Field(f, 3));
    return 1;
}

// An information-menu item's text, run by the page frame as its menus do.
LRESULT RunFrameKindLink(CMainFrame* main, const CStringArray& f)
{
    auto* frame = dynamic_cast<CQKChildFrame*>(GetActiveChildFrame(main));
    if (!frame)
        return 0;
    OpenInfoTreeItem(*frame, WithSlashes(Field(f, 3)), "", "");
    return 1;
}

// An information column: shown in the forum page's browser, its list path
// written into the information tree file, then its titles downloaded.
LRESULT RunInfoColumnLink(const CStringArray& f)
{
    const CString key = f[2];
    const int column = std::atoi(Field(f, 3).GetString());
    const int mode = std::atoi(Field(f, 4).GetString());
    CDlgQuenlorDataBrowse* browser = ShowInfoInForumPage(InfoMineSource{}, 0);
    if (browser) {
        const int content = mode != 2 ? 1 : 0;
        const int list = mode != 6 ? 1 : 0;
        const bool changed = browser->IsContentShown() != content || browser->IsListShown() != list;
        browser->SetContentShown(content);
        browser->SetListShown(list);
        browser->SetFirstLayout(changed ? 1 : 0);
        browser->SetMayRead(1);
        browser->RecalcLayout();
    }
    CString value;
    value.Format("%d\\%d;%d\\%%s", column, column, column);
    WriteIniString(kSystemInfoProvider, key, value, GetFolderPath(FOLDER_SETTING) + "InfoTree.ini");
    if (browser) {
        LoadReadMarks(browser->ReadMarks(), column, "");
        browser->SetTitleSuffix(mode == 2 ? "    来源于[维赛特]" : "");
    }
    ShowInfoTitleDownload(key, kSystemInfoProvider, browser);
    return 1;
}

}  // namespace

void SetInfoPageNavigator(InfoPageNavigator navigator) { SetMainMenuPageNavigator(navigator); }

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

LRESULT RunInfoPageLink(const CString& text, CWnd* host)
{
    auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (!main)
        return 0;
    ReactivatePage(GetActiveChildFrame(main));
    const CStringArray f = SplitInfoPageLink(text);
    if (f.GetSize() < 3)
        return 0;
    if (f[2].CompareNoCase("page") == 0)
        return OpenSelfMenuPage(f);
    // "URL" in capitals opens a web address; the frame kinds are read
    // without regard to case and would take it for "url" otherwise.
    if (f[2] == "URL") {
        // Only web addresses: a page must not start a program or open a file.
        ::OpenWebAddress(main->m_hWnd, WithSlashes(Field(f, 3)));
        return 1;
    }
    if (ParseFrameKind(f[2]) > 0)
        return RunFrameKindLink(main, f);
    if (f[1] == kInfoTreeField)
        return 1;
    if (f[1] == kToolBarField)
        return RunToolBarCommand(main, host, std::atoi(f[2].GetString()), f);
    return RunInfoColumnLink(f);
}

void InstallStockMenuLinkOpener()
{
    InfoLinkOpener() = [](const CString& link) {
        if (auto* frame = dynamic_cast<CQKChildFrame*>(GetActiveChildFrame()))
            OpenInfoTreeItem(*frame, link, "", "");
    };
}
