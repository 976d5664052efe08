#pragma once
// What the information pages change in the main window's information tree
// bar. The bar belongs to the main frame, which installs its side when it
// starts; until then (and in programs without it) nothing is added or
// removed and the calls answer FALSE.

#include <cstdint>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// The text of the bar's root folder of the user's own items.
constexpr const char* INFO_TREE_ROOT = "我的资讯";

struct InfoTreeBarItems {
    BOOL (*add)(const CString& parentText, const CString& itemText, uint8_t kind, const CString& section,
                BOOL expand) = nullptr;
    BOOL (*remove)(const CString& folderText, const CString& itemText) = nullptr;
};
void SetInfoTreeBarItems(const InfoTreeBarItems& items);

// Inserts an item into the main window's information tree bar (as the bar's
// InsertInfoItems); FALSE when the bar is not there.
BOOL AddInfoTreeBarItem(const CString& parentText, const CString& itemText, uint8_t kind, const CString& section,
                        BOOL expand);
// Removes an item from the main window's information tree bar (as the bar's
// RemoveInfoItem); FALSE when the bar or the item is not there.
BOOL RemoveInfoTreeBarItem(const CString& folderText, const CString& itemText);
