/*
 * Draws push buttons and dock bar backgrounds through one replaceable global painter, drives the
 * buttons that use it, and keeps named lists of windows and command ids. A button turns its
 * owner-draw request into a data record and hands it to g_PaintManager, so installing another
 * painter changes the look without touching the button. The button's mouse handlers keep the hover
 * state, open the menu or start the repeat timer, and choices reach the parent as WM_COMMAND. The
 * command profiles stand apart from the painting: they are filled from menu and tool bar resources
 * and are stored in or read from an archive.
 */
#include "platform/frame/ExtPaintManager.h"

#include <algorithm>

#include "platform/base/Archive.h"
#include "platform/controls/WinControls.h"
#include "platform/frame/ToolBar.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/WinGdi.h"

CExtPaintManagerHolder g_PaintManager;
CExtCmdManagerHolder g_CmdManager;

// ---------------------------------------------------------------------------
// Paint managers

IMPLEMENT_DYNCREATE(CExtPaintManager, CObject)
IMPLEMENT_DYNCREATE(CExtPaintManagerXP, CExtPaintManager)
IMPLEMENT_DYNCREATE(CExtPaintManagerOffice2003, CExtPaintManagerXP)

COLORREF CExtPaintManager::GetColor(int nSysColorIndex) const { return ::GetSysColor(nSysColorIndex); }

void CExtPaintManager::PaintPushButton(CDC& dc, PAINTPUSHBUTTONDATA& data)
{
    CRect rect = data.rcClient;
    if (!data.bTransparentBackground)
        dc.FillSolidRect(&rect, GetColor(COLOR_BTNFACE));
    const COLORREF light = GetColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetColor(COLOR_BTNSHADOW);
    // Swapping the two edge colours is what makes the button look sunken: the shadow moves to the
    // top and left, the highlight to the bottom and right.
    if (data.bPushed)
        dc.Draw3dRect(&rect, shadow, light);
    else
        dc.Draw3dRect(&rect, light, shadow);
    CRect text = rect;
    if (data.bDropDown) {
        // The arrow part, split off at the right.
        const int split = rect.right - 12;
        dc.FillSolidRect(split, rect.top + 3, 1, rect.Height() - 6, shadow);
        const int ax = split + 6;
        const int ay = (rect.top + rect.bottom) / 2 - 1;
        // Three rows of 5, 3 and 1 pixels form a downward arrow. With rect.right at 100 the split
        // line is at 88 and ax is 94, so the rows start at 92, 93 and 94.
        for (int k = 0; k < 3; ++k)
            dc.FillSolidRect(ax - 2 + k, ay + k, 5 - 2 * k, 1, GetColor(COLOR_BTNTEXT));
        // The caption is centred in what is left of the arrow part, so it cannot run under the
        // arrow.
        text.right = split;
    }
    if (data.bPushed)
        text.OffsetRect(1, 1);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetColor(data.bEnabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), ::GetStockObject(DEFAULT_GUI_FONT));
    ::DrawTextA(dc.GetSafeHdc(), data.sText.GetString(), -1, &text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    ::SelectObject(dc.GetSafeHdc(), old);
    if (data.bDrawFocusRect) {
        CRect focus = rect;
        focus.DeflateRect(3, 3);
        dc.DrawFocusRect(&focus);
    }
}

void CExtPaintManager::PaintDockBarClientArea(CDC& dc, const CRect& rcClient, CWnd*)
{
    dc.FillSolidRect(&rcClient, GetColor(COLOR_BTNFACE));
}

void CExtPaintManagerXP::PaintPushButton(CDC& dc, PAINTPUSHBUTTONDATA& data)
{
    // Flat: a frame only while the pointer is over it or it is pressed.
    CRect rect = data.rcClient;
    if (!data.bTransparentBackground)
        dc.FillSolidRect(&rect, GetColor(COLOR_BTNFACE));
    // bHover comes from the button's own mouse tracking; without a redraw on enter and leave this
    // frame would not follow the pointer.
    if (data.bHover || data.bPushed) {
        const COLORREF frame = GetColor(COLOR_HIGHLIGHT);
        dc.Draw3dRect(&rect, frame, frame);
    }
    CRect caption = rect;
    if (data.bDropDown)
        caption.right -= 12;
    if (data.bPushed)
        caption.OffsetRect(1, 1);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetColor(data.bEnabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), ::GetStockObject(DEFAULT_GUI_FONT));
    ::DrawTextA(dc.GetSafeHdc(), data.sText.GetString(), -1, &caption, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    ::SelectObject(dc.GetSafeHdc(), old);
    if (data.bDropDown) {
        const int ax = rect.right - 6;
        const int ay = (rect.top + rect.bottom) / 2 - 1;
        for (int k = 0; k < 3; ++k)
            dc.FillSolidRect(ax - 2 + k, ay + k, 5 - 2 * k, 1, GetColor(COLOR_BTNTEXT));
    }
    if (data.bDrawFocusRect) {
        CRect focus = rect;
        focus.DeflateRect(3, 3);
        dc.DrawFocusRect(&focus);
    }
}

void CExtPaintManagerOffice2003::PaintDockBarClientArea(CDC& dc, const CRect& rcClient, CWnd*)
{
    // A soft vertical shade of the face colour.
    const COLORREF face = GetColor(COLOR_BTNFACE);
    const int r = GetRValue(face);
    const int g = GetGValue(face);
    const int b = GetBValue(face);
    const int height = std::max<int>(1, rcClient.Height());
    for (int y = 0; y < rcClient.Height(); ++y) {
        // The lift fades from 24 at the top to almost nothing at the bottom. For a height of 48 it
        // is 24 in row 0, 12 in row 24 and 1 in row 47. The sums are capped at 255 because RGB
        // keeps only the low byte of each part: 250 + 24 = 274 would wrap to 18.
        const int lift = 24 - 24 * y / height;
        dc.FillSolidRect(rcClient.left, rcClient.top + y, rcClient.Width(), 1,
                         RGB(std::min(255, r + lift), std::min(255, g + lift), std::min(255, b + lift)));
    }
}

// Creates the plain manager on first use, and again after a null one was installed, so callers get
// a manager without checking. The pointer is good only until the next install, which deletes the
// manager it refers to.
CExtPaintManager* CExtPaintManagerHolder::GetPM()
{
    if (!m_manager)
        m_manager = std::make_unique<CExtPaintManager>();
    return m_manager.get();
}

CExtPaintManager* CExtPaintManagerHolder::operator->() { return GetPM(); }

bool CExtPaintManagerHolder::InstallPaintManager(CExtPaintManager* pManager)
{
    m_manager.reset(pManager);
    return true;
}

// Creates the object from its runtime class and passes it to the other overload, which takes
// ownership. A null class, or one not derived from CExtPaintManager, answers false and leaves the
// current manager in place.
bool CExtPaintManagerHolder::InstallPaintManager(CRuntimeClass* pClass)
{
    CObject* object = pClass ? pClass->CreateObject() : nullptr;
    auto* manager = DYNAMIC_DOWNCAST(CExtPaintManager, object);
    if (!manager) {
        // The downcast failed, so nobody else owns the created object; deleting null is harmless.
        delete object;
        return false;
    }
    return InstallPaintManager(manager);
}

// ---------------------------------------------------------------------------
// CExtButton

IMPLEMENT_DYNCREATE(CExtButton, CButton)

BEGIN_MESSAGE_MAP(CExtButton, CButton)
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {
constexpr UINT_PTR kRepeatTimer = 0x4D52;
}

CExtButton::CExtButton() = default;
CExtButton::~CExtButton() = default;

// The low four bits of a button style are one type number, not separate flags, so the old type
// must be cleared first: 0x07 | 0x0B would give 0x0F instead of BS_OWNERDRAW.
BOOL CExtButton::PreCreateWindow(CREATESTRUCT& cs)
{
    // The paint manager draws it.
    cs.style = (cs.style & ~0x0F) | BS_OWNERDRAW;
    return CButton::PreCreateWindow(cs);
}

bool CExtButton::IsDropDownButton() const { return m_menu.GetSafeHmenu() && m_menu.GetMenuItemCount() > 0; }

UINT CExtButton::TrackDropDownMenu()
{
    if (!m_menu.GetSafeHmenu())
        return 0;
    CRect rect;
    GetWindowRect(&rect);
    // A menu loaded from a resource is a bar whose first entry holds the popup. A menu without a
    // submenu in first place is shown itself.
    HMENU popup = ::GetSubMenu(m_menu.GetSafeHmenu(), 0);
    if (!popup)
        popup = m_menu.GetSafeHmenu();
    const UINT command = static_cast<UINT>(
        ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, rect.left, rect.bottom, 0, m_hWnd, nullptr));
    // With TPM_RETURNCMD the system returns the choice instead of sending it, so it is sent here;
    // 0 means that the menu was closed without a choice.
    if (command)
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_COMMAND, command, 0);
    return command;
}

void CExtButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    CExtPaintManager::PAINTPUSHBUTTONDATA data;
    data.pHelperSrc = this;
    data.rcClient = lpDrawItemStruct->rcItem;
    GetWindowText(data.sText);
    data.bHover = m_bHover;
    data.bPushed = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
    data.bEnabled = !(lpDrawItemStruct->itemState & ODS_DISABLED);
    data.bDrawFocusRect = (lpDrawItemStruct->itemState & ODS_FOCUS) != 0;
    data.bDropDown = IsDropDownButton();
    g_PaintManager->PaintPushButton(*dc, data);
}

void CExtButton::OnMouseMove(UINT nFlags, CPoint point)
{
    // The flag limits the redraw and the tracking request to the first move after entering.
    // TME_LEAVE is a one-time request that ends with WM_MOUSELEAVE, so it has to be made anew at
    // each entry.
    if (!m_bHover) {
        m_bHover = true;
        Invalidate(FALSE);
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&track);
    }
    CButton::OnMouseMove(nFlags, point);
}

void CExtButton::OnMouseLeave()
{
    m_bHover = false;
    Invalidate(FALSE);
    CButton::OnMouseLeave();
}

// A drop-down button does not pass the press to the base class: the menu takes its place, and
// auto-repeat does not start.
void CExtButton::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (IsDropDownButton()) {
        TrackDropDownMenu();
        return;
    }
    CButton::OnLButtonDown(nFlags, point);
    if (m_bAutoRepeat) {
        m_bRepeating = true;
        SetTimer(kRepeatTimer, m_nAutoRepeatDelay, nullptr);
    }
}

// The timer is stopped before the base class handles the release, because that sends the click to
// the parent, whose handler may run for long or pump messages; repeats must not arrive meanwhile.
void CExtButton::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_bRepeating) {
        m_bRepeating = false;
        KillTimer(kRepeatTimer);
    }
    CButton::OnLButtonUp(nFlags, point);
}

// Setting a timer with the same id replaces it, which turns the first delay into the shorter
// interval. With the defaults the repeats come about 500, 600 and 700 ms after the press.
void CExtButton::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kRepeatTimer) {
        CButton::OnTimer(nIDEvent);
        return;
    }
    // Held down: the click repeats at the interval.
    SetTimer(kRepeatTimer, m_nAutoRepeatInterval, nullptr);
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
}

// ---------------------------------------------------------------------------
// CExtCmdManager

bool CExtCmdManager::ProfileSetup(LPCSTR lpszProfileName, HWND hWnd)
{
    if (!lpszProfileName || !*lpszProfileName)
        return false;
    // Indexing the map creates the profile if it is new. An existing one keeps its commands and
    // windows, so repeating the call is harmless.
    Profile& profile = m_profiles[lpszProfileName];
    if (hWnd && std::find(profile.windows.begin(), profile.windows.end(), hWnd) == profile.windows.end())
        profile.windows.push_back(hWnd);
    return true;
}

// Unlike ProfileSetup this does not create a profile: an unknown name answers false. A window
// already listed is not added twice but still answers true.
bool CExtCmdManager::ProfileWndAdd(LPCSTR lpszProfileName, HWND hWnd)
{
    auto it = m_profiles.find(lpszProfileName ? lpszProfileName : "");
    if (it == m_profiles.end() || !hWnd)
        return false;
    if (std::find(it->second.windows.begin(), it->second.windows.end(), hWnd) == it->second.windows.end())
        it->second.windows.push_back(hWnd);
    return true;
}

bool CExtCmdManager::ProfileDestroy(LPCSTR lpszProfileName)
{
    return m_profiles.erase(lpszProfileName ? lpszProfileName : "") > 0;
}

// A window may be listed in several profiles; the map is sorted, so the first name in that order
// wins.
CString CExtCmdManager::ProfileNameFromWnd(HWND hWnd) const
{
    for (const auto& [name, profile] : m_profiles)
        if (std::find(profile.windows.begin(), profile.windows.end(), hWnd) != profile.windows.end())
            return CString(name);
    return CString();
}

// The menu is loaded only to read its ids and is destroyed afterwards, submenus included. A failed
// load returns before the profile is looked up, so it creates none.
bool CExtCmdManager::UpdateFromMenu(LPCSTR lpszProfileName, UINT nResourceID)
{
    HMENU menu = ::LoadMenuA(nullptr, MAKEINTRESOURCEA(nResourceID));
    if (!menu)
        return false;
    Profile& profile = m_profiles[lpszProfileName ? lpszProfileName : ""];
    // Every command of the menu and its submenus.
    std::vector<HMENU> pending{menu};
    // Submenus wait on a stack instead of being recursed into, so the last popup found is read
    // first: for a bar with File and Edit, the commands of Edit enter before those of File.
    while (!pending.empty()) {
        HMENU current = pending.back();
        pending.pop_back();
        for (int i = 0; i < ::GetMenuItemCount(current); ++i) {
            if (HMENU sub = ::GetSubMenu(current, i)) {
                pending.push_back(sub);
                continue;
            }
            const UINT id = ::GetMenuItemID(current, i);
            // Separators have the id 0, and commands already in the profile are skipped, so
            // updating from several resources leaves no doubles.
            if (id && id != static_cast<UINT>(-1) &&
                std::find(profile.commands.begin(), profile.commands.end(), id) == profile.commands.end())
                profile.commands.push_back(id);
        }
    }
    ::DestroyMenu(menu);
    return true;
}

bool CExtCmdManager::UpdateFromToolBar(LPCSTR lpszProfileName, UINT nResourceID, COLORREF)
{
    tidemark::frame::ToolBarResource resource;
    if (!tidemark::frame::LoadToolBarResource(nResourceID, resource))
        return false;
    Profile& profile = m_profiles[lpszProfileName ? lpszProfileName : ""];
    for (UINT id : resource.items)
        if (id && std::find(profile.commands.begin(), profile.commands.end(), id) == profile.commands.end())
            profile.commands.push_back(id);
    return true;
}

// Layout: the version 1, the number of commands, then each id as 32 bits. Loading must read in
// exactly this order. The window list is not stored, since window handles mean nothing in a later
// run.
bool CExtCmdManager::SerializeState(LPCSTR lpszProfileName, CArchive& ar)
{
    Profile& profile = m_profiles[lpszProfileName ? lpszProfileName : ""];
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(1) << static_cast<int32_t>(profile.commands.size());
        for (UINT id : profile.commands)
            ar << static_cast<uint32_t>(id);
        return true;
    }
    int32_t version = 0;
    int32_t count = 0;
    ar >> version >> count;
    // The count comes from the archive, so it is bounded before the loop relies on it; 65536 is
    // still accepted.
    if (version != 1 || count < 0 || count > 0x10000)
        return false;
    std::vector<UINT> commands;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        ar >> id;
        commands.push_back(id);
    }
    // The list is replaced only after all ids were read, so a refused header leaves the old
    // commands in place.
    profile.commands = std::move(commands);
    return true;
}

// An unknown name gets an empty profile, so there is always a list to refer to. The reference
// lasts until that profile is destroyed.
const std::vector<UINT>& CExtCmdManager::ProfileCommands(LPCSTR lpszProfileName)
{
    return m_profiles[lpszProfileName ? lpszProfileName : ""].commands;
}
