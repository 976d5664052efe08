/*
 * Supplies the grids with colours, fonts and options from the public data, looked up anew on each
 * call. While that data has no colour list, lookups report the item as not found, which sends
 * GridStyle to its built-in colours and fonts. Saving an option writes only to the scheme file and
 * leaves the item in memory as it was.
 */
#include "grid/control/PublicDataGridStyle.h"

#include <cstdio>

#include "core/FolderTable.h"
#include "draw/base/PublicData.h"
#include "platform/base/Profile.h"
#include "platform/window/WinApp.h"

namespace {

// The public data's items exist once its defaults are built; before that the
// grids keep their built-in scheme.
CPublicData* BuiltPublicData()
{
    CPublicData* data = GetPublicData();
    return data && !data->GetColorList().empty() ? data : nullptr;
}

}  // namespace

COLORREF PublicDataGridStyle::Color(int itemId)
{
    CPublicData* data = BuiltPublicData();
    CColorItem* item = data ? data->ColorMember(itemId) : nullptr;
    return item ? item->m_crColor : CLR_INVALID;
}

CFont* PublicDataGridStyle::Font(int itemId)
{
    CPublicData* data = BuiltPublicData();
    return data ? data->FontOf(itemId) : nullptr;
}

CString PublicDataGridStyle::OptionText(int optionId)
{
    CPublicData* data = BuiltPublicData();
    COptionItem* option = data ? data->FindOptionItem(static_cast<uint32_t>(optionId)) : nullptr;
    return option ? option->m_strValue : CString();
}

bool PublicDataGridStyle::OptionBit(unsigned mask)
{
    CPublicData* data = BuiltPublicData();
    // Uses the same default as GridOptionBit without a source, so changed cells flash before the
    // data is built too.
    return data ? data->TestOption(mask) != 0 : mask == 0x4000000;
}

bool PublicDataGridStyle::SaveOption(int optionId, const CString& text)
{
    CPublicData* data = BuiltPublicData();
    COptionItem* option = data ? data->FindOptionItem(static_cast<uint32_t>(optionId)) : nullptr;
    if (!option)
        return false;
    char key[256];
    std::snprintf(key, sizeof(key), "%s-%i", option->m_strName.GetString(), option->m_nId);
    char value[512];
    // A bit option ignores the text and stores the masked word: key 0x10 with option word 0x30
    // writes 16. The option word must hold the new state before this is called.
    if (option->m_byType == 1)
        std::snprintf(value, sizeof(value), "%i;%i;%i;%i", 8, option->m_nId, option->m_byType,
                      static_cast<int>(option->m_dwKey & data->m_dwOptionLow));
    else
        std::snprintf(value, sizeof(value), "%i;%i;%i;%s", 8, option->m_nId, option->m_byType, text.GetString());
    return WriteColorSchemeEntry(key, value);
}

bool WriteColorSchemeEntry(const CString& key, const CString& value)
{
    CWinApp* app = AfxGetApp();
    const CString scheme = app ? app->GetProfileString("system", "ColorTempl.cfg", "") : CString();
    if (scheme.IsEmpty())
        return false;
    const CString path = GetFolderPath(FOLDER_SETTING) + "ColorTempl.cfg";
    // A failed write also returns false, so the result does not tell it apart from having no
    // current scheme.
    return ::WritePrivateProfileStringA(scheme, key, value, path) != FALSE;
}

void UsePublicDataForGrids()
{
    // Static because GridStyle keeps only the pointer; repeated calls install the same object
    // again.
    static PublicDataGridStyle source;
    SetGridStyleSource(&source);
}
