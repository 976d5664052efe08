#pragma once
// The information and service menus of the page frame: items of the tree
// files ("InfoTree.ini", "ServiceTree.ini") and of the program profile
// resolve to link strings "target;kind;...", and one operation turns a link
// into an action (run a program, open a web or text page, launch an
// order-entry program, or ask the information server for the item).

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CQKChildFrame;
struct DragDataRecord;

constexpr UINT INFO_TREE_COMMAND_FIRST = 28490;
constexpr UINT INFO_TREE_COMMAND_LAST = 28691;
constexpr UINT INFO_TREE_ITEM_FIRST = 28514;
constexpr UINT INFO_TREE_ITEM_LAST = 28690;
// The first order-entry program of the program profile.
constexpr UINT INFO_EXTERNAL_ORDER_COMMAND = 28500;
constexpr UINT SERVICE_TREE_COMMAND_FIRST = 41122;
constexpr UINT SERVICE_TREE_COMMAND_LAST = 41222;
// Ids inside the information tree's range that carry other meanings (the
// external links, the order-entry programs and two profile links).
// The browser page (Ctrl+F10) and the tools of the information service
// the frame reaches through the command registration point.
constexpr UINT INFO_BROWSER_COMMAND = 28490;
// The stock-pool page and the forum page, opened with the page's stock.
constexpr UINT STOCK_POOL_PAGE_COMMAND = 28495;
// The information tools: the publishing window (through the registration
// point), the per-stock online data popup, two quote-page pane commands.
constexpr UINT INFO_TOOL_COMMAND_FIRST = 28692;
constexpr UINT INFO_TOOL_COMMAND_LAST = 28712;
constexpr UINT INFO_PUBLISH_COMMAND = 28694;
constexpr UINT STOCK_ONLINE_DATA_COMMAND = 28696;
constexpr UINT FORUM_PAGE_COMMAND = 28497;
constexpr UINT INFO_BROWSER_TEMPLATE = 28691;
constexpr UINT INFO_TOOL_COMMANDS[] = {28502, 28509, 28510, 28512};
constexpr UINT INFO_TREE_RESERVED_FIRST = 28575;
constexpr UINT INFO_TREE_RESERVED_LAST = 28586;

// Link kind codes carried in a DragDataRecord.
enum InfoLinkKind { kLinkPlain = 0, kLinkUrl = 1, kLinkUrlIe = 2, kLinkText = 3, kLinkOrder = 4, kLinkUrlNoBar = 5 };
int InfoLinkKindCode(const CString& kind);
// Fields of a link: split at ";", the rest after the last ";" the last field.
void SplitInfoLink(const CString& link, CStringArray& fields);

// The program an "EXE" link runs: a path of its own as it is, a bare name in
// the program folder.
CString InfoLinkProgramPath(const CString& target);

// The command of information-tree item n and back. The ids the other
// meanings take are skipped, so every item of the tree has a command; -1
// and 0 when out of range.
int InfoTreeItemOfCommand(UINT id);
UINT InfoTreeCommandOfItem(int item);

// An item of a tree file in the settings folder by number (keys with a
// value, sections in file order) or, with keyName, by key (any case). The
// link, with its key and section written out; "" when there is none.
CString LookupTreeItem(const char* file, int number, CString* key, CString* section, const char* keyName = nullptr);
// The same inside one section of a file given by its full path.
CString LookupSectionItem(const char* path, int number, CString* key, const CString& section);

// The placeholders of a web link: the first "%%USER" and "%%PASSWORD" (any
// case) and every "%s" replaced as plain text, never read as a format.
CString FillLinkPlaceholders(const CString& target, const CString& user, const CString& password,
                             const CString& code);

// What the menus reach through other parts of the program; each missing
// one leaves its step out.
struct InfoTreeHooks {
    // The quote channel's login user and password.
    std::function<void(CString& user, CString& password)> login;
    // The information server's request for an item of a tree file
    // (section, key, file), owned by the frame or by the owner key given.
    std::function<void(CQKChildFrame& frame, const CString& section, const CString& key, const char* file,
                       uint32_t owner)>
        infoRequest;
    // A web link of the per-stock online data sections, for the
    // information page (made when missing).
    std::function<void(CQKChildFrame& frame, WPARAM code, DragDataRecord* record)> stockInfoPage;
    // Opens the formula manager, an indicator or a screening of the
    // library for a service-tree "express" item (field 0, field 2 or empty).
    std::function<void(CQKChildFrame& frame, const CString& name, const CString& kind)> express;
};
void SetInfoTreeHooks(InfoTreeHooks hooks);

// Executes one link on the active page frame; nothing without one.
void OpenInfoTreeItem(CQKChildFrame& frame, const CString& link, const CString& section, const CString& key);
// Executes one service-tree link.
void OpenServiceTreeItem(CQKChildFrame& frame, const CString& link, const CString& section, const CString& key);
// Commands 28490-28691 and the selection names -76..-71.
void OnInfoTreeCommand(CQKChildFrame& frame, int id);
// 28495/28497 on a cut page: a command registered for the id, else the page
// of that template opened and handed the id with the page's current stock.
void OpenStockCommandPage(CQKChildFrame& frame, UINT id);
void OnInfoToolCommand(CQKChildFrame& frame, UINT id);
// The state of the information menu items 28490-28691 (the provider
// choice, the chat item, the external links and order-entry programs
// appended); the rest goes on to the main frame.
class CCmdUI;
void OnUpdateInfoTreeCommand(CQKChildFrame& frame, CCmdUI* ui);
// The per-stock online data popup: for every "InfoTree.ini" section naming
// "网上个股资料", its keys with a link (ids 1, 2, ...) and "菜单分割条" as a
// separator; the (key, link) of each id. The number of items.
class CMenu;
int FillStockOnlineDataMenu(CMenu* popup, std::vector<std::pair<CString, CString>>& entries);
// Commands 41122-41222.
void OnServiceTreeCommand(CQKChildFrame& frame, UINT id);

// Opens a file by its type: a data library's "GetOutData" for ".dll", the
// window of a running program whose name the path holds (33), else the
// shell's open.
int OpenFileByType(const char* file, const char* parameters, const char* directory, const char* text);
