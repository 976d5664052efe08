#pragma once
// The skinned push buttons of one dialog, page or sheet: every plain push
// button among a window's direct children is given a shade button object
// (owner-drawn), which the map owns until the buttons are released again.

#include <map>
#include <memory>

#include "platform/window/Wnd.h"

class CPymShadeButton;

class SkinButtonMap {
public:
    SkinButtonMap();
    ~SkinButtonMap();
    SkinButtonMap(const SkinButtonMap&) = delete;
    SkinButtonMap& operator=(const SkinButtonMap&) = delete;

    // Skins the direct children of the parent; nested dialogs ("#32770")
    // keep their own buttons.
    void SkinChildren(HWND parent);
    // TRUE when the window became a shade button: a plain push button with
    // no class-library object of its own and not in the map yet. The class
    // name is read from the window when none is given.
    BOOL SkinControl(HWND window, const char* className = nullptr);
    // Releases the skinned direct children of the parent and deletes their objects.
    void UnskinAll(HWND parent);
    // Deletes the objects still held (their windows gone or not released).
    void RemoveAll();

    bool IsEmpty() const { return m_buttons.empty(); }
    size_t GetCount() const { return m_buttons.size(); }
    CPymShadeButton* Lookup(HWND window) const;

private:
    std::map<HWND, std::unique_ptr<CPymShadeButton>> m_buttons;
};
