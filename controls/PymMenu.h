#pragma once
// CPymMenu: the menu object the program loads, builds and tracks menus
// with: the class library's menu with small fixed differences (an id of -1
// is appended as 0, ModifyMenu by command id keeps the id, SetItemTexts is
// accepted and ignored).

#include "platform/controls/Menu.h"

class CPymMenu : public CMenu {
    DECLARE_DYNCREATE(CPymMenu)
public:
    CPymMenu() = default;
    ~CPymMenu() override = default;

    // Loads the menu from the module's resources and attaches it.
    BOOL LoadMenu(UINT id);
    CMenu* GetSubMenu(int position) const;
    int GetMenuString(UINT item, LPSTR buffer, int size, UINT flags) const;
    BOOL AppendMenu(UINT flags, UINT id, LPCSTR text);
    BOOL AppendMenu(UINT flags, UINT id, const CString& text);
    BOOL InsertMenu(UINT position, UINT flags, UINT id, LPCSTR text);
    // Replaces the text of the command item with that id; the id stays.
    BOOL ModifyMenu(UINT id, LPCSTR text);
    // The class library's tracking: with TPM_RETURNCMD the chosen command.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* window, LPCRECT rect = nullptr);
    // Kept for the frame's menu updating, which calls it for every item.
    BOOL SetItemTexts(int position, CString, CString, CString) { return TRUE; }
};
