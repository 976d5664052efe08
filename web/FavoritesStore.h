#pragma once
// The browser's favourites and history, kept as our own stores: the
// favourites are Internet shortcut files (".url", section "InternetShortcut",
// key "URL") in the Favorites folder (the registry's "Favorites" shell
// folder when set, else "Favorites" in the program folder), the history a
// small ini file of the settings folder, one section per address.

#include <vector>

#include "platform/base/CString.h"

struct FavoriteEntry {
    CString name;  // the file name without ".url", or the folder name
    CString path;  // the shortcut file or the folder
    CString url;   // empty for a folder
    std::vector<FavoriteEntry> children;
    bool IsFolder() const { return url.IsEmpty() && !children.empty(); }
};

// The Favorites folder with a trailing separator, created when missing.
CString FavoritesFolder();
// The folder's shortcuts (".url", exact case unless anyCase; hidden and
// system files skipped) in name order without case, then its sub-folders
// that hold at least one shortcut, each with its own entries.
std::vector<FavoriteEntry> ReadFavorites(const CString& folder, bool anyCase = false);
// Writes a shortcut named after the title (characters a file name cannot
// hold become "_"; an empty title takes the address). FALSE when it cannot
// be written or the address is empty.
BOOL AddFavorite(const CString& folder, const CString& title, const CString& url);

struct HistoryEntry {
    CString strUrl;
    CString strTitle;
    double dLastVisited = 0;  // "%Y%m%d%H%M%S" read as a number
    double dLastUpdated = 0;
    double dExpires = 0;
};

// The history store of the settings folder.
CString HistoryFilePath();
// Notes a visit (a new address, or the same one again with its new title).
void RecordHistory(const CString& url, const CString& title, const CString& storePath = HistoryFilePath());
// The entries newest first by last update; equal times keep the stored order.
std::vector<HistoryEntry> ReadHistory(const CString& storePath = HistoryFilePath());
// The entries as the whole store, in their order; read back they are the same.
BOOL WriteHistory(const std::vector<HistoryEntry>& entries, const CString& storePath = HistoryFilePath());
