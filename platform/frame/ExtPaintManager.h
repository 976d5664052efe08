#pragma once
// The docking kit's painting, buttons and command profiles, as the program
// uses them. The paint manager draws the kit's push buttons and the
// backgrounds of the dock bars; a program installs its own (derived) one to
// change that drawing. The command manager keeps named profiles of
// commands for windows and stores their state with the bar layout.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Geometry.h"
#include "platform/base/Object.h"
#include "platform/controls/Button.h"
#include "platform/controls/Menu.h"

class CArchive;
class CDC;
class CWnd;

class CExtPaintManager : public CObject {
    DECLARE_DYNCREATE(CExtPaintManager)
public:
    // One push button to paint.
    struct PAINTPUSHBUTTONDATA {
        CWnd* pHelperSrc = nullptr;  // the button
        CRect rcClient;
        CString sText;
        bool bHover = false;
        bool bPushed = false;
        bool bEnabled = true;
        bool bDrawFocusRect = false;
        bool bTransparentBackground = false;
        bool bDropDown = false;  // with a separate drop-down part at its right
    };

    CExtPaintManager() = default;
    ~CExtPaintManager() override = default;

    // Face, border, caption and focus of the button.
    virtual void PaintPushButton(CDC& dc, PAINTPUSHBUTTONDATA& data);
    // The background of a dock bar's client area.
    virtual void PaintDockBarClientArea(CDC& dc, const CRect& rcClient, CWnd* pWnd);
    // Face colour of the kit's bars.
    virtual COLORREF GetColor(int nSysColorIndex) const;
};

class CExtPaintManagerXP : public CExtPaintManager {
    DECLARE_DYNCREATE(CExtPaintManagerXP)
public:
    void PaintPushButton(CDC& dc, PAINTPUSHBUTTONDATA& data) override;
};

class CExtPaintManagerOffice2003 : public CExtPaintManagerXP {
    DECLARE_DYNCREATE(CExtPaintManagerOffice2003)
public:
    void PaintDockBarClientArea(CDC& dc, const CRect& rcClient, CWnd* pWnd) override;
};

// The installed paint manager (a plain CExtPaintManager until one is installed).
class CExtPaintManagerHolder {
public:
    CExtPaintManager* operator->();
    CExtPaintManager* GetPM();
    // Takes ownership; null restores the plain manager.
    bool InstallPaintManager(CExtPaintManager* pManager);
    bool InstallPaintManager(CRuntimeClass* pClass);

private:
    std::unique_ptr<CExtPaintManager> m_manager;
};
extern CExtPaintManagerHolder g_PaintManager;

// A push button of the kit: painted by the paint manager, with an optional
// drop-down menu (m_menu) shown below it when pressed.
class CExtButton : public CButton {
    DECLARE_DYNCREATE(CExtButton)
public:
    CExtButton();
    ~CExtButton() override;

    CMenu m_menu;               // the drop-down menu, when it has items
    BOOL m_bSeparatedDropDown = FALSE;
    BOOL m_bAutoRepeat = FALSE;  // pressed and held: the command repeats
    UINT m_nAutoRepeatDelay = 500;
    UINT m_nAutoRepeatInterval = 100;

    // Whether the button opens a menu (the default: when m_menu has items).
    virtual bool IsDropDownButton() const;
    // The button's menu below it; the chosen command goes to the parent.
    virtual UINT TrackDropDownMenu();

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

    bool m_bHover = false;
    bool m_bRepeating = false;
};

// Command profiles of windows and their saved state.
class CExtCmdManager {
public:
    // A profile for the window (its commands come from menus and tool bars).
    bool ProfileSetup(LPCSTR lpszProfileName, HWND hWnd);
    bool ProfileWndAdd(LPCSTR lpszProfileName, HWND hWnd);
    bool ProfileDestroy(LPCSTR lpszProfileName);
    // The profile a window belongs to, or an empty text.
    CString ProfileNameFromWnd(HWND hWnd) const;
    // The commands of a menu or a tool bar resource enter the profile;
    // false when the resource does not exist.
    bool UpdateFromMenu(LPCSTR lpszProfileName, UINT nResourceID);
    bool UpdateFromToolBar(LPCSTR lpszProfileName, UINT nResourceID, COLORREF clrBmpTransparent = RGB(192, 192, 192));
    // The profile's commands stored into or loaded from the archive.
    bool SerializeState(LPCSTR lpszProfileName, CArchive& ar);
    const std::vector<UINT>& ProfileCommands(LPCSTR lpszProfileName);

private:
    struct Profile {
        std::vector<HWND> windows;
        std::vector<UINT> commands;
    };
    std::map<std::string, Profile> m_profiles;
};

class CExtCmdManagerHolder {
public:
    CExtCmdManager* operator->() { return &m_manager; }

private:
    CExtCmdManager m_manager;
};
extern CExtCmdManagerHolder g_CmdManager;
