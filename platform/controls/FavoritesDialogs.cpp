// The favourites organiser and the add-favourite dialog.

#include "platform/controls/FavoritesDialogs.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/base/FileReplace.h"
#include "platform/base/PathMap.h"
#include "platform/controls/CommonDialogs.h"
#include "platform/controls/DialogTemplate.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/ShellFolder.h"
#include "platform/controls/WinControls.h"
#include "platform/controls/detail/DialogManager.h"

namespace fs = std::filesystem;
using namespace tidemark::controls;

namespace {

// Shared by ValidName, which refuses these characters in typed names, and NameFromTitle, which
// blanks them in a page title.
constexpr std::string_view kForbidden = "\\/:*?\"<>|";
constexpr const char* kUrlExtension = ".url";

// Folds ASCII letters only; bytes from 0x80 up stay as they are, so other scripts compare byte by
// byte.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Keeps a name to a single path component: separators are forbidden, and "." or ".." would address
// the folder itself or its parent once joined to a path. Callers trim the text first.
bool ValidName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of(kForbidden) == std::string::npos;
}

std::string ItemText(HWND dialog, int id)
{
    const int length = ::GetWindowTextLengthA(::GetDlgItem(dialog, id));
    // One byte more than the reported length, for the terminator; the resize below then cuts the
    // string at the end of what was really copied.
    std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    ::GetDlgItemTextA(dialog, id, text.data(), static_cast<int>(text.size()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

void Tell(HWND dialog, const std::string& text) { ::MessageBoxA(dialog, text.c_str(), "收藏夹", MB_OK | MB_ICONWARNING); }

bool EndsWithUrl(const std::string& name)
{
    // The length test leaves out a file called just ".url", which would have nothing to show once
    // its extension is cut off.
    return name.size() > 4 && Lower(name.substr(name.size() - 4)) == kUrlExtension;
}

// Whether `inner` is `outer` or lies below it.
bool Within(const fs::path& inner, const fs::path& outer)
{
    std::error_code error;
    const fs::path a = fs::weakly_canonical(inner, error);
    const fs::path b = fs::weakly_canonical(outer, error);
    // The comparison goes by whole path components, so "/fav/news2" is not within "/fav/news"
    // although the text begins alike, while "/fav/news/old" is. Equal paths count as within.
    auto mismatch = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return mismatch.first == b.end();
}

DialogItemTemplate Item(const char* className, int id, std::string text, DWORD style, short x, short y, short cx,
                        short cy)
{
    DialogItemTemplate item;
    item.className = className;
    item.id = id;
    item.text = std::move(text);
    // Items built in code get the child and visible styles here, since no template text is parsed
    // that would supply them.
    item.style = WS_CHILD | WS_VISIBLE | style;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    return item;
}

// Hands the state pointer to the dialog procedure through WM_INITDIALOG and blocks until the
// dialog ends, so callers can keep the state on their stack. Gives -1 when the dialog cannot be
// created, otherwise the loop's result.
INT_PTR RunModal(const DialogTemplate& t, HWND owner, DLGPROC proc, void* state)
{
    HWND parent = owner && ::IsWindow(owner) ? owner : nullptr;
    HWND dialog = CreateDialogFromTemplate(t, parent, proc, reinterpret_cast<LPARAM>(state));
    if (!dialog)
        return -1;
    return detail::RunDialogBox(dialog, detail::DialogOwner(parent));
}

template <class State>
State* StateOf(HWND dialog, UINT message, LPARAM lParam)
{
    // WM_INITDIALOG carries the pointer given to RunModal; it is stored in the window for later
    // messages. Messages arriving earlier, such as WM_SETFONT, find null, which is why both
    // procedures return at once on a null state.
    if (message == WM_INITDIALOG)
        ::SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    return reinterpret_cast<State*>(::GetWindowLongPtrA(dialog, DWLP_USER));
}

// ---------------------------------------------------------------------------
// The organiser

struct Entry {
    std::string name;  // the file or folder name; empty for the way up
    bool folder = false;
};

struct Organiser {
    fs::path root;
    fs::path here;
    // An index here is also the list box row: Fill writes both together and Selected maps a row
    // back to its entry. The list box must stay unsorted for this to hold.
    std::vector<Entry> entries;  // in list order
};

// Lists folders first, then shortcuts, each sorted without regard to ASCII case. Other files are
// left out, and a folder that cannot be opened yields no entries of its own. With withUp, a
// nameless folder entry comes first as the way up.
std::vector<Entry> ReadFolder(const fs::path& folder, bool withUp)
{
    std::vector<Entry> folders;
    std::vector<Entry> files;
    std::error_code error;
    for (const auto& item : fs::directory_iterator(folder, error)) {
        std::error_code statError;
        const std::string name = item.path().filename().string();
        if (item.is_directory(statError))
            folders.push_back({name, true});
        else if (EndsWithUrl(name))
            files.push_back({name, false});
    }
    auto byName = [](const Entry& a, const Entry& b) { return Lower(a.name) < Lower(b.name); };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    std::vector<Entry> entries;
    if (withUp)
        entries.push_back({"", true});
    entries.insert(entries.end(), folders.begin(), folders.end());
    entries.insert(entries.end(), files.begin(), files.end());
    return entries;
}

std::string Shown(const Entry& entry)
{
    if (entry.name.empty())
        return "[..]";
    if (entry.folder)
        return "[" + entry.name + "]";
    // Cutting four characters is sound because ReadFolder admits only files that pass EndsWithUrl:
    // "news.url" shows as "news".
    return entry.name.substr(0, entry.name.size() - 4);
}

// The name a person edits: a shortcut without its extension.
std::string EditableName(const Entry& entry) { return entry.folder ? entry.name : Shown(entry); }

// Rereads the folder from disk and rebuilds the list, the place line and the name field; it
// follows each change to the disk or to o.here. It replaces o.entries, so pointers from Selected
// dangle afterwards, and select must not refer into the old entries. select is the full file name,
// extension included.
void Fill(HWND dialog, Organiser& o, const std::string& select = {})
{
    o.entries = ReadFolder(o.here, o.here != o.root);
    HWND list = ::GetDlgItem(dialog, kFavoritesList);
    ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
    int selected = -1;
    for (size_t i = 0; i < o.entries.size(); ++i) {
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Shown(o.entries[i]).c_str()));
        // Without the empty check, the default select would match the nameless way-up row. If
        // nothing matches, selected stays -1, which clears the list's selection.
        if (!select.empty() && o.entries[i].name == select)
            selected = static_cast<int>(i);
    }
    ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    // With root "/fav" and here "/fav/a/b" this is "a/b", shown as "收藏夹\a\b"; at the root it is
    // "." and only the heading remains.
    const fs::path relative = o.here.lexically_relative(o.root);
    std::string place = "收藏夹";
    if (!relative.empty() && relative != ".")
        place += "\\" + relative.generic_string();
    std::replace(place.begin(), place.end(), '/', '\\');
    ::SetDlgItemTextA(dialog, kFavoritesPlace, place.c_str());
    ::SetDlgItemTextA(dialog, kFavoritesName, selected >= 0 ? EditableName(o.entries[selected]).c_str() : "");
}

// Null when no row is selected, as LB_GETCURSEL then gives a negative value. The pointer is good
// only until the next Fill.
const Entry* Selected(HWND dialog, const Organiser& o)
{
    const auto index = ::SendDlgItemMessageA(dialog, kFavoritesList, LB_GETCURSEL, 0, 0);
    if (index < 0 || static_cast<size_t>(index) >= o.entries.size())
        return nullptr;
    return &o.entries[static_cast<size_t>(index)];
}

void CreateFolder(HWND dialog, Organiser& o)
{
    std::string name = "新建文件夹";
    // Counts from 2, so the names tried are "新建文件夹", "新建文件夹 (2)", "新建文件夹 (3)" and so on until one
    // is free.
    for (int n = 2; fs::exists(o.here / name); ++n)
        name = "新建文件夹 (" + std::to_string(n) + ")";
    std::error_code error;
    // Testing the return value rather than the error also catches a folder that appeared in the
    // meantime, for which create_directory returns false without an error.
    if (!fs::create_directory(o.here / name, error)) {
        Tell(dialog, "无法创建文件夹“" + name + "”。");
        return;
    }
    Fill(dialog, o, name);
    // Ready to be named: the name is selected in the edit.
    HWND edit = ::GetDlgItem(dialog, kFavoritesName);
    ::SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
    ::SendMessageA(edit, EM_SETSEL, 0, -1);
}

void Rename(HWND dialog, Organiser& o)
{
    const Entry* entry = Selected(dialog, o);
    // The way-up row has an empty name and is not an item of its own, so it cannot be renamed;
    // Move and Delete skip it too.
    if (!entry || entry->name.empty())
        return;
    const std::string wanted = Trimmed(ItemText(dialog, kFavoritesName));
    if (!ValidName(wanted)) {
        Tell(dialog, "名称不能为空，也不能包含下列字符：\\ / : * ? \" < > |");
        return;
    }
    // The edit shows shortcuts without their extension, so it is put back here. An entry
    // "news.URL" left as "news" becomes "news.url", which the check below accepts as a mere change
    // of case.
    const std::string target = entry->folder ? wanted : wanted + kUrlExtension;
    if (target == entry->name)
        return;
    // A change of case alone is a rename of the same entry.
    if (fs::exists(o.here / target) && Lower(target) != Lower(entry->name)) {
        Tell(dialog, "已有名为“" + wanted + "”的项目。");
        return;
    }
    std::error_code error;
    fs::rename(o.here / entry->name, o.here / target, error);
    if (error) {
        Tell(dialog, "无法重命名“" + EditableName(*entry) + "”。");
        return;
    }
    Fill(dialog, o, target);
}

void Move(HWND dialog, Organiser& o)
{
    const Entry* entry = Selected(dialog, o);
    if (!entry || entry->name.empty())
        return;
    // A copy, so the name does not depend on o.entries while the folder browser handles messages.
    const Entry moving = *entry;
    BROWSEINFOA info{};
    info.hwndOwner = dialog;
    info.lpszTitle = "请选择要移入的文件夹：";
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST chosen = ::SHBrowseForFolderA(&info);
    if (!chosen)
        return;
    char path[MAX_PATH] = {};
    // The path must be read before the item list is freed, and the list is freed before any return
    // because the caller owns it.
    const bool havePath = ::SHGetPathFromIDListA(chosen, path);
    ::ILFree(chosen);
    if (!havePath)
        return;
    const fs::path target = ToNativePath(path);
    const fs::path from = o.here / moving.name;
    // The target must be the favourites root or lie below it, and a folder cannot go into itself
    // or its own subfolders: moving "news" to "news/old" is refused.
    if (!Within(target, o.root) || (moving.folder && Within(target, from))) {
        Tell(dialog, "只能移到收藏夹中的其他文件夹。");
        return;
    }
    // Each lying within the other means they are the same folder, even if the two paths are
    // spelled differently.
    if (Within(o.here, target) && Within(target, o.here))
        return;  // where it is already
    // A clash is refused beforehand because fs::rename would silently replace an existing file.
    if (fs::exists(target / moving.name)) {
        Tell(dialog, "目标文件夹中已有“" + EditableName(moving) + "”。");
        return;
    }
    std::error_code error;
    fs::rename(from, target / moving.name, error);
    if (error) {
        Tell(dialog, "无法移动“" + EditableName(moving) + "”。");
        return;
    }
    // No name is passed to select, since the moved entry is no longer in this folder.
    Fill(dialog, o);
}

void Delete(HWND dialog, Organiser& o)
{
    const Entry* entry = Selected(dialog, o);
    if (!entry || entry->name.empty())
        return;
    const Entry going = *entry;
    const std::string question = going.folder ? "确实要删除文件夹“" + going.name + "”及其中的全部内容吗？"
                                              : "确实要删除“" + EditableName(going) + "”吗？";
    if (::MessageBoxA(dialog, question.c_str(), "确认删除", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    std::error_code error;
    // For a folder this takes everything below it, including files the list does not show because
    // they are not shortcuts.
    fs::remove_all(o.here / going.name, error);
    if (error)
        Tell(dialog, "无法删除“" + EditableName(going) + "”。");
    // Refilled after a failure as well, because remove_all may have deleted part of the contents
    // before stopping.
    Fill(dialog, o);
}

void Open(HWND dialog, Organiser& o)
{
    const Entry* entry = Selected(dialog, o);
    if (!entry || !entry->folder)
        return;
    if (entry->name.empty()) {
        // Taken before here moves up, so that the folder just left is selected in its parent's
        // list.
        const std::string left = o.here.filename().string();
        o.here = o.here.parent_path();
        Fill(dialog, o, left);
    } else {
        o.here /= entry->name;
        Fill(dialog, o);
    }
}

INT_PTR CALLBACK OrganiserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    Organiser* o = StateOf<Organiser>(dialog, message, lParam);
    if (!o)
        return FALSE;
    switch (message) {
    // The name limit is 260 - 5 = 255 characters, which with ".url" and a terminator makes exactly
    // MAX_PATH.
    case WM_INITDIALOG:
        ::SendDlgItemMessageA(dialog, kFavoritesName, EM_LIMITTEXT, MAX_PATH - 5, 0);
        Fill(dialog, *o);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kFavoritesList:
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                // For the way-up row EditableName gives an empty string, so the name field is
                // cleared.
                const Entry* entry = Selected(dialog, *o);
                ::SetDlgItemTextA(dialog, kFavoritesName, entry ? EditableName(*entry).c_str() : "");
            } else if (HIWORD(wParam) == LBN_DBLCLK) {
                Open(dialog, *o);
            }
            return TRUE;
        case kFavoritesCreate: CreateFolder(dialog, *o); return TRUE;
        case kFavoritesRename: Rename(dialog, *o); return TRUE;
        case kFavoritesMove: Move(dialog, *o); return TRUE;
        case kFavoritesDelete: Delete(dialog, *o); return TRUE;
        // The template has no OK button; the dialog manager still sends IDOK for Enter. With the
        // focus elsewhere it is swallowed, so Enter does not close the dialog.
        case IDOK:  // Enter in the name renames
            if (::GetFocus() == ::GetDlgItem(dialog, kFavoritesName))
                Rename(dialog, *o);
            return TRUE;
        case IDCANCEL: ::EndDialog(dialog, IDCANCEL); return TRUE;
        default: return FALSE;
        }
    default:
        return FALSE;
    }
}

DialogTemplate OrganiserTemplate()
{
    DialogTemplate t;
    t.caption = "整理收藏夹";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
    t.cx = 262;
    t.cy = 172;
    const DWORD button = WS_TABSTOP | BS_PUSHBUTTON;
    // Order matters: the "名称(&N)" label stands directly before the edit so that its mnemonic moves
    // the focus there. The list box has no LBS_SORT, as its rows must match Organiser::entries.
    t.items = {
        Item(WC_STATIC, kFavoritesPlace, "收藏夹", SS_LEFT | SS_NOPREFIX, 7, 7, 170, 10),
        Item(WC_LISTBOX, kFavoritesList, "",
             WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 7, 19, 170, 112),
        Item(WC_STATIC, -1, "名称(&N):", SS_LEFT, 7, 139, 34, 10),
        Item(WC_EDIT, kFavoritesName, "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 42, 137, 135, 13),
        Item(WC_BUTTON, kFavoritesCreate, "创建文件夹(&C)", button | WS_GROUP, 186, 19, 68, 14),
        Item(WC_BUTTON, kFavoritesRename, "重命名(&R)", button, 186, 37, 68, 14),
        Item(WC_BUTTON, kFavoritesMove, "移至文件夹(&M)...", button, 186, 55, 68, 14),
        Item(WC_BUTTON, kFavoritesDelete, "删除(&D)", button, 186, 73, 68, 14),
        Item(WC_BUTTON, IDCANCEL, "关闭", button, 186, 151, 68, 14),
    };
    return t;
}

// ---------------------------------------------------------------------------
// Adding a favourite

struct Adding {
    std::string url;
    std::string name;
    std::vector<fs::path> folders;  // in list order; the first is the root
};

void AddFolders(const fs::path& folder, int depth, std::vector<std::pair<fs::path, int>>& out)
{
    out.emplace_back(folder, depth);
    // The way-up entry must be left out: its empty name would lead back into the same folder and
    // the recursion would not end. Each folder is added before its children, so the result reads
    // as a tree from top to bottom.
    for (const Entry& entry : ReadFolder(folder, false))
        if (entry.folder)
            AddFolders(folder / entry.name, depth + 1, out);
}

// A page title as a file name: what a name may not hold becomes a space.
std::string NameFromTitle(const std::string& title, const std::string& url)
{
    std::string name = Trimmed(title.empty() ? url : title);
    // The cast to unsigned char keeps bytes from 0x80 up, which may be negative as char, from
    // being taken for control characters.
    for (char& c : name)
        if (kForbidden.find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    // Trimmed again because replaced characters at the ends are now spaces: "?News?" becomes
    // "News". A title made up only of such characters ends up empty and gets the default name.
    name = Trimmed(name);
    return name.empty() ? "新建收藏" : name;
}

bool WriteShortcut(const fs::path& file, const std::string& url)
{
    // One line of address: a line break in it would add keys of its own.
    std::string address = url;
    std::erase_if(address, [](char c) { return c == '\r' || c == '\n'; });
    std::string replaced;
    return tidemark::ReplaceNativeFile(file.string(), "[InternetShortcut]\r\nURL=" + address + "\r\n", replaced);
}

// Returning false keeps the dialog open so the name or folder can be corrected; AddProc closes it
// with IDOK only on true. The name is checked again here because the suggested one can be edited
// freely.
bool Add(HWND dialog, Adding& a)
{
    const std::string name = Trimmed(ItemText(dialog, kAddFavoriteName));
    if (!ValidName(name)) {
        Tell(dialog, "名称不能为空，也不能包含下列字符：\\ / : * ? \" < > |");
        return false;
    }
    auto index = ::SendDlgItemMessageA(dialog, kAddFavoriteFolder, LB_GETCURSEL, 0, 0);
    // With no row selected, the favourite goes into the root, which is row 0.
    if (index < 0 || static_cast<size_t>(index) >= a.folders.size())
        index = 0;
    const fs::path file = a.folders[static_cast<size_t>(index)] / (name + kUrlExtension);
    if (fs::exists(file)) {
        const std::string question = "“" + name + "”已经存在。要替换它吗？";
        if (::MessageBoxA(dialog, question.c_str(), "添加到收藏夹", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }
    if (!WriteShortcut(file, a.url)) {
        Tell(dialog, "无法保存“" + name + "”。");
        return false;
    }
    return true;
}

INT_PTR CALLBACK AddProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    Adding* a = StateOf<Adding>(dialog, message, lParam);
    if (!a)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG: {
        ::SendDlgItemMessageA(dialog, kAddFavoriteName, EM_LIMITTEXT, MAX_PATH - 5, 0);
        ::SetDlgItemTextA(dialog, kAddFavoriteName, a->name.c_str());
        std::vector<std::pair<fs::path, int>> folders;
        // On entry a->folders holds just the root, so the tree is collected into a separate vector
        // before it is cleared. It is then refilled in step with the list rows, which lets Add use
        // the row as an index.
        AddFolders(a->folders.front(), 0, folders);
        a->folders.clear();
        HWND list = ::GetDlgItem(dialog, kAddFavoriteFolder);
        for (const auto& [path, depth] : folders) {
            // Four spaces per level show the nesting: a folder at depth 2 is indented by 8. The
            // root gets a fixed label instead of its directory name.
            const std::string text = depth == 0 ? "收藏夹" : std::string(static_cast<size_t>(depth) * 4, ' ') +
                                                                  path.filename().string();
            ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            a->folders.push_back(path);
        }
        ::SendMessageA(list, LB_SETCURSEL, 0, 0);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            if (Add(dialog, *a))
                ::EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            ::EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

DialogTemplate AddTemplate()
{
    DialogTemplate t;
    t.caption = "添加到收藏夹";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
    t.cx = 230;
    t.cy = 152;
    // IDOK is the default button, so Enter in the name field confirms. The list is unsorted here
    // too, since sorting would break both the tree and the match with Adding::folders.
    t.items = {
        Item(WC_STATIC, -1, "名称(&N):", SS_LEFT, 7, 9, 36, 10),
        Item(WC_EDIT, kAddFavoriteName, "", WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 45, 7, 178, 13),
        Item(WC_STATIC, -1, "创建到(&I):", SS_LEFT, 7, 27, 60, 10),
        Item(WC_LISTBOX, kAddFavoriteFolder, "", WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
             7, 39, 216, 84),
        Item(WC_BUTTON, IDOK, "确定", WS_TABSTOP | BS_DEFPUSHBUTTON | WS_GROUP, 118, 131, 50, 14),
        Item(WC_BUTTON, IDCANCEL, "取消", WS_TABSTOP | BS_PUSHBUTTON, 173, 131, 50, 14),
    };
    return t;
}

// An empty path stands for a folder that cannot be used: null, empty text, or something that is
// not an existing directory. Both entry points test for it before opening a dialog.
fs::path FolderOf(const char* folder)
{
    if (!folder || !*folder)
        return {};
    fs::path path = ToNativePath(folder);
    std::error_code error;
    return fs::is_directory(path, error) ? path : fs::path();
}

}  // namespace

BOOL DoOrganizeFavDlg(HWND owner, LPSTR folder)
{
    Organiser o;
    o.root = FolderOf(folder);
    if (o.root.empty())
        return FALSE;
    o.here = o.root;
    // The result is not used: TRUE tells the caller that the folder was usable, not that anything
    // was changed or that the dialog could be made.
    RunModal(OrganiserTemplate(), owner, &OrganiserProc, &o);
    return TRUE;
}

namespace tidemark::controls {

bool AddFavoriteDialog(HWND owner, const std::string& url, const std::string& title, const std::string& folder)
{
    Adding a;
    const fs::path root = FolderOf(folder.c_str());
    if (root.empty())
        return false;
    a.url = url;
    a.name = NameFromTitle(title, url);
    a.folders.push_back(root);
    // True means the shortcut has been written, because AddProc ends with IDOK only after Add
    // succeeds. Cancelling, or a dialog that could not be created (-1), gives false.
    return RunModal(AddTemplate(), owner, &AddProc, &a) == IDOK;
}

}  // namespace tidemark::controls
