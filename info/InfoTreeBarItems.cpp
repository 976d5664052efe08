/*
 * Forwards tree-bar additions and removals through a file-wide copy of two function pointers; a
 * null pointer answers FALSE, and each SetInfoTreeBarItems call replaces both at once.
 */
#include "info/InfoTreeBarItems.h"

namespace {

InfoTreeBarItems g_items;

}  // namespace

void SetInfoTreeBarItems(const InfoTreeBarItems& items) { g_items = items; }

BOOL AddInfoTreeBarItem(const CString& parentText, const CString& itemText, uint8_t kind, const CString& section,
                        BOOL expand)
{
    return g_items.add ? g_items.add(parentText, itemText, kind, section, expand) : FALSE;
}

BOOL RemoveInfoTreeBarItem(const CString& folderText, const CString& itemText)
{
    return g_items.remove ? g_items.remove(folderText, itemText) : FALSE;
}
