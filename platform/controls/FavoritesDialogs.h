#pragma once
// The browser's favourites dialogs over a favourites folder of Internet
// shortcut files (".url", section [InternetShortcut], key URL) and
// sub-folders:
//
// - DoOrganizeFavDlg, the organiser the shell library "shdocvw" exports
//   (LoadLibrary("shdocvw.dll") names the platform layer, so code binding it
//   by name finds it): lists the folder's sub-folders (in brackets, first)
//   and shortcuts, and creates folders, renames, moves into a sub-folder and
//   deletes (after asking). A double click opens a folder, "[..]" goes back
//   up; the organiser never leaves the folder it was given.
// - AddFavoriteDialog, what the shell's favourites object asks when a page is
//   added: the name (the page's title) and the folder to put it in; writes
//   the shortcut, asking before it replaces one of the same name.
//
// Both are modal, disable the owner, and are driven in tests through
// platform/testing/Dialogs.h (OnNextDialog). Names keep to what a file name
// may hold on Windows: \ / : * ? " < > | are refused.

#include <string>

#include "platform/controls/WinDialogs.h"

extern "C" {
// `folder` as the shell gives it (a Windows-style path is mapped). TRUE when
// the dialog ran; FALSE when the folder does not exist.
BOOL DoOrganizeFavDlg(HWND owner, LPSTR folder);
}

namespace tidemark::controls {

// Control ids of the dialogs, for scripts.
inline constexpr int kFavoritesList = 1001;     // organiser: the entries
inline constexpr int kFavoritesName = 1002;     // organiser: the selected entry's name, edited for renaming
inline constexpr int kFavoritesCreate = 1003;   // "创建文件夹(&C)"
inline constexpr int kFavoritesRename = 1004;   // "重命名(&R)"
inline constexpr int kFavoritesMove = 1005;     // "移至文件夹(&M)..."
inline constexpr int kFavoritesDelete = 1006;   // "删除(&D)"
inline constexpr int kFavoritesPlace = 1007;    // organiser: the folder shown, below the root
inline constexpr int kAddFavoriteName = 1101;   // add: the name
inline constexpr int kAddFavoriteFolder = 1102; // add: the folders ("收藏夹" and its sub-folders, indented)

// Asks for the name and folder and writes `<folder>/<name>.url` for the
// address. True when a shortcut was written; false when cancelled or the
// folder does not exist.
bool AddFavoriteDialog(HWND owner, const std::string& url, const std::string& title, const std::string& folder);

}  // namespace tidemark::controls
