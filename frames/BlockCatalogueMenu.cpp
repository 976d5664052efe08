/*
 * Builds menu popups from a block catalogue and maps a chosen id back to its block. Categories and
 * BlocksOf read the file anew at each call and give the order that both AppendSystemBlockPopups
 * and FindSystemBlockOfCommand rely on, so the catalogue must not change between filling the menu
 * and resolving the id. The two update handlers append the popups to the menu being opened and
 * deal with its placeholder entry.
 */
#include "frames/BlockCatalogueMenu.h"

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "platform/base/Array.h"
#include "platform/controls/Menu.h"
#include "platform/window/CmdTarget.h"
#include "controls/PymMenu.h"

namespace {

constexpr const char* kOwnBlocks = "自定义板块";

CString CataloguePath(const CString& file) { return GetFolderPath(FOLDER_MARKET_BLOCK) + file; }

// The categories of the catalogue in file order, the user's own left out.
CStringArray Categories(const CString& path)
{
    CStringArray all;
    ReadIniSectionKeys(nullptr, all, path);
    CStringArray categories;
    for (INT_PTR i = 0; i < all.GetSize(); ++i)
        if (all[i] != kOwnBlocks)
            categories.Add(all[i]);
    return categories;
}

CStringArray BlocksOf(const CString& category, const CString& path)
{
    CStringArray blocks;
    ReadIniSectionKeys(category, blocks, path);
    return blocks;
}

UINT FirstId(UINT anchor, BOOL alternate)
{
    if (anchor >= 41223 && anchor <= 41225)
        return BLOCK_FILE_ENTRY_FIRST;
    if (anchor == SYSTEM_BLOCK_ANCHOR && alternate)
        return SYSTEM_BLOCK_ALTERNATE_FIRST;
    return anchor;
}

}  // namespace

int AppendSystemBlockPopups(CMenu* menu, UINT anchor, BOOL alternate, const CString& file)
{
    if (!menu)
        return 0;
    const CString path = CataloguePath(file);
    const CStringArray categories = Categories(path);
    // Keeps stray separators out of the menu when the catalogue has no categories to show.
    if (categories.GetSize() == 0)
        return 0;
    const bool ownMenu = dynamic_cast<CPymMenu*>(menu) != nullptr;
    if (ownMenu) {
        menu->AppendMenu(MF_SEPARATOR, 0, "无");
        menu->AppendMenu(MF_STRING, SYSTEM_BLOCKS_DIALOG_COMMAND, "系统板块...");
        menu->AppendMenu(MF_SEPARATOR, 0, "无");
    } else if (anchor == SYSTEM_BLOCK_ANCHOR && alternate) {
        menu->AppendMenu(MF_SEPARATOR);
    }
    // Runs on across categories: from 26265, categories of 3 and 2 blocks get 26265 to 26267 and
    // 26268 to 26269; an empty category uses none.
    UINT id = FirstId(anchor, alternate);
    int popups = 0;
    for (INT_PTR c = 0; c < categories.GetSize(); ++c) {
        CMenu popup;
        popup.CreatePopupMenu();
        const CStringArray blocks = BlocksOf(categories[c], path);
        for (INT_PTR i = 0; i < blocks.GetSize(); ++i) {
            // Breaks fall at i = 20, 40 and so on, before the twenty-first and forty-first block.
            const UINT breakFlags = i > 0 && i % BLOCKS_PER_MENU_COLUMN == 0 ? (MF_MENUBARBREAK | MF_MENUBREAK) : 0;
            popup.AppendMenu(MF_STRING | breakFlags, id++, blocks[i]);
        }
        const UINT greyed = blocks.GetSize() == 0 ? (MF_DISABLED | MF_GRAYED) : 0;
        // The menu owns the popup from here on.
        menu->AppendMenu(MF_POPUP | greyed, reinterpret_cast<UINT_PTR>(popup.Detach()), categories[c]);
        ++popups;
    }
    // The program's own menu keeps no list of its popups.
    return ownMenu ? 0 : popups;
}

CString FindSystemBlockOfCommand(UINT id, const CString& file, CString* category)
{
    const CString path = CataloguePath(file);
    const CStringArray categories = Categories(path);
    // Numbering starts here whatever first id the menu used. With categories of 3 and 2 blocks,
    // 26268 fails the first test, number moves on to 26268 and index 0 of the second category is
    // returned.
    UINT number = SYSTEM_BLOCK_ANCHOR;
    for (INT_PTR c = 0; c < categories.GetSize(); ++c) {
        const CStringArray blocks = BlocksOf(categories[c], path);
        if (id < number + static_cast<UINT>(blocks.GetSize())) {
            // Reached only for ids below the anchor; without it the unsigned subtraction would
            // wrap.
            if (id < number)
                return CString();
            if (category)
                *category = categories[c];
            return blocks[id - number];
        }
        number += static_cast<UINT>(blocks.GetSize());
    }
    return CString();
}

void OnUpdateBlockFileMenu(CCmdUI* ui)
{
    // The placeholder heading a popup of the menu being opened: the popup is
    // filled when it opens itself.
    if (!ui || !ui->m_pMenu || ui->m_pSubMenu || ui->m_nID < 41223 || ui->m_nID > 41225)
        return;
    CString file;
    file.Format("block.%u", ui->m_nID - 41222);
    // Zero also comes back for the program's own menu class, so the placeholder stays there.
    if (AppendSystemBlockPopups(ui->m_pMenu, ui->m_nID, TRUE, file) > 0) {
        ui->m_pMenu->DeleteMenu(ui->m_nID, MF_BYCOMMAND);
        ui->m_nIndexMax = ui->m_pMenu->GetMenuItemCount();
    }
    // Tells MFC-style command updating that the enabled state is settled, so the entry is not
    // greyed for lack of a handler.
    ui->m_bEnableChanged = TRUE;
}

void FillSystemBlockMenu(CCmdUI* ui)
{
    if (!ui || !ui->m_pMenu || ui->m_pSubMenu)
        return;
    AppendSystemBlockPopups(ui->m_pMenu, SYSTEM_BLOCK_ANCHOR, TRUE, "block.def");
    // Goes whatever the append returned, unlike in OnUpdateBlockFileMenu.
    ui->m_pMenu->DeleteMenu(SYSTEM_BLOCK_PLACEHOLDER, MF_BYCOMMAND);
    ui->m_nIndexMax = ui->m_pMenu->GetMenuItemCount();
    ui->m_bEnableChanged = TRUE;
}
