/*
 * Runs a dockable tool bar that the user can customise, with one text option and one icon option
 * shared by all bars of this class. InitButtonTable records the buttons already loaded, and that
 * table then feeds the customise dialog, the reset and each change of text option. OnCustomize
 * wraps the system's dialog and ends in SaveState, which writes the registry and a copy in the
 * profile file; OnSave and OnRestore carry both options in front of the control's data. Other
 * handlers place bars on the main bar's row, paint borders and give side-docked bars an overflow
 * menu.
 */
#include "controls/ToolBarEx.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/IniAccess.h"
#include "platform/base/Registry.h"
#include "platform/controls/Menu.h"
#include "platform/frame/FrameWnd.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/ImageList.h"
#include "platform/window/WinApp.h"
#include "controls/CustomizeDialog.h"

IMPLEMENT_DYNCREATE(CToolBarEx, CToolBar)

BEGIN_MESSAGE_MAP(CToolBarEx, CToolBar)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_NCCALCSIZE()
    ON_WM_NCPAINT()
    ON_WM_DESTROY()
    ON_WM_CONTEXTMENU()
    ON_WM_LBUTTONDOWN()
    ON_MESSAGE(TB_CUSTOMIZE, OnCustomize)
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
    ON_NOTIFY_REFLECT(TBN_GETBUTTONINFO, OnGetButtonInfo)
    ON_NOTIFY_REFLECT(TBN_QUERYINSERT, OnQueryInsert)
    ON_NOTIFY_REFLECT(TBN_QUERYDELETE, OnQueryDelete)
    ON_NOTIFY_REFLECT(TBN_INITCUSTOMIZE, OnInitCustomize)
    ON_NOTIFY_REFLECT(TBN_RESET, OnReset)
    ON_NOTIFY_REFLECT(TBN_TOOLBARCHANGE, OnToolBarChange)
    ON_NOTIFY_REFLECT(TBN_SAVE, OnSave)
    ON_NOTIFY_REFLECT(TBN_RESTORE, OnRestore)
    ON_NOTIFY_REFLECT(TBN_DROPDOWN, OnDropDown)
END_MESSAGE_MAP()

namespace {

constexpr const char* kTextSection = "工具条";
constexpr const char* kTextKey = "工具条-DispText";
constexpr const char* kSettingSection = "Toolbar Setting";
constexpr size_t kProfileCopyLimit = 260;

// Both options belong to the program, not to a bar: a change made through one bar is what the
// others read the next time they apply their options.
int g_textOption = TOOLBAR_TEXT_NONE;
int g_iconOption = 0;

// Values come from the profile and the registry as well as from callers, so anything unknown falls
// back to no text.
int ValidTextOption(int option)
{
    return option == TOOLBAR_TEXT_BELOW || option == TOOLBAR_TEXT_RIGHT ? option : TOOLBAR_TEXT_NONE;
}

CString ProfilePath()
{
    CWinApp* app = AfxGetApp();
    return app && app->m_pszProfileName ? CString(app->m_pszProfileName) : CString();
}

// The label of a command: its string after the last "\n".
CString LabelOf(UINT commandId)
{
    // A string "Open a document\nOpen" gives "Open"; without a line feed the whole string is the
    // label.
    CString text;
    if (!commandId || !text.LoadString(commandId))
        return CString();
    const int newline = text.ReverseFind('\n');
    return newline >= 0 ? text.Mid(newline + 1) : text;
}

// The menu text of a command: its string up to the first "\n".
CString MenuTextOf(UINT commandId)
{
    // The same string "Open a document\nOpen" gives "Open a document" here.
    CString text;
    if (!commandId || !text.LoadString(commandId))
        return CString();
    const int newline = text.Find('\n');
    return newline >= 0 ? text.Left(newline) : text;
}

bool IsSeparator(const TBBUTTON& button) { return (button.fsStyle & TBSTYLE_SEP) != 0; }

}  // namespace

CToolBarEx::CToolBarEx()
{
    // The option is shared, so each new bar reads it again from the profile for all of them.
    if (CWinApp* app = AfxGetApp())
        g_textOption = ValidTextOption(app->GetProfileInt(kTextSection, kTextKey, TOOLBAR_TEXT_NONE));
    g_iconOption = 0;
}

CToolBarEx::~CToolBarEx() = default;

int CToolBarEx::GetTextOption() { return g_textOption; }
int CToolBarEx::GetIconOption() { return g_iconOption; }

CString CToolBarEx::StateValueName() const
{
    // State id 128 gives "ToolBars-128", which serves both as the registry value and as the key in
    // the profile file.
    CString name;
    name.Format("ToolBars-%i", m_stateId);
    return name;
}

int CToolBarEx::OnCreate(LPCREATESTRUCT lpCreateStruct) { return CToolBar::OnCreate(lpCreateStruct); }

namespace {

// The main tool bar's row of the last layout: its top, bottom and width.
struct SharedRow {
    // Stays false until the main bar has been laid out once; until then a sharing bar is placed by
    // the base class.
    bool known = false;
    int top = 0;
    int bottom = 0;
    int width = 0;
};
SharedRow g_sharedRow;

}  // namespace

// Takes this bar's room out of the frame's remaining area. The main bar has to be laid out before
// the sharing bars, because they read the row it leaves in g_sharedRow. Bars with other ids,
// floating bars and bars not aligned to the top go to the base class.
LRESULT CToolBarEx::OnSizeParent(WPARAM wParam, LPARAM lParam)
{
    const bool main = m_stateId == static_cast<int>(MAIN_TOOLBAR_STATE_ID);
    const bool sharing = m_stateId >= ROW_SHARING_FIRST_STATE_ID && m_stateId <= ROW_SHARING_LAST_STATE_ID;
    auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    if ((!main && !(sharing && g_sharedRow.known)) || !layout || !(m_dwStyle & CBRS_ALIGN_TOP) || IsFloating())
        return CToolBar::OnSizeParent(wParam, lParam);
    // A hidden bar takes no room, so the layout is left untouched.
    if (!(RecalcDelayShow(layout) & WS_VISIBLE))
        return 0;
    const CRect area(layout->rect);
    CSize size = CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK | (layout->bStretch ? LM_STRETCH : 0));
    size.cy = std::min<int>(size.cy, area.Height());
    CRect place;
    if (main) {
        CToolBarCtrl& control = GetToolBarCtrl();
        CRect first;
        const int count = control.GetButtonCount();
        // The width assumes that all buttons are as wide as the first. With 10 buttons of 24
        // pixels it is 272, so the bar runs from area.left - 6 to area.left + 246, and a sharing
        // bar starts at x 232.
        const int width = count > 0 && control.GetItemRect(0, &first) ? first.Width() * count + 32 : size.cx;
        place.SetRect(area.left - 6, area.top, area.left + width - 26, area.top + size.cy);
        g_sharedRow = {true, place.top, place.bottom, width};
        layout->rect.top = place.bottom;
        layout->sizeTotal.cy += place.Height();
    } else {
        // Bars are placed one per row here, so the sharing bar keeps its own width.
        const int left = g_sharedRow.width - 40;
        place.SetRect(left, g_sharedRow.top, left + size.cx, g_sharedRow.bottom);
        // The main bar has normally taken this row already, so the maximum keeps the row from
        // being counted twice: with the row ending at 28 and the area starting at 28, nothing
        // changes.
        layout->rect.top = std::max<LONG>(layout->rect.top, g_sharedRow.bottom);
    }
    layout->sizeTotal.cx = std::max<LONG>(layout->sizeTotal.cx, place.right);
    AfxRepositionWindow(layout, m_hWnd, &place);
    return 0;
}

void CToolBarEx::OnPaint()
{
    // The base class paints first, since the fills below have to cover the separator lines it
    // draws.
    CToolBar::OnPaint();
    // The room of an embedded control shows no separator line.
    CClientDC dc(this);
    CToolBarCtrl& control = GetToolBarCtrl();
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    for (int i = 0, n = control.GetButtonCount(); i < n; ++i) {
        TBBUTTON button{};
        CRect room;
        // A separator with a command id marks the place of an embedded control; plain separators
        // have id 0 and keep their line.
        if (!control.GetButton(i, &button) || !(button.fsStyle & TBSTYLE_SEP) || button.idCommand == 0 ||
            (button.fsState & TBSTATE_HIDDEN) || !control.GetItemRect(i, &room))
            continue;
        // Covers the two middle pixels of the room: with left 100 and width 120 the fill starts at
        // x 159.
        dc.FillSolidRect(room.left + room.Width() / 2 - 1, room.top, 2, room.Height(), face);
    }
    DrawOverflowMarks(&dc);
}

// The rectangle is not a position but four line widths, one for each side. OnNcCalcSize and
// OnNcPaint both take them from here, so the space set aside and the space painted stay equal. All
// zero means that the bar draws no lines of its own.
CRect CToolBarEx::FlatBorderLines() const
{
    if (!m_hWnd || !(GetToolBarCtrl().GetStyle() & TBSTYLE_FLAT))
        return CRect(0, 0, 0, 0);
    const DWORD style = m_dwStyle;
    const int top = m_dwDockStyle == 0 ? 2 : (style & CBRS_BORDER_TOP) ? 1 : 0;
    return CRect((style & CBRS_BORDER_LEFT) ? 1 : 0, top, (style & CBRS_BORDER_RIGHT) ? 1 : 0,
                 (style & CBRS_BORDER_BOTTOM) ? 1 : 0);
}

void CToolBarEx::OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp)
{
    // The base class sets the client area first; the lines are then cut off from what it leaves.
    CToolBar::OnNcCalcSize(bCalcValidRects, lpncsp);
    const CRect lines = FlatBorderLines();
    RECT& client = lpncsp->rgrc[0];
    client.left += lines.left;
    client.top += lines.top;
    client.right -= lines.right;
    client.bottom -= lines.bottom;
}

void CToolBarEx::OnNcPaint()
{
    const CRect lines = FlatBorderLines();
    if (lines.IsRectNull()) {
        Default();
        return;
    }
    CWindowDC dc(this);
    CRect window;
    GetWindowRect(&window);
    // A window DC has its origin at the window's top left corner, so the screen rectangle is moved
    // to start at 0, 0.
    window.OffsetRect(-window.left, -window.top);
    // The three border colours are all the face colour.
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    dc.FillSolidRect(window.left, window.top, lines.left, window.Height(), face);
    dc.FillSolidRect(window.left, window.top, window.Width(), lines.top, face);
    dc.FillSolidRect(window.right - lines.right, window.top, lines.right, window.Height(), face);
    dc.FillSolidRect(window.left, window.bottom - lines.bottom, window.Width(), lines.bottom, face);
}

namespace {

// The glyph strip the overflow marks come from, made by the first bar that
// draws them and kept for the program.
CImageList* OverflowImages()
{
    static CImageList images;
    // Runs once; if the strip cannot be made, the failure is kept too and no later call tries
    // again.
    static const bool made = images.Create(16129, 9, 0, RGB(255, 0, 255)) != FALSE;
    return made ? &images : nullptr;
}

}  // namespace

void CToolBarEx::DrawOverflowMarks(CDC* dc)
{
    CImageList* images = OverflowImages();
    if (!dc || !images || !HasOverflowArea() || images->GetImageCount() <= OVERFLOW_MARK_LEFT)
        return;
    CRect client;
    GetClientRect(&client);
    // The marks sit at the top of the same bottom strip in which OnLButtonDown opens the overflow
    // menu, so both must use the same height.
    const int top = client.bottom - TOOLBAR_OVERFLOW_HEIGHT;
    images->Draw(dc, OVERFLOW_MARK_LEFT, CPoint(client.left, top), ILD_TRANSPARENT);
    images->Draw(dc, OVERFLOW_MARK_RIGHT, CPoint(client.right - 13, top), ILD_TRANSPARENT);
}

void CToolBarEx::DrawGripper(CDC* pDC, const CRect& rect)
{
    if (!(m_dwStyle & CBRS_GRIPPER) || IsFloating())
        return;
    const COLORREF dot = ::GetSysColor(COLOR_BTNSHADOW);
    const bool horizontal = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    const int length = horizontal ? rect.Height() : rect.Width();
    // Draws two lines of dots, at 3 and 5 pixels across. With a length of 22 the dots fall at 4,
    // 6, 8, 10 and 12 along the grip; a length of 12 or less gives none.
    for (int along = 4; along < length - 8; along += 2)
        for (int across = 3; across <= 6; across += 2) {
            if (horizontal)
                pDC->SetPixel(rect.left + across, rect.top + along, dot);
            else
                pDC->SetPixel(rect.left + along, rect.top + across, dot);
        }
}

void CToolBarEx::OnDestroy()
{
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt(kTextSection, kTextKey, g_textOption);
    CToolBar::OnDestroy();
}

BOOL CToolBarEx::LoadToolBarEx(UINT resourceId)
{
    if (!LoadToolBar(resourceId))
        return FALSE;
    // The resource id becomes the bar's identity: it names the saved state, picks the row rule in
    // OnSizeParent and finds the picture for SetIconOption. A failed load leaves the old id in
    // place.
    m_stateId = static_cast<int>(resourceId);
    return TRUE;
}

// Rebuilds the table from the buttons now on the bar, so it has to run after they are loaded. The
// extra entries follow them and are not put on the bar here; the customise dialog can offer them
// because OnGetButtonInfo reads the same table.
void CToolBarEx::InitButtonTable(const std::vector<ToolButtonInfo>* extra)
{
    CToolBarCtrl& control = GetToolBarCtrl();
    m_buttons.clear();
    const int count = control.GetButtonCount();
    for (int i = 0; i < count; ++i) {
        ToolButtonInfo info;
        control.GetButton(i, &info.button);
        info.text = IsSeparator(info.button) ? CString() : LabelOf(static_cast<UINT>(info.button.idCommand));
        info.visibleByDefault = 1;
        m_buttons.push_back(info);
        // May delete the button and insert it again at the same index, so the count taken before
        // the loop still holds.
        ApplyTextOption(m_buttons.back(), i);
    }
    if (extra)
        m_buttons.insert(m_buttons.end(), extra->begin(), extra->end());
    // Without CCS_ADJUSTABLE the control does not let the user customise it.
    control.SetStyle(control.GetStyle() | CCS_ADJUSTABLE);
    control.SetMaxTextRows(g_textOption == TOOLBAR_TEXT_NONE ? 0 : 1);
}

// Brings one button to the current text option, both in the table entry and, when index is 0 or
// more, on the bar. A negative index changes only the table entry. Separators are left alone.
void CToolBarEx::ApplyTextOption(ToolButtonInfo& info, int index)
{
    if (IsSeparator(info.button))
        return;
    CToolBarCtrl& control = GetToolBarCtrl();
    TBBUTTON now = info.button;
    // The live record is the starting point, so a state changed since the table was built, such as
    // a disabled button, is not lost.
    if (index >= 0)
        control.GetButton(index, &now);
    TBBUTTON wanted = now;
    const std::string label = info.text.GetString();
    auto found = m_labels.find(label);
    switch (g_textOption) {
    case TOOLBAR_TEXT_BELOW:
        if (found == m_labels.end() && !label.empty()) {
            // The control expects a list of strings closed by an extra zero: the one pushed here
            // ends the label and the one from c_str ends the list. The index is kept in m_labels
            // so that a label enters the control's string pool only once.
            std::string strings = label;
            strings.push_back('\0');
            found = m_labels.emplace(label, control.AddStrings(strings.c_str())).first;
        }
        wanted.iString = found == m_labels.end() ? -1 : found->second;
        wanted.fsStyle = static_cast<BYTE>((wanted.fsStyle | BTNS_AUTOSIZE) & ~BTNS_SHOWTEXT);
        break;
    case TOOLBAR_TEXT_RIGHT:
        if (found != m_labels.end()) {
            wanted.iString = found->second;
            wanted.fsStyle = static_cast<BYTE>(wanted.fsStyle | BTNS_AUTOSIZE | BTNS_SHOWTEXT);
        } else {
            wanted.fsStyle = static_cast<BYTE>(wanted.fsStyle | BTNS_AUTOSIZE);
        }
        break;
    default:
        wanted.iString = -1;
        wanted.fsStyle = static_cast<BYTE>((wanted.fsStyle | BTNS_AUTOSIZE) & ~BTNS_SHOWTEXT);
        break;
    }
    info.button = wanted;
    // The entry is already up to date at this point. An unchanged button is not rebuilt, which
    // spares the bar a needless repaint.
    if (index < 0 || std::memcmp(&wanted, &now, sizeof wanted) == 0)
        return;
    // Redrawing is off while the button is missing, so the bar does not flicker; only the button's
    // own rectangle is invalidated afterwards.
    SetRedraw(FALSE);
    control.DeleteButton(index);
    control.InsertButton(index, &wanted);
    SetRedraw(TRUE);
    CRect rect;
    control.GetItemRect(index, &rect);
    InvalidateRect(&rect);
}

void CToolBarEx::ApplyTextOptionToAll(BOOL relayout)
{
    CToolBarCtrl& control = GetToolBarCtrl();
    const int count = control.GetButtonCount();
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        control.GetButton(i, &button);
        // The user may have moved or removed buttons, so a button's index on the bar says nothing
        // about its place in the table and the command id is matched instead.
        auto entry = std::find_if(m_buttons.begin(), m_buttons.end(), [&](const ToolButtonInfo& info) {
            return !IsSeparator(info.button) && info.button.idCommand == button.idCommand;
        });
        if (entry != m_buttons.end())
            ApplyTextOption(*entry, i);
    }
    const bool right = g_textOption == TOOLBAR_TEXT_RIGHT;
    // TBSTYLE_LIST puts the text to the right of the image, and with the mixed-buttons style only
    // buttons marked BTNS_SHOWTEXT show it. Both are cleared again for the other options.
    control.SetStyle(right ? control.GetStyle() | TBSTYLE_LIST : control.GetStyle() & ~TBSTYLE_LIST);
    const DWORD extended = control.GetExtendedStyle();
    control.SetExtendedStyle(right ? extended | TBSTYLE_EX_MIXEDBUTTONS : extended & ~TBSTYLE_EX_MIXEDBUTTONS);
    control.SetMaxTextRows(g_textOption == TOOLBAR_TEXT_NONE ? 0 : 1);
    if (relayout)
        Relayout();
}

void CToolBarEx::SetTextOption(int option, BOOL relayout)
{
    g_textOption = ValidTextOption(option);
    ApplyTextOptionToAll(relayout);
}

// Returns the bar's picture recoloured and stretched to the given image size, or null when the
// resource is missing or has no buttons. The caller owns the bitmap. For 10 buttons of 16 by 15
// and an image of 24 by 24, an area of 160 by 15 is stretched to 240 by 24.
HBITMAP CToolBarEx::MakeOptionBitmap(UINT resourceId, CSize image)
{
    tidemark::frame::ToolBarResource resource;
    if (!tidemark::frame::LoadToolBarResource(resourceId, resource))
        return nullptr;
    // An id of 0 is a separator, which has no image in the picture.
    const int count = static_cast<int>(std::count_if(resource.items.begin(), resource.items.end(),
                                                     [](UINT id) { return id != 0; }));
    CBitmap source;
    if (count == 0 || !source.LoadBitmap(resourceId))
        return nullptr;
    BITMAP info{};
    source.GetBitmap(&info);
    CClientDC screen(nullptr);
    CDC from;
    CDC to;
    from.CreateCompatibleDC(&screen);
    to.CreateCompatibleDC(&screen);
    CBitmap* oldFrom = from.SelectObject(&source);
    // The button greys of the picture become the system's button colours;
    // the strip's mask colour stays the mask.
    const std::pair<COLORREF, int> greys[] = {
        {RGB(0, 0, 0), COLOR_BTNTEXT}, {RGB(128, 128, 128), COLOR_BTNSHADOW}, {RGB(255, 255, 255), COLOR_BTNHIGHLIGHT}};
    for (int y = 0; y < info.bmHeight; ++y)
        for (int x = 0; x < info.bmWidth; ++x) {
            // The colour is read once before the comparisons, so a system colour written for one
            // pair is not taken for the next grey.
            const COLORREF pixel = from.GetPixel(x, y);
            for (const auto& [grey, system] : greys)
                if (pixel == grey)
                    from.SetPixel(x, y, ::GetSysColor(system));
        }
    CBitmap strip;
    strip.CreateCompatibleBitmap(&screen, count * image.cx, image.cy);
    CBitmap* oldTo = to.SelectObject(&strip);
    // This mode drops or repeats whole lines instead of blending them, so no mixed colours arise
    // around the mask colour.
    to.SetStretchBltMode(COLORONCOLOR);
    to.StretchBlt(0, 0, count * image.cx, image.cy, &from, 0, 0, std::min<int>(info.bmWidth, count * resource.width),
                  resource.height, SRCCOPY);
    // Both bitmaps must be out of their DCs before the strip is handed over and the source is
    // destroyed.
    to.SelectObject(oldTo);
    from.SelectObject(oldFrom);
    return static_cast<HBITMAP>(strip.Detach());
}

void CToolBarEx::SetIconOption(int option, BOOL relayout)
{
    g_iconOption = option == 1 ? 1 : 0;
    const CSize image = g_iconOption ? CSize(24, 24) : CSize(16, 15);
    if (HBITMAP strip = m_stateId > 0 ? MakeOptionBitmap(static_cast<UINT>(m_stateId), image) : nullptr) {
        // The button is 7 pixels larger than its image each way: 31 by 31 for large icons, 23 by
        // 22 for small ones.
        SetSizes(CSize(image.cx + 7, image.cy + 7), image);
        SetBitmap(strip);  // the bar owns the strip from now on
        // A new text-row count makes the control measure its buttons again.
        CToolBarCtrl& control = GetToolBarCtrl();
        const int rows = g_textOption == TOOLBAR_TEXT_NONE ? 0 : 1;
        control.SetMaxTextRows(rows + 1);
        control.SetMaxTextRows(rows);
    } else {
        GetToolBarCtrl().SetBitmapSize(image);
    }
    if (relayout)
        Relayout();
}

// Sizes the control first, then lets the frame place its bars again. The idle message makes them
// refresh the state of their buttons at once instead of waiting for the next idle time.
void CToolBarEx::Relayout()
{
    GetToolBarCtrl().AutoSize();
    if (CFrameWnd* frame = GetParentFrame()) {
        frame->RecalcLayout();
        frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
}

void CToolBarEx::EnableToolButton(UINT commandId, BOOL enable)
{
    SendMessage(TB_ENABLEBUTTON, commandId, MAKELPARAM(enable, 0));
}

namespace {

// The options dialog waiting for the customisation's window, and the hook.
thread_local CCustomizeDialog* t_waiting = nullptr;
// A hook procedure gets no context of its own, so the dialog and the hook reach it through these
// variables; they are per thread, as is the hook.
thread_local HHOOK t_hook = nullptr;

LRESULT CALLBACK AttachCustomizeDialog(int code, WPARAM wParam, LPARAM lParam)
{
    // Only the first window created after the hook is set gets attached. From then on m_hWnd is
    // set, so the dialog's own controls pass by.
    if (code == HCBT_CREATEWND && t_waiting && !t_waiting->m_hWnd)
        t_waiting->SubclassWindow(reinterpret_cast<HWND>(wParam));
    return ::CallNextHookEx(t_hook, code, wParam, lParam);
}

}  // namespace

LRESULT CToolBarEx::OnCustomize(WPARAM, LPARAM)
{
    // The object has to live through Default, which returns only when the customise dialog has
    // closed, because notices such as TBN_RESET reach it through m_customizeDialog meanwhile.
    auto dialog = std::make_unique<CCustomizeDialog>(this, g_textOption, g_iconOption);
    m_customizeDialog = dialog.get();
    t_waiting = dialog.get();
    t_hook = ::SetWindowsHookExA(WH_CBT, AttachCustomizeDialog, nullptr, ::GetCurrentThreadId());
    const LRESULT result = Default();
    if (t_hook)
        ::UnhookWindowsHookEx(t_hook);
    t_hook = nullptr;
    t_waiting = nullptr;
    m_customizeDialog = nullptr;
    // If a window is still attached it is released first, so the object does not go away while its
    // window procedure is in use.
    if (dialog->m_hWnd)
        dialog->UnsubclassWindow();
    dialog.reset();
    SaveState();
    return result;
}

void CToolBarEx::SaveState()
{
    // A negative id means that the bar has no name to save under.
    if (m_stateId < 0)
        return;
    const CString value = StateValueName();
    GetToolBarCtrl().SaveState(HKEY_CURRENT_USER, TOOLBAR_REGISTRY_KEY, value.GetString());
    const CString profile = ProfilePath();
    if (profile.IsEmpty())
        return;
    // The control has just written the value, with the options that OnSave puts in front, so it is
    // read back from the registry to give the profile file the same bytes.
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, TOOLBAR_REGISTRY_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    std::vector<BYTE> bytes(kProfileCopyLimit);
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(bytes.size());
    const LONG read = ::RegQueryValueExA(key, value.GetString(), nullptr, &type, bytes.data(), &size);
    ::RegCloseKey(key);
    if (read != ERROR_SUCCESS && read != ERROR_MORE_DATA)
        return;
    const int length = static_cast<int>(std::min<size_t>(size, kProfileCopyLimit));
    WriteIniHex(kSettingSection, value.GetString(), bytes.data(), length, profile.GetString());
    WriteIniInt(kSettingSection, "TextOptions", g_textOption, profile.GetString());
    WriteIniInt(kSettingSection, "IconOptions", g_iconOption, profile.GetString());
}

void CToolBarEx::OnGetButtonInfo(NMHDR* header, LRESULT* result)
{
    auto* info = reinterpret_cast<NMTOOLBARA*>(header);
    // An index past the table answers FALSE, which ends the dialog's list of available buttons.
    if (info->iItem < 0 || static_cast<size_t>(info->iItem) >= m_buttons.size()) {
        *result = FALSE;
        return;
    }
    const ToolButtonInfo& entry = m_buttons[static_cast<size_t>(info->iItem)];
    info->tbButton = entry.button;
    if (info->pszText && info->cchText > 0) {
        std::strncpy(info->pszText, entry.text.GetString(), static_cast<size_t>(info->cchText) - 1);
        info->pszText[info->cchText - 1] = '\0';
    }
    *result = TRUE;
}

void CToolBarEx::OnQueryDelete(NMHDR* header, LRESULT* result)
{
    const auto* info = reinterpret_cast<NMTOOLBARA*>(header);
    // A hidden button that has a command may not be removed; everything else may, including a
    // hidden separator with id 0.
    const bool hidden = (info->tbButton.fsState & TBSTATE_HIDDEN) != 0;
    *result = !(hidden && info->tbButton.idCommand != 0);
}

void CToolBarEx::OnReset(NMHDR*, LRESULT* result)
{
    CToolBarCtrl& control = GetToolBarCtrl();
    while (control.GetButtonCount() > 0)
        control.DeleteButton(0);
    // Buttons come back in table order, and entries not visible by default stay available in the
    // dialog only.
    for (const ToolButtonInfo& entry : m_buttons)
        if (entry.visibleByDefault) {
            TBBUTTON button = entry.button;
            control.InsertButton(control.GetButtonCount(), &button);
        }
    if (m_customizeDialog) {
        m_customizeDialog->SetTextOption(g_textOption);
        m_customizeDialog->SetIconOption(g_iconOption);
    }
    // Both calls skip their own layout, so the single Relayout below does the work once.
    SetTextOption(TOOLBAR_TEXT_NONE, FALSE);
    SetIconOption(0, FALSE);
    Relayout();
    *result = TRUE;
}

void CToolBarEx::OnToolBarChange(NMHDR*, LRESULT* result)
{
    // A button the user has just added comes with the record from the table, so all buttons are
    // matched to the text option again.
    ApplyTextOptionToAll(TRUE);
    *result = 0;
}

void CToolBarEx::OnSave(NMHDR* header, LRESULT* result)
{
    auto* save = reinterpret_cast<NMTBSAVE*>(header);
    *result = 0;
    // Index -1 marks the one call made before the separate buttons are saved; those later calls
    // need nothing from us.
    if (save->iItem != -1)
        return;
    // The bar's 8 bytes go first: a larger block of our own, handed over to
    // the control, which frees it.
    const UINT grown = save->cbData + sizeof(ToolBarStatePrefix);
    auto* data = static_cast<BYTE*>(std::malloc(grown));
    if (!data)
        return;
    const ToolBarStatePrefix prefix{g_iconOption, g_textOption};
    std::memcpy(data, &prefix, sizeof prefix);
    std::free(save->pData);
    save->pData = reinterpret_cast<DWORD*>(data);
    // Writing goes on behind the prefix, so the control's own data starts at byte 8 of the block.
    save->pCurrent = reinterpret_cast<DWORD*>(data + sizeof prefix);
    save->cbData = grown;
}

void CToolBarEx::OnRestore(NMHDR* header, LRESULT* result)
{
    auto* restore = reinterpret_cast<NMTBRESTORE*>(header);
    *result = 0;
    // Only the first call, with index -1, carries the whole block; one too short for the prefix is
    // left to the control as it is.
    if (restore->iItem != -1 || restore->cbData < sizeof(ToolBarStatePrefix))
        return;
    ToolBarStatePrefix prefix;
    std::memcpy(&prefix, restore->pData, sizeof prefix);
    // Only the shared options change here; ApplyTextOptionToAll and SetIconOption are what put
    // them on the buttons.
    g_iconOption = prefix.iconOption == 1 ? 1 : 0;
    g_textOption = ValidTextOption(prefix.textOption);
    restore->pCurrent = reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(restore->pData) + sizeof prefix);
    // The prefix must not count as buttons: 88 bytes with 20 per record give (88 - 8) / 20 = 4.
    if (restore->cbBytesPerRecord > 0)
        restore->cButtons = static_cast<int>((restore->cbData - sizeof prefix) / restore->cbBytesPerRecord);
}

void CToolBarEx::OnDropDown(NMHDR* header, LRESULT* result)
{
    const auto* info = reinterpret_cast<NMTOOLBARA*>(header);
    *result = FALSE;
    // For this notice iItem is the command id, not an index, which is why GetRect is used below.
    const auto found = m_dropDowns.find(static_cast<UINT>(info->iItem));
    if (found == m_dropDowns.end())
        return;
    CRect rect;
    GetToolBarCtrl().GetRect(info->iItem, &rect);
    ClientToScreen(&rect);
    CMenu menu;
    if (!menu.LoadMenu(found->second))
        return;
    if (CMenu* popup = menu.GetSubMenu(0)) {
        // The button's rectangle, already in screen coordinates, is the area to keep clear, so the
        // menu opens beside the button and not over it.
        TPMPARAMS params{sizeof(TPMPARAMS), rect};
        ::TrackPopupMenuEx(popup->GetSafeHmenu(), TPM_LEFTALIGN | TPM_VERTICAL, rect.left, rect.bottom,
                           AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : m_hWnd, &params);
    }
    *result = TRUE;
}

bool CToolBarEx::HasOverflowArea() const
{
    // Only a bar docked on the left or right has one; the main tool bar never.
    return m_stateId != static_cast<int>(MAIN_TOOLBAR_STATE_ID) && m_pDockBar && !IsFloating() &&
           (GetBarStyle() & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) != 0;
}

// Fills the menu with the buttons that do not fit above the overflow area and returns how many
// entries went in. Buttons without menu text, or whose drop-down menu cannot be loaded, are
// skipped and not counted.
int CToolBarEx::BuildOverflowMenu(CMenu* menu)
{
    if (!menu)
        return 0;
    CRect window;
    GetWindowRect(&window);
    ScreenToClient(&window);
    const int areaTop = window.bottom - TOOLBAR_OVERFLOW_HEIGHT;
    CToolBarCtrl& control = GetToolBarCtrl();
    int entries = 0;
    // From the last button back to the first one that lies fully before
    // the area; each goes in at the top, so the menu keeps the bar's order.
    for (int i = control.GetButtonCount() - 1; i >= 0; --i) {
        CRect rect;
        control.GetItemRect(i, &rect);
        // With the area starting at 288, a button ending at 310 goes into the menu, while one
        // ending at 286 is fully visible and stops the walk.
        if (rect.bottom <= areaTop)
            break;
        TBBUTTON button{};
        control.GetButton(i, &button);
        const UINT id = static_cast<UINT>(button.idCommand);
        if (IsSeparator(button)) {
            menu->InsertMenu(0, MF_BYPOSITION | MF_SEPARATOR, 0, static_cast<LPCSTR>(nullptr));
        } else if (auto drop = m_dropDowns.find(id); drop != m_dropDowns.end()) {
            CMenu loaded;
            if (!loaded.LoadMenu(drop->second) || !loaded.GetSubMenu(0))
                continue;
            // The popup is taken out of the loaded menu before that one is destroyed at the end of
            // this block; from then on it belongs to the menu it is inserted into.
            HMENU popup = loaded.GetSubMenu(0)->GetSafeHmenu();
            ::RemoveMenu(loaded.GetSafeHmenu(), 0, MF_BYPOSITION);
            menu->InsertMenu(0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), MenuTextOf(id).GetString());
        } else {
            const CString text = MenuTextOf(id);
            if (text.IsEmpty())
                continue;
            menu->InsertMenu(0, MF_BYPOSITION | MF_STRING, id, text.GetString());
        }
        ++entries;
    }
    return entries;
}

void CToolBarEx::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (HasOverflowArea()) {
        CRect client;
        GetClientRect(&client);
        // A press in this strip is used up here even when the menu turns out empty, so the control
        // never sees it.
        if (point.y >= client.bottom - TOOLBAR_OVERFLOW_HEIGHT) {
            CMenu menu;
            if (menu.CreatePopupMenu() && BuildOverflowMenu(&menu) > 0) {
                CPoint screen = point;
                ClientToScreen(&screen);
                menu.TrackPopupMenu(TPM_LEFTALIGN, screen.x, screen.y, AfxGetMainWnd() ? AfxGetMainWnd() : this);
            }
            return;
        }
    }
    CToolBar::OnLButtonDown(nFlags, point);
}
