/*
 * Finds plain push buttons among a window's direct children and attaches a shade button object to
 * each, keyed by window handle. SkinChildren filters the children and SkinControl decides and
 * attaches. UnskinAll walks the live children again, while RemoveAll clears every entry whatever
 * its parent.
 */
#include "controls/SkinButtonMap.h"

#include <cstring>
#include <strings.h>

#include "platform/controls/WinControls.h"
#include "controls/PymShadeButton.h"

namespace {

bool IsPlainPushButton(HWND window)
{
    const DWORD style = static_cast<DWORD>(::GetWindowLongA(window, GWL_STYLE));
    if (style & BS_FLAT)
        return false;
    // The type is a number, not a set of flags: BS_AUTORADIOBUTTON (9) contains the bits of
    // BS_USERBUTTON (8), so only equality tells them apart.
    const DWORD type = style & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_USERBUTTON;
}

bool IsChildWindow(HWND window) { return (::GetWindowLongA(window, GWL_STYLE) & WS_CHILD) != 0; }

}  // namespace

SkinButtonMap::SkinButtonMap() = default;
SkinButtonMap::~SkinButtonMap() { RemoveAll(); }

CPymShadeButton* SkinButtonMap::Lookup(HWND window) const
{
    auto it = m_buttons.find(window);
    return it == m_buttons.end() ? nullptr : it->second.get();
}

void SkinButtonMap::SkinChildren(HWND parent)
{
    if (!parent)
        return;
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!IsChildWindow(child))
            continue;
        char className[64] = {};
        ::GetClassNameA(child, className, sizeof className);
        if (std::strcmp(className, "#32770") != 0)
            SkinControl(child, className);
    }
}

BOOL SkinButtonMap::SkinControl(HWND window, const char* className)
{
    // A window can have only one permanent class-library object, so one that already has its own
    // is left alone.
    if (!window || CWnd::FromHandlePermanent(window) || m_buttons.contains(window))
        return FALSE;
    char readName[64] = {};
    if (!className) {
        ::GetClassNameA(window, readName, sizeof readName);
        className = readName;
    }
    if (strcasecmp(className, "Button") != 0 || !IsPlainPushButton(window))
        return FALSE;
    auto button = std::make_unique<CPymShadeButton>();
    if (!button->AttachShadeButton(window))
        return FALSE;
    // Stored only after a successful attach; on failure the unique_ptr deletes the object and the
    // window stays as it was.
    m_buttons.emplace(window, std::move(button));
    return TRUE;
}

void SkinButtonMap::UnskinAll(HWND parent)
{
    if (m_buttons.empty() || !parent)
        return;
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!IsChildWindow(child))
            continue;
        auto it = m_buttons.find(child);
        if (it == m_buttons.end())
            continue;
        // Must come before the erase, which deletes the object: its destructor would otherwise
        // destroy a window that is still in use.
        it->second->UnsubclassWindow();
        m_buttons.erase(it);
    }
}

void SkinButtonMap::RemoveAll()
{
    // Objects whose windows were not released here still hold them: let go
    // of the handle so the object's destructor does not destroy a window
    // that belongs to its dialog.
    for (auto& [window, button] : m_buttons)
        if (button->m_hWnd)
            button->UnsubclassWindow();
    m_buttons.clear();
}
