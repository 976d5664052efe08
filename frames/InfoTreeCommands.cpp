/*
 * Turns the information menus' command ids into entries of ini files in the settings folder and
 * opens what each entry links to. A command id becomes a running number or a key name, the number
 * picks a line with a non-empty value, and that line is split at semicolons into a target, a kind
 * and further fields. The kind then decides whether a program is started, a link record is sent to
 * the active page frame, or an information request goes out through a hook. The menu builders
 * count the non-empty entries just as the lookups do, so both must change together.
 */
#include "frames/InfoTreeCommands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/OutDataLib.h"
#include "core/StockInfo.h"
#include "core/startup/RegisteredMessages.h"
#include "draw/base/PageStockRecord.h"
#include "formula/engine/DragCodes.h"
#include "formula/engine/SharedRecords.h"
#include "frames/ChatCommand.h"
#include "frames/FrameCommandActions.h"
#include "frames/FunctionCommands.h"
#include "frames/IndicatorMenus.h"
#include "frames/ProgramRelease.h"
#include "frames/QKBaseView.h"
#include "frames/QKChildFrame.h"
#include "draw/base/QKBase.h"
#include "platform/base/FileSystem.h"
#include "platform/controls/Menu.h"
#include "platform/base/KernelObject.h"
#include "platform/base/ProcessEnumeration.h"
#include "platform/frame/Shell.h"
#include "platform/window/WinApp.h"
#include "platform/controls/MessageBox.h"
#include "platform/window/WinUser.h"
#include "pages/QKMultiDocTemplate.h"

namespace {

constexpr const char* kInfoTreeFile = "InfoTree.ini";
constexpr const char* kStockOnlineData = "网上个股资料";
constexpr const char* kServiceTreeFile = "ServiceTree.ini";
// The same text as kStockOnlineData: an entry picked from the online-data popup is passed on under
// that name and therefore meets the stock-page test in OpenInfoTreeItem.
constexpr const char* kStockInfoSection = "网上个股资料";
constexpr const char* kExternalLinks = "外部超连接设置";
constexpr const char* kExternalOrders = "外部委托设置";
constexpr const char* kSingleLinks = "单独菜单项连接";
// These two codes reach the stockInfoPage hook as its argument and tell it which way the link is
// to be opened; for the frame itself the choice lies in the payload type instead.
constexpr WPARAM kOpenLink = 4105;
constexpr WPARAM kOpenLinkNoBar = 4115;
// Passed as the owner of a text link's request, where the other requests carry the frame's window
// handle.
constexpr uint32_t kInfoTextOwner = 0x0502;
constexpr int kDefaultOrderNumber = 48;
// ShellExecute reports success with values above 32, so a caller that tests for that also takes a
// program found running as opened.
constexpr int kFoundRunningProgram = 33;

// One set of hooks for the program, empty until SetInfoTreeHooks fills it. The functions here test
// a hook before calling it, so an action whose hook is missing simply does nothing.
InfoTreeHooks& Hooks()
{
    static InfoTreeHooks hooks;
    return hooks;
}

CString SettingsFolder() { return GetFolderPath(FOLDER_SETTING); }

// NULL also when the active page frame is of another class, such as a split frame; the openers
// then give up.
CQKChildFrame* ActiveFrame() { return dynamic_cast<CQKChildFrame*>(GetActivePageFrame()); }

void NoSuchItem(HWND owner) { ShowFrameMessageBox(owner, "无此信息!", "提示", MB_OK | MB_ICONWARNING); }

// The six-character code of the active page's current stock, empty when
// there is none.
CString CurrentCode(CQKChildFrame* frame)
{
    CQKBaseView* view = frame ? frame->GetActiveBaseView() : nullptr;
    CStockInfo* stock = view ? view->GetCurStockInfo(0) : nullptr;
    return stock ? stock->GetCode() : CString();
}

// The position of the first case-insensitive match of what in text, -1.
int FindNoCase(const CString& text, const char* what)
{
    // Both texts are upper-cased as copies, so the position found also holds in the caller's
    // unchanged text.
    CString upper = text;
    upper.MakeUpper();
    CString key = what;
    key.MakeUpper();
    return upper.Find(key);
}

CString ReplaceFirstNoCase(const CString& text, const char* placeholder, const CString& value)
{
    const int at = FindNoCase(text, placeholder);
    if (at < 0)
        return text;
    // The rest begins after the placeholder's own length, whatever the length of the value; an
    // empty value just removes the placeholder.
    return text.Left(at) + value + text.Mid(at + static_cast<int>(std::strlen(placeholder)));
}

void SendInfoRequest(CQKChildFrame& frame, const CString& section, const CString& key, const char* file,
                     uint32_t owner)
{
    if (Hooks().infoRequest)
        Hooks().infoRequest(frame, section, key, file, owner);
}

DragDataRecord LinkRecord(int kind, const CString& target)
{
    DragDataRecord record;
    record.Reset();
    record.code = kind;
    record.SetText(target);
    return record;
}

// The order-entry program of a "xiadan" link, relative to the program
// folder unless it names a drive and a folder.
void LaunchOrderEntry(const CStringArray& f)
{
    // Fields the link does not have read as empty, so a short link needs no length checks here.
    // Field 1 is the kind that led here and is not read again.
    auto field = [&](int i) { return i < f.GetSize() ? f[i] : CString(); };
    const CString name = field(0);
    CString program = field(2);
    const CString parameters = field(3);
    const CString extra = field(4);
    CString folder = field(5);
    if (f.GetSize() > 6)
        (void)std::atol(f[6]);  // the launch number travels with the record only
    if (name.IsEmpty() || program.IsEmpty() || name == "无" || program == "无")
        return;
    // A path without both a colon and a backslash is rebuilt under the program folder, and the
    // folder given in field 5 is then replaced. For example "trade\xd.exe" gives the program
    // folder + "trade\" as the working folder and that + "xd.exe" as the program. Leading
    // backslashes are trimmed so that they do not double the separator.
    if (program.Find(':') < 0 || program.Find('\\') < 0) {
        char drive[8] = {}, dir[260] = {}, base[260] = {}, ext[64] = {};
        _splitpath(program, drive, dir, base, ext);
        CString relative = dir;
        relative.TrimLeft('\\');
        folder = GetProgramFolder() + relative;
        program = folder + base + ext;
    }
    OpenFileByType(program, parameters, folder, extra);
}

}  // namespace

// Replaces the whole set: a hook left empty in the new set is gone even if an earlier call had
// installed it.
void SetInfoTreeHooks(InfoTreeHooks hooks) { Hooks() = std::move(hooks); }

CString InfoLinkProgramPath(const CString& target)
{
    // A path of its own stays as it is; a bare name is the program folder's.
    const bool absolute = target.Find(':') >= 0 || target.Left(1) == "\\" || target.Left(1) == "/";
    return absolute ? target : GetProgramFolder() + target;
}

// The comparison ignores case, and an unknown word is not an error but kLinkPlain. "EXE",
// "Extern", "express" and "info" are not in the table either, so the callers must compare those
// words themselves.
int InfoLinkKindCode(const CString& kind)
{
    static constexpr std::pair<const char*, int> kinds[] = {
        {"url", kLinkUrl}, {"urlie", kLinkUrlIe}, {"txt", kLinkText}, {"xiadan", kLinkOrder}, {"urlnotBar", kLinkUrlNoBar}};
    for (const auto& [name, code] : kinds)
        if (kind.CompareNoCase(name) == 0)
            return code;
    return kLinkPlain;
}

// Empty fields are kept, the last one too: "a;;b;" gives "a", "", "b" and "". Even an empty link
// gives one empty field, so element 0 can be read after every call.
void SplitInfoLink(const CString& link, CStringArray& fields)
{
    fields.RemoveAll();
    int start = 0;
    for (int at = link.Find(';'); at >= 0; at = link.Find(';', start)) {
        fields.Add(link.Mid(start, at - start));
        start = at + 1;
    }
    fields.Add(link.Mid(start));
}

// Numbers the tree's commands without a gap although a reserved block of ids lies inside their
// range. If that block began 10 ids after the first and held 5, the id at offset 9 would be item 9
// and the id at offset 15 would be item 10. Ids outside the range or inside the block give -1,
// which matches no entry in LookupTreeItem.
int InfoTreeItemOfCommand(UINT id)
{
    if (id < INFO_TREE_ITEM_FIRST || id > INFO_TREE_ITEM_LAST ||
        (id >= INFO_TREE_RESERVED_FIRST && id <= INFO_TREE_RESERVED_LAST))
        return -1;
    const int item = static_cast<int>(id - INFO_TREE_ITEM_FIRST);
    return id > INFO_TREE_RESERVED_LAST ? item - static_cast<int>(INFO_TREE_RESERVED_LAST - INFO_TREE_RESERVED_FIRST + 1)
                                        : item;
}

// The inverse of InfoTreeItemOfCommand: an item that would land on or behind the reserved block is
// moved up by the block's size. With the same block of 5 at offset 10, item 10 gets offset 15. 0
// means that the item has no id, because it is negative or lies past the end of the range.
UINT InfoTreeCommandOfItem(int item)
{
    if (item < 0)
        return 0;
    UINT id = INFO_TREE_ITEM_FIRST + static_cast<UINT>(item);
    if (id >= INFO_TREE_RESERVED_FIRST)
        id += INFO_TREE_RESERVED_LAST - INFO_TREE_RESERVED_FIRST + 1;
    return id <= INFO_TREE_ITEM_LAST ? id : 0;
}

// Counts from 0 over the keys that have a value. With A empty, B=x and C=y, number 1 gives "y" and
// the key C. When the number is negative or too high the result is empty and *key is left as it
// was.
CString LookupSectionItem(const char* path, int number, CString* key, const CString& section)
{
    CStringArray keys;
    ReadIniSectionKeys(section, keys, path);
    int n = 0;
    for (INT_PTR i = 0; i < keys.GetSize(); ++i) {
        const CString value = ReadIniStringOr(section, keys[i], "", path);
        if (value.IsEmpty())
            continue;
        if (n++ == number) {
            if (key)
                *key = keys[i];
            return value;
        }
    }
    return CString();
}

// The count runs on across the sections: after a first section with 3 links, number 4 is the
// second link of the next one. With a keyName the number plays no part, and the first key of that
// name that has a value wins, in whichever section it stands. The key and section are written only
// on a hit, and either pointer may be NULL.
CString LookupTreeItem(const char* file, int number, CString* key, CString* section, const char* keyName)
{
    const CString path = SettingsFolder() + file;
    CStringArray sections;
    // A null section name asks for the names of the file's sections instead of keys.
    ReadIniSectionKeys(nullptr, sections, path);
    int n = 0;
    for (INT_PTR s = 0; s < sections.GetSize(); ++s) {
        CStringArray keys;
        ReadIniSectionKeys(sections[s], keys, path);
        for (INT_PTR i = 0; i < keys.GetSize(); ++i) {
            const CString value = ReadIniStringOr(sections[s], keys[i], "", path);
            if (value.IsEmpty())
                continue;
            const bool match = keyName ? keys[i].CompareNoCase(keyName) == 0 : n == number;
            // The count must advance for each valued key before the mismatch is skipped, or the
            // later entries would all carry the same number.
            ++n;
            if (!match)
                continue;
            if (key)
                *key = keys[i];
            if (section)
                *section = sections[s];
            return value;
        }
    }
    return CString();
}

CString FillLinkPlaceholders(const CString& target, const CString& user, const CString& password,
                             const CString& code)
{
    // The placeholders hold two literal percent signs, as no format function ever reads them. The
    // user and password marks are replaced once each, while every "%s" becomes the stock code.
    // With user "u1" and code "600000", "q?n=%%USER&c=%s" becomes "q?n=u1&c=600000"; without a
    // current stock the "%s" stays in the text.
    CString text = ReplaceFirstNoCase(target, "%%USER", user);
    text = ReplaceFirstNoCase(text, "%%PASSWORD", password);
    if (text.Find("%s") >= 0 && !code.IsEmpty())
        text.Replace("%s", code);
    return text;
}

// The frame passed in is the one the command came to and is handed to the hooks, while link
// records go to the active frame. A link that is only a target, or whose kind is unknown, ends in
// the information request at the bottom, which names the entry by section and key rather than by
// its content.
void OpenInfoTreeItem(CQKChildFrame& frame, const CString& link, const CString& section, const CString& key)
{
    CQKChildFrame* active = ActiveFrame();
    if (!active)
        return;
    CStringArray f;
    SplitInfoLink(link, f);
    if (f.GetSize() >= 2) {
        // The two program kinds are tested before the kind table, which would report them as
        // plain. They do not return, so the information request at the end is sent for them as
        // well.
        if (f[1].CompareNoCase("EXE") == 0) {
            OpenFileByType(InfoLinkProgramPath(f[0]), nullptr, nullptr, nullptr);
        } else if (f[1].CompareNoCase("Extern") == 0) {
            char drive[8] = {}, dir[260] = {}, base[260] = {}, ext[64] = {};
            // Only the folder, name and extension are kept, so a drive named in the link is
            // dropped and the program is looked for under the program folder.
            _splitpath(f[0], drive, dir, base, ext);
            OpenFileByType(GetProgramFolder() + dir + base + ext, nullptr, nullptr, nullptr);
        } else {
            const int kind = InfoLinkKindCode(f[1]);
            if (kind == kLinkOrder) {
                LaunchOrderEntry(f);
                return;
            }
            // A text link takes two steps: the record makes the active frame open the target, then
            // the request asks for the entry's content under the fixed text owner.
            if (kind == kLinkText) {
                DragDataRecord record = LinkRecord(kind, f[0]);
                tidemark::window::SendPayload<drag::OpenLink>(active->m_hWnd, RWM_COMPILE_DRAG_DATA, &record);
                SendInfoRequest(frame, section, key, kInfoTreeFile, kInfoTextOwner);
                return;
            }
            if (kind != kLinkPlain) {
                CString user;
                CString password;
                if (Hooks().login)
                    Hooks().login(user, password);
                DragDataRecord record = LinkRecord(kind, FillLinkPlaceholders(f[0], user, password, CurrentCode(active)));
                const WPARAM code = kind == kLinkUrlNoBar ? kOpenLinkNoBar : kOpenLink;
                // Any section whose name contains the stock-information title goes to the stock
                // page hook and not to the active frame. Without that hook the link is dropped;
                // there is no second way for it.
                if (section.Find(kStockInfoSection) >= 0) {
                    if (Hooks().stockInfoPage)
                        Hooks().stockInfoPage(frame, code, &record);
                } else {
                    if (code == kOpenLinkNoBar)
                        tidemark::window::SendPayload<drag::OpenLinkPlain>(active->m_hWnd, RWM_COMPILE_DRAG_DATA, &record);
                    else
                        tidemark::window::SendPayload<drag::OpenLink>(active->m_hWnd, RWM_COMPILE_DRAG_DATA, &record);
                }
                return;
            }
        }
    }
    SendInfoRequest(frame, section, key, kInfoTreeFile,
                    static_cast<uint32_t>(reinterpret_cast<uintptr_t>(frame.m_hWnd)));
}

// Needs at least a target and a kind, else nothing happens. Unlike the information tree, every
// kind the table knows is sent here as one ordinary open-link record, so order entry, text and the
// no-bar variant get no treatment of their own.
void OpenServiceTreeItem(CQKChildFrame& frame, const CString& link, const CString& section, const CString& key)
{
    CStringArray f;
    SplitInfoLink(link, f);
    if (f.GetSize() < 2)
        return;
    const int kind = InfoLinkKindCode(f[1]);
    if (kind != kLinkPlain) {
        CQKChildFrame* active = ActiveFrame();
        if (!active)
            return;
        CString user;
        CString password;
        if (Hooks().login)
            Hooks().login(user, password);
        DragDataRecord record = LinkRecord(kind, FillLinkPlaceholders(f[0], user, password, CurrentCode(active)));
        tidemark::window::SendPayload<drag::OpenLink>(active->m_hWnd, RWM_COMPILE_DRAG_DATA, &record);
        return;
    }
    // The table reports "express" and "info" as plain, so they can only be told apart here, after
    // the known kinds have left.
    if (f[1].CompareNoCase("express") == 0) {
        if (ActiveFrame() && Hooks().express)
            Hooks().express(frame, f[0], f.GetSize() > 2 ? f[2] : CString());
        return;
    }
    if (f[1].CompareNoCase("info") == 0)
        return;  // the stored commentary belongs to the information views
    SendInfoRequest(frame, section, key, kServiceTreeFile,
                    static_cast<uint32_t>(reinterpret_cast<uintptr_t>(frame.m_hWnd)));
}

void OpenStockCommandPage(CQKChildFrame& frame, UINT id)
{
    CQKBaseView* page = frame.GetActiveBaseView();
    if (!page || !::IsWindow(page->m_hWnd) || !IsKindOfClassName(page, "CViewCutPage"))
        return;
    // The page that owns the stock pool may carry the command out itself.
    if (RunRegisteredCommand(frame, id))
        return;
    // Copied before the other page is opened: the command below gets the address of this copy and
    // does not depend on what the old page's record holds by then. Without a current stock a
    // value-initialised record is passed.
    const PageStockRecord* current = page->GetCurCode();
    const PageStockRecord stock = current ? *current : PageStockRecord{};
    // The stock-pool page is a split frame rather than a hub frame.
    CPageFrameBase* target = OpenPageByTemplateId(static_cast<int>(id), TRUE);
    if (!target || !::IsWindow(target->m_hWnd))
        return;
    CWnd* view = target->GetActiveView();
    // The page view that is the frame's own child takes the command.
    for (CWnd* child = target->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
        if (dynamic_cast<CQKView*>(child)) {
            view = child;
            break;
        }
    }
    // The cast must come first, since the frame may have neither an active view nor a matching
    // child; a NULL then skips the command and the frame is still brought forward.
    if (auto* page = dynamic_cast<CQKView*>(view); page && ::IsWindow(view->m_hWnd))
        page->ExecutePageCommand(id, 0, reinterpret_cast<LPARAM>(&stock));
    target->ActivateFrame(-1);
}

void OnInfoToolCommand(CQKChildFrame& frame, UINT id)
{
    CQKBaseView* page = frame.GetActiveBaseView();
    // A page object whose window is already gone counts as no page.
    if (page && !::IsWindow(page->m_hWnd))
        page = nullptr;
    switch (id) {
    case INFO_PUBLISH_COMMAND:
        // The publishing window belongs to the information client.
        RunRegisteredCommand(frame, id);
        return;
    case STOCK_ONLINE_DATA_COMMAND: {
        std::vector<std::pair<CString, CString>> entries;
        CMenu popup;
        if (!popup.CreatePopupMenu() || FillStockOnlineDataMenu(&popup, entries) == 0)
            return;
        POINT at{};
        ::GetCursorPos(&at);
        const UINT chosen = TrackNumberedPopup(popup, at, frame);
        // The popup's ids start at 1 and 0 means nothing was chosen, hence the shift by one. The
        // fixed section name is passed instead of the one found in the file, so web links chosen
        // here reach the stock page hook.
        if (chosen >= 1 && chosen <= entries.size())
            OpenInfoTreeItem(frame, entries[chosen - 1].second, kStockOnlineData, entries[chosen - 1].first);
        return;
    }
    case 28705:
    case 28706:
        if (page && IsKindOfClassName(page, "CViewQuote"))
            if (CQKDrawObj* pane = page->GetCurrentPane())
                pane->OnMenuCommand(id, 0);
        return;
    default:
        // The information client's own tools (个股研究报告 among them).
        RunRegisteredCommand(frame, id);
        return;
    }
}

// Fills the popup and the entries side by side: the item with id n belongs to entries[n - 1]. The
// id is taken after the entry is added, so the first one is 1. Separators and keys without a value
// add no entry and use up no id. The entries are emptied even when there is no popup.
int FillStockOnlineDataMenu(CMenu* popup, std::vector<std::pair<CString, CString>>& entries)
{
    entries.clear();
    if (!popup)
        return 0;
    const CString file = GetFolderPath(FOLDER_SETTING) + kInfoTreeFile;
    CStringArray sections;
    ReadIniSectionKeys(nullptr, sections, file);
    for (INT_PTR s = 0; s < sections.GetSize(); ++s) {
        if (sections[s].Find(kStockOnlineData) < 0)
            continue;
        for (const auto& [key, value] : ReadIniSectionPairs(sections[s], file)) {
            if (key == "菜单分割条") {
                popup->AppendMenu(MF_SEPARATOR);
            } else if (!value.IsEmpty()) {
                entries.emplace_back(key, value);
                popup->AppendMenu(MF_STRING, static_cast<UINT>(entries.size()), key);
            }
        }
    }
    return static_cast<int>(entries.size());
}

namespace {

// The linked keys of a profile section as items at the end of the menu in
// the placeholder's stead (ids from `first`), once per menu. Keys without a
// link take no id, as the commands count them.
void AppendProfileLinks(CCmdUI* ui, const char* section, UINT first)
{
    std::vector<CString> keys;
    for (const auto& [key, value] : ReadIniSectionPairs(section, SettingsFolder() + "LumoStar.ini"))
        if (!value.IsEmpty())
            keys.push_back(key);
    // Without a linked key the placeholder stays in the menu. Otherwise it is deleted below, so
    // its id no longer comes up for update in this menu and the links are not appended a second
    // time.
    if (keys.empty())
        return;
    CMenu* menu = ui->m_pMenu;
    menu->DeleteMenu(ui->m_nID, MF_BYCOMMAND);
    // Item i gets first + i, the number LookupSectionItem is later asked for: with 28575 as first,
    // the third link has id 28577 and is looked up as number 2.
    for (size_t i = 0; i < keys.size(); ++i)
        menu->AppendMenu(MF_STRING, first + static_cast<UINT>(i), keys[i]);
    // The walker goes on at the item that followed the placeholder.
    if (ui->m_nIndex > 0)
        --ui->m_nIndex;
    ui->m_nIndexMax = menu->GetMenuItemCount();
    // Marks the enabling as settled, as MFC does for its recent-file list; otherwise the walker
    // could apply its default state at an index that now belongs to another item.
    ui->m_bEnableChanged = TRUE;
}

}  // namespace

void OnUpdateInfoTreeCommand(CQKChildFrame&, CCmdUI* ui)
{
    if (!ui)
        return;
    // The menu may be edited only for a plain item of a menu: a button has no m_pMenu, and with
    // m_pSubMenu set the update concerns a popup.
    const bool menu = ui->m_pMenu && !ui->m_pSubMenu;
    switch (ui->m_nID) {
    case 28502: {
        const CString path = GetFolderPath(FOLDER_SETTING) + "infopath.ini";
        CStringArray providers;
        if (::PathFileExistsA(path))
            ReadIniSectionKeys(nullptr, providers, path);
        // Enabled from two sections of the file upwards, as one provider leaves nothing to choose;
        // a missing file leaves the list empty and the item grey.
        ui->Enable(providers.GetSize() > 1);
        return;
    }
    case 28503:
        if (menu && !IsChatAvailable()) {
            // Removing the item moves its followers up by one, so the index and the count are both
            // lowered; otherwise the walker would pass over the next item and run beyond the end.
            ui->m_pMenu->DeleteMenu(ui->m_nIndex, MF_BYPOSITION);
            --ui->m_nIndex;
            --ui->m_nIndexMax;
            ui->m_bEnableChanged = TRUE;
        }
        return;
    case 28574:
        if (menu)
            AppendProfileLinks(ui, kExternalLinks, 28575);
        return;
    case 28580:
        if (menu)
            AppendProfileLinks(ui, kExternalOrders, 28581);
        return;
    default:
        // The main frame keeps the rest (the tree bar's check, its menu builders).
        ui->ContinueRouting();
        return;
    }
}

// The id is signed because the notice selections arrive as negative codes from -76 to -71. Those
// are looked up by key name, all other tree commands by number. The special ids are tested in turn
// and leave early, and only then does the range check drop foreign ids, so a new special id
// outside the tree's range must be handled above that check.
void OnInfoTreeCommand(CQKChildFrame& frame, int id)
{
    static constexpr std::pair<int, const char*> kSelectionNames[] = {
        {-76, "紧急公告"}, {-75, "财经信息"}, {-74, "券商信息2"}, {-73, "券商信息1"}, {-72, "深证信息"}, {-71, "上证信息"}};
    const char* selection = nullptr;
    for (const auto& [code, name] : kSelectionNames)
        if (id == code)
            selection = name;
    if (id == static_cast<int>(INFO_BROWSER_COMMAND)) {
        // The browser page opens on an empty information text.
        auto* browser = dynamic_cast<CQKChildFrame*>(OpenPageByTemplateId(INFO_BROWSER_TEMPLATE, TRUE));
        CWnd* first = browser ? browser->GetWindow(GW_CHILD) : nullptr;
        auto* view = dynamic_cast<CQKBaseView*>(first);
        if (view && IsKindOfClassName(view, "CViewInfo"))
            CQKChildFrame::ShowInfoText(view, "", 1);
        return;
    }
    // These tools run only while the active page is a cut page. The list is tested before the tool
    // range below, so an id standing in both would be handled here.
    for (UINT tool : INFO_TOOL_COMMANDS) {
        if (id == static_cast<int>(tool)) {
            CQKBaseView* view = frame.GetActiveBaseView();
            if (view && IsKindOfClassName(view, "CViewCutPage"))
                RunRegisteredCommand(frame, tool);
            return;
        }
    }
    if (id >= static_cast<int>(INFO_TOOL_COMMAND_FIRST) && id <= static_cast<int>(INFO_TOOL_COMMAND_LAST)) {
        OnInfoToolCommand(frame, static_cast<UINT>(id));
        return;
    }
    if (id == static_cast<int>(STOCK_POOL_PAGE_COMMAND) || id == static_cast<int>(FORUM_PAGE_COMMAND)) {
        OpenStockCommandPage(frame, static_cast<UINT>(id));
        return;
    }
    if (id >= static_cast<int>(CHAT_COMMAND_FIRST) && id <= static_cast<int>(CHAT_COMMAND_LAST)) {
        CQKBaseView* view = frame.GetActiveBaseView();
        if (view && IsKindOfClassName(view, "CViewCutPage"))
            RunChatCommand(frame.m_hWnd);
        return;
    }
    if (!selection && id != 28500 &&
        (id < static_cast<int>(INFO_TREE_ITEM_FIRST) - 1 || id > static_cast<int>(INFO_TREE_ITEM_LAST)))
        return;
    if (id == 28585)
        return;  // the external programs page of the system settings
    CWinApp* app = AfxGetApp();
    if (id == 28500) {
        // The first order-entry program the program profile names.
        const CString path = app && app->m_pszProfileName ? CString(app->m_pszProfileName) : CString();
        CStringArray keys;
        ReadIniSectionKeys(kExternalOrders, keys, path);
        for (INT_PTR i = 0; i < keys.GetSize(); ++i) {
            // The first key with a value is opened as it stands, and empty ones are passed over;
            // if none has a value the command ends silently.
            const CString value = ReadIniStringOr(kExternalOrders, keys[i], "", path);
            if (!value.IsEmpty()) {
                OpenInfoTreeItem(frame, value, kExternalOrders, "");
                return;
            }
        }
        return;
    }
    CString link;
    CString section;
    CString key;
    const CString profile = SettingsFolder() + "LumoStar.ini";
    // Ids with a fixed meaning are sorted out before the numbered lookup in the last branch. The
    // two single links leave section and key empty, since they come from the profile and not from
    // a tree file.
    if (id == 28586 || id == 28579) {
        link = app ? app->GetProfileString(kSingleLinks, id == 28586 ? "Url" : "Url2", "") : CString();
    } else if (id >= 28575 && id <= 28578) {
        section = kExternalLinks;
        link = LookupSectionItem(profile, id - 28575, &key, section);
    } else if (id >= 28581 && id <= 28584) {
        section = kExternalOrders;
        link = LookupSectionItem(profile, id - 28581, &key, section);
    } else if (selection) {
        // The -1 is only a filler, because the lookup goes by the key name when one is given.
        link = LookupTreeItem(kInfoTreeFile, -1, &key, &section, selection);
    } else if (id != 28580) {
        link = LookupTreeItem(kInfoTreeFile, InfoTreeItemOfCommand(static_cast<UINT>(id)), &key, &section);
    }
    if (link.IsEmpty()) {
        // Only a named selection tells the user that its entry is missing; a numbered command
        // without an entry does nothing.
        if (selection)
            NoSuchItem(frame.m_hWnd);
        return;
    }
    OpenInfoTreeItem(frame, link, section, key);
}

void OnServiceTreeCommand(CQKChildFrame& frame, UINT id)
{
    if (id <= SERVICE_TREE_COMMAND_FIRST || id > SERVICE_TREE_COMMAND_LAST)
        return;
    CString key;
    CString section;
    const CString link =
        LookupTreeItem(kServiceTreeFile, static_cast<int>(id - SERVICE_TREE_COMMAND_FIRST), &key, &section);
    if (link.IsEmpty()) {
        NoSuchItem(frame.m_hWnd);
        return;
    }
    OpenServiceTreeItem(frame, link, section, key);
}

// Opens a file in one of three ways: a DLL is called through its binding, a program already
// running is brought forward, and anything else goes to the shell. The result is 0 when there is
// no file name or a DLL call lacks its parameters, number or library; otherwise it is the DLL's
// own result, 33 for a running program or the shell's value.
int OpenFileByType(const char* file, const char* parameters, const char* directory, const char* text)
{
    if (!file || !*file)
        return 0;
    const CString path = file;
    const int dot = path.ReverseFind('.');
    const CString type = dot >= 0 ? path.Mid(dot + 1) : CString();
    if (type.CompareNoCase("dll") == 0) {
        COutDataLib* library = GetOutDataLib(path);
        // Both texts are needed for a DLL: the parameters fill the request, and the other one is
        // read as the decimal function number. Text that does not begin with a number counts as 0.
        if (!parameters || !text || !library)
            return 0;
        OutDataRequest request;
        request.SetText(parameters);
        const int number = std::atoi(text);
        return library->Call(&request, nullptr, number);
    }
    // The program's own file name, not any part of its path: process names
    // here carry no ".exe", so "sh" or "ld" would match half the paths.
    const int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    const CString fileName = path.Mid(slash + 1);
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // Without a process list the search is skipped and the file is simply opened.
    if (snapshot != INVALID_HANDLE_VALUE) {
        PROCESSENTRY32 entry{};
        entry.dwSize = sizeof entry;
        DWORD found = 0;
        for (BOOL more = ::Process32First(snapshot, &entry); more && !found; more = ::Process32Next(snapshot, &entry)) {
            const CString name = entry.szExeFile;
            if (!name.IsEmpty() && fileName.CompareNoCase(name) == 0)
                found = entry.th32ProcessID;
        }
        ::CloseHandle(snapshot);
        if (found) {
            struct Search {
                DWORD process;
                HWND window;
            } search{found, nullptr};
            ::EnumWindows(
                [](HWND window, LPARAM data) -> BOOL {
                    auto* s = reinterpret_cast<Search*>(data);
                    DWORD owner = 0;
                    ::GetWindowThreadProcessId(window, &owner);
                    if (owner != s->process || !::IsWindowVisible(window))
                        return TRUE;
                    s->window = window;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&search));
            if (search.window)
                ::SetForegroundWindow(search.window);
            // Returned even when the process has no visible window, so a second instance is not
            // started.
            return kFoundRunningProgram;
        }
    }
    CWnd* main = AfxGetMainWnd();
    // A null verb means the file type's default action, which lets documents open as well as
    // programs. The window handle is only the owner for the shell's messages and may be null.
    return static_cast<int>(reinterpret_cast<intptr_t>(
        ::ShellExecuteA(main ? main->m_hWnd : nullptr, nullptr, path, parameters, directory, SW_SHOWNORMAL)));
}
