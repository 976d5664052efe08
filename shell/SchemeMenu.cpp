#include "shell/SchemeMenu.h"

#include <algorithm>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "draw/base/PublicData.h"
#include "frames/QKChildFrame.h"
#include "platform/base/Array.h"
#include "platform/controls/Menu.h"
#include "platform/controls/WinMenu.h"
#include "platform/window/CmdTarget.h"
#include "platform/window/Wnd.h"
#include "settings/ColorScheme.h"
#include "pages/QKStatusBarWnd.h"

namespace {

CStringArray SchemeNames(UINT placeholder)
{
    CStringArray names;
    ReadIniSectionNames(&names, placeholder == ID_COLOR_SCHEME_PLACEHOLDER ? SCHEME_KIND_COLORS : SCHEME_KIND_FONTS);
    return names;
}

bool IsColorEntry(UINT id) { return id >= ID_COLOR_SCHEME_FIRST && id <= ID_COLOR_SCHEME_LAST; }
bool IsFontEntry(UINT id) { return id >= ID_FONT_SCHEME_FIRST && id <= ID_FONT_SCHEME_LAST; }

// The scheme an entry names (empty when the file has no such entry) and the
// template it would replace.
struct EntryScheme {
    CString name;
    CString current;
};

EntryScheme SchemeOfEntry(UINT id)
{
    EntryScheme scheme;
    const bool colors = IsColorEntry(id);
    if (!colors && !IsFontEntry(id))
        return scheme;
    const CStringArray names = SchemeNames(colors ? ID_COLOR_SCHEME_PLACEHOLDER : ID_FONT_SCHEME_PLACEHOLDER);
    const int index = static_cast<int>(id - (colors ? ID_COLOR_SCHEME_FIRST : ID_FONT_SCHEME_FIRST));
    if (index < names.GetSize())
        scheme.name = names[index];
    CString colorTemplate;
    CString fontTemplate;
    ReadStyleTemplates(&colorTemplate, &fontTemplate);
    scheme.current = colors ? colorTemplate : fontTemplate;
    return scheme;
}

// Every page draws again with the loaded items, and the frame's own bars.
void RepaintProgram()
{
    for (CQKChildFrame* frame : CQKChildFrame::RegisteredPageFrames())
        if (frame->GetSafeHwnd())
            frame->RefreshViews();
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd())
        main->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

// Loads the page style's colour and font templates again and repaints,
// unless the template in question is still `previous`. The templates are
// read even without a current page style (the menu works on a new root).
BOOL ReapplyStyleTemplates(const CString& previous, BOOL refreshAll, BOOL font)
{
    CString colors;
    CString fonts;
    ReadStyleTemplates(&colors, &fonts);
    const CString& current = font ? fonts : colors;
    if (previous.CompareNoCase(current) == 0)
        return FALSE;
    ApplyColorScheme(colors.GetString(), fonts.GetString(), SCHEME_KIND_COLORS | SCHEME_KIND_FONTS, nullptr);
    if (refreshAll)
        RepaintProgram();
    return TRUE;
}

}  // namespace

int FillSchemeList(HMENU popup, UINT& position, UINT placeholder, const char* current)
{
    if (!popup)
        return 0;
    while (static_cast<int>(position) < ::GetMenuItemCount(popup))
        ::DeleteMenu(popup, position, MF_BYPOSITION);
    const bool colors = placeholder == ID_COLOR_SCHEME_PLACEHOLDER;
    const CStringArray names = SchemeNames(placeholder);
    if (colors && names.GetSize() > 0)
        ::AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
    const UINT first = colors ? ID_COLOR_SCHEME_FIRST : ID_FONT_SCHEME_FIRST;
    const int shown = std::min(static_cast<int>(names.GetSize()), SCHEME_MENU_MAX);
    for (int i = 0; i < shown; ++i) {
        const bool checked = current && names[i].CompareNoCase(current) == 0;
        ::AppendMenuA(popup, MF_STRING | (checked ? MF_CHECKED : MF_UNCHECKED), first + static_cast<UINT>(i),
                      names[i].GetString());
    }
    const int count = ::GetMenuItemCount(popup);
    position = count > 0 ? static_cast<UINT>(count - 1) : 0;
    return count;
}

void BuildSchemeMenu(CCmdUI* cmdUI, UINT placeholder)
{
    if (!cmdUI || !cmdUI->m_pMenu || !cmdUI->m_pMenu->GetSafeHmenu())
        return;
    // The update of the list's own popup item in the menu above it (its first
    // entry stands for it): the list is built when the popup itself opens,
    // never over the parent's items.
    if (cmdUI->m_pSubMenu) {
        cmdUI->Enable(TRUE);
        return;
    }
    CString colors;
    CString fonts;
    ReadStyleTemplates(&colors, &fonts);
    const CString& current = placeholder == ID_COLOR_SCHEME_PLACEHOLDER ? colors : fonts;
    UINT position = cmdUI->m_nIndex;
    cmdUI->m_nIndexMax =
        static_cast<UINT>(FillSchemeList(cmdUI->m_pMenu->GetSafeHmenu(), position, placeholder, current.GetString()));
    cmdUI->m_nIndex = position;
    // The list is arranged here: the update must not grey the item the
    // position now points at.
    cmdUI->m_bEnableChanged = TRUE;
}

BOOL ChooseMenuScheme(UINT id)
{
    const EntryScheme scheme = SchemeOfEntry(id);
    if (scheme.name.IsEmpty() || scheme.name.CompareNoCase(scheme.current) == 0)
        return FALSE;
    const bool font = IsFontEntry(id);
    CPublicData* data = GetPublicData();
    HWND focus = ::GetFocus();
    if (font) {
        data->SaveStyleTemplates("", scheme.name.GetString(), "");
        data->StepFontZoom(0);
    } else {
        data->SaveStyleTemplates(scheme.name.GetString(), "", "");
    }
    // The chosen scheme is also the current one of its file, where the
    // parameter page's option entries go.
    SetCurrentSchemeOf(font ? SCHEME_KIND_FONTS : SCHEME_KIND_COLORS, scheme.name.GetString());
    const BOOL applied = ReapplyStyleTemplates(scheme.current, TRUE, font);
    // The status bar's height follows its index font.
    if (CQKStatusBarWnd* status = font ? GetStatusBarWnd() : nullptr; status && ::IsWindow(status->m_hWnd))
        status->RecalcLayout(FALSE);
    if (focus && ::IsWindow(focus))
        ::SetFocus(focus);
    return applied;
}

void UpdateSchemeEntry(CCmdUI* cmdUI)
{
    if (!cmdUI)
        return;
    const EntryScheme scheme = SchemeOfEntry(cmdUI->m_nID);
    cmdUI->Enable(TRUE);
    cmdUI->SetCheck(!scheme.name.IsEmpty() && scheme.name.CompareNoCase(scheme.current) == 0);
}
