/*
 * Wraps the common toolbar control as a dockable control bar: buttons live in the control, while
 * this class adds borders, a gripper, layout and command updates. LoadToolBar reads a text
 * description, then sets sizes, image strip and buttons in that order. Layout requests end in
 * CalcLayout, which has the control measure its buttons and adds the room around them. Button
 * styles travel as one UINT, control style in the low word and state in the high word with the
 * enabled bit inverted, and CToolCmdUI changes buttons through that form. The bar's window is the
 * control's window, so messages sent to the bar reach the buttons.
 */
#include "platform/frame/ToolBar.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/frame/FrameWnd.h"
#include "platform/frame/detail/ToolBarLayout.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/Resources.h"
#include "platform/gdi/WinGdi.h"

namespace tidemark::frame {

// Parses one directive per line; blank lines and lines starting with # are skipped, and an unknown
// word fails the whole load. out is written only on success, so a caller keeps its old value after
// a failure.
bool LoadToolBarResource(UINT nID, ToolBarResource& out)
{
    const std::string path = tidemark::gdi::ResourceFolder() + "/toolbars/" + std::to_string(nID) + ".toolbar";
    std::ifstream in(path);
    if (!in)
        return false;
    ToolBarResource result;
    bool header = false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word[0] == '#')
            continue;
        if (word == "TOOLBAR") {
            int width = 0;
            int height = 0;
            if (!(words >> width >> height) || width <= 0 || height <= 0 || width > 256 || height > 256)
                return false;
            result.width = width;
            result.height = height;
            header = true;
        } else if (word == "BUTTON") {
            // Read as a long so that a value beyond 16 bits is rejected here and not cut down by
            // the cast to UINT.
            long id = 0;
            if (!(words >> id) || id <= 0 || id > 0xFFFF)
                return false;
            result.items.push_back(static_cast<UINT>(id));
        } else if (word == "SEPARATOR") {
            // Stands for a separator; it cannot clash with a button, whose id must be above 0.
            result.items.push_back(0);
        } else {
            return false;
        }
    }
    // The TOOLBAR line may stand anywhere in the file, but without it there is no image size to
    // work with.
    if (!header)
        return false;
    out = std::move(result);
    return true;
}

}  // namespace tidemark::frame

namespace {

// Command-state updates of one tool bar button.
class CToolCmdUI : public CCmdUI {
public:
    // The style is read back with only the disabled bit cleared, so a checked button stays checked
    // when its enabled state changes.
    void Enable(BOOL bOn) override
    {
        m_bEnableChanged = TRUE;
        auto* bar = static_cast<CToolBar*>(m_pOther);
        UINT style = bar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~TBBS_DISABLED;
        if (!bOn)
            style |= TBBS_DISABLED;
        bar->SetButtonStyle(static_cast<int>(m_nIndex), style);
    }
    void SetCheck(int nCheck) override
    {
        auto* bar = static_cast<CToolBar*>(m_pOther);
        // Checked and indeterminate exclude each other, so both are cleared before one is set: 1
        // checks, 2 makes it indeterminate, and any other value leaves both off.
        UINT style = bar->GetButtonStyle(static_cast<int>(m_nIndex)) & ~(TBBS_CHECKED | TBBS_INDETERMINATE);
        if (nCheck == 1)
            style |= TBBS_CHECKED;
        else if (nCheck == 2)
            style |= TBBS_INDETERMINATE;
        // TBBS_CHECKBOX is added even when unchecking, so a command whose handler reports a check
        // state becomes a check button from its first update.
        bar->SetButtonStyle(static_cast<int>(m_nIndex), style | TBBS_CHECKBOX);
    }
    void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
    // Text set by an update handler is dropped, so it does not replace the button's label.
    void SetText(LPCSTR) override {}
};

}  // namespace

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CToolBar::CToolBar()
{
    m_cxLeftBorder = m_cxRightBorder = 1;
    m_cyTopBorder = m_cyBottomBorder = 1;
}

CToolBar::~CToolBar()
{
    // m_ctrl only borrows the bar's window handle, so it must let go before its own destructor
    // runs. The image strip, by contrast, belongs to the bar.
    m_ctrl.m_hWnd = nullptr;
    if (m_hbmImageWell)
        ::DeleteObject(m_hbmImageWell);
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    // The rectangle carries four border widths, not a position.
    return CreateEx(pParentWnd, 0, dwStyle, CRect(m_cxLeftBorder, m_cyTopBorder, m_cxRightBorder, m_cyBottomBorder),
                    nID);
}

// The window class must be registered before the window is made, and the control must be told the
// TBBUTTON size before any button is added. The CCS_ styles stop the control from placing and
// sizing itself, which is left to the control bar layout.
BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect rcBorders, UINT nID)
{
    tidemark::frame::RegisterToolBarClass();
    SetBorders(rcBorders);
    m_dwStyle = dwStyle & CBRS_ALL;
    const DWORD windowStyle = (dwStyle & ~CBRS_ALL) | dwCtrlStyle | CCS_NOPARENTALIGN | CCS_NOMOVEY |
                              CCS_NODIVIDER | CCS_NORESIZE | WS_CHILD;
    if (!CWnd::CreateEx(0, TOOLBARCLASSNAMEA, nullptr, windowStyle, CRect(0, 0, 0, 0), pParentWnd, nID))
        return FALSE;
    // The control tells this bar of its clicks and notifications; what the
    // bar does not handle goes on to its owner.
    DefWindowProc(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    DefWindowProc(TB_SETPARENT, reinterpret_cast<WPARAM>(m_hWnd), 0);
    // Called by hand because the button origin can only be set once the window exists;
    // OnBarStyleChange returns early without one.
    OnBarStyleChange(0, m_dwStyle);
    return TRUE;
}

// The handle is copied on each call, so a reference fetched before the window was created stays
// without one until this is called again.
CToolBarCtrl& CToolBar::GetToolBarCtrl() const
{
    // The bar's window is the control's window.
    m_ctrl.m_hWnd = m_hWnd;
    return m_ctrl;
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage)
{
    m_sizeButton = sizeButton;
    m_sizeImage = sizeImage;
    if (m_hWnd) {
        // The image size goes first because it tells the control how to cut up the strip added
        // below.
        SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(sizeImage.cx, sizeImage.cy));
        SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(sizeButton.cx, sizeButton.cy));
        if (m_hbmImageWell) {
            TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(m_hbmImageWell)};
            SendMessage(TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&add));
        }
        Invalidate();
    }
}

void CToolBar::SetHeight(int cyHeight)
{
    // Takes the height of the whole bar: 30 with borders of 1 and 1 gives buttons 28 high. The
    // result never drops below 1.
    m_sizeButton.cy = std::max(1, cyHeight - m_cyTopBorder - m_cyBottomBorder);
    SetSizes(m_sizeButton, m_sizeImage);
}

BOOL CToolBar::LoadBitmap(UINT nIDResource)
{
    HBITMAP bitmap = ::LoadBitmapA(nullptr, MAKEINTRESOURCEA(nIDResource));
    if (!bitmap)
        return FALSE;
    // From here on the bar owns the bitmap. If loading failed above, the current strip is
    // untouched.
    return SetBitmap(bitmap);
}

// Takes ownership of the handle and deletes the strip held before, unless it is the same one.
// Before the window exists the handle is only stored, which counts as success. Null drops the
// strip and returns FALSE.
BOOL CToolBar::SetBitmap(HBITMAP hbmImageWell)
{
    if (m_hbmImageWell && m_hbmImageWell != hbmImageWell)
        ::DeleteObject(m_hbmImageWell);
    m_hbmImageWell = hbmImageWell;
    if (!m_hWnd || !hbmImageWell)
        return hbmImageWell != nullptr;
    // The strip replaces the images the control had.
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(m_sizeImage.cx, m_sizeImage.cy));
    TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(hbmImageWell)};
    return SendMessage(TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&add)) >= 0;
}

// Replaces all buttons. Separators use up no image, so the ids 100, ID_SEPARATOR, 101 get images 0
// and 1 with a gap between. With a null array, nIDCount enabled buttons are made with images 0, 1,
// 2 and so on and command 0, to be filled in through SetButtonInfo.
BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount)
{
    // Deleting index 0 moves the rest down, so the loop ends when none are left.
    while (SendMessage(TB_BUTTONCOUNT) > 0)
        SendMessage(TB_DELETEBUTTON, 0);
    int image = 0;
    for (int i = 0; i < nIDCount; ++i) {
        TBBUTTON button{};
        button.iString = -1;
        if (!lpIDArray || lpIDArray[i] == ID_SEPARATOR) {
            button.fsStyle = TBSTYLE_SEP;
            // For a separator the control reads iBitmap as its width, here 6 pixels.
            button.iBitmap = lpIDArray ? 6 : image++;
            if (!lpIDArray) {
                button.fsStyle = TBSTYLE_BUTTON;
                button.fsState = TBSTATE_ENABLED;
            }
        } else {
            button.idCommand = static_cast<int>(lpIDArray[i]);
            button.iBitmap = image++;
            button.fsState = TBSTATE_ENABLED;
            button.fsStyle = TBSTYLE_BUTTON;
        }
        SendMessage(TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&button));
    }
    Invalidate();
    return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT nIDResource)
{
    tidemark::frame::ToolBarResource resource;
    if (!tidemark::frame::LoadToolBarResource(nIDResource, resource))
        return FALSE;
    // Buttons are 7 pixels larger than their image each way, so a 16 x 15 image gives a 23 x 22
    // button. The sizes precede the bitmap because the strip is cut by them.
    SetSizes(CSize(resource.width + 7, resource.height + 7), CSize(resource.width, resource.height));
    // A bar without its picture keeps its buttons (they show no images).
    LoadBitmap(nIDResource);
    return SetButtons(resource.items.data(), static_cast<int>(resource.items.size()));
}

// Accepts an id packed into the pointer or a string of decimal digits such as "128". Text that
// does not begin with a number parses as 0.
BOOL CToolBar::LoadToolBar(LPCSTR lpszResourceName)
{
    if (IS_INTRESOURCE(lpszResourceName))
        return LoadToolBar(static_cast<UINT>(reinterpret_cast<uintptr_t>(lpszResourceName)));
    return lpszResourceName ? LoadToolBar(static_cast<UINT>(std::strtoul(lpszResourceName, nullptr, 10))) : FALSE;
}

int CToolBar::GetCount() const { return m_hWnd ? static_cast<int>(SendMessage(TB_BUTTONCOUNT)) : 0; }

int CToolBar::CommandToIndex(UINT nIDFind) const
{
    return m_hWnd ? static_cast<int>(SendMessage(TB_COMMANDTOINDEX, nIDFind)) : -1;
}

// A separator reports ID_SEPARATOR whatever command it stores. A missing window or bad index gives
// 0.
UINT CToolBar::GetItemID(int nIndex) const
{
    TBBUTTON button{};
    if (!m_hWnd || !SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&button)))
        return 0;
    return (button.fsStyle & TBSTYLE_SEP) ? ID_SEPARATOR : static_cast<UINT>(button.idCommand);
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    if (lpRect)
        *lpRect = RECT{};
    if (m_hWnd && lpRect)
        SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect));
}

// Failure returns 0, which reads the same as a plain enabled button. A disabled one has the
// TBSTATE_ENABLED bit (4) set in the high word, so a plain disabled button reads 0x00040000.
UINT CToolBar::GetButtonStyle(int nIndex) const
{
    TBBUTTON button{};
    if (!m_hWnd || !SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&button)))
        return 0;
    // The class library's styles say "disabled" where the control says "enabled".
    return MAKELONG(button.fsStyle, button.fsState ^ TBSTATE_ENABLED);
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle)
{
    TBBUTTONINFOA info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_STYLE | TBIF_STATE | TBIF_BYINDEX;
    info.fsStyle = static_cast<BYTE>(LOWORD(nStyle));
    // The same XOR as in GetButtonStyle undoes the inversion, so a style read there can be written
    // back unchanged.
    info.fsState = static_cast<BYTE>(HIWORD(nStyle) ^ TBSTATE_ENABLED);
    // Command updates set every button's style again and again; skipping equal values avoids
    // needless redrawing.
    if (GetButtonStyle(nIndex) != nStyle)
        SendMessage(TB_SETBUTTONINFO, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&info));
}

void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const
{
    // Zeroed so that an index the control rejects gives id 0 and image 0. The style then reads as
    // disabled, unlike the 0 that GetButtonStyle returns.
    TBBUTTON button{};
    SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&button));
    nID = static_cast<UINT>(button.idCommand);
    nStyle = MAKELONG(button.fsStyle, button.fsState ^ TBSTATE_ENABLED);
    iImage = button.iBitmap;
}

void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage)
{
    TBBUTTONINFOA info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_COMMAND | TBIF_STYLE | TBIF_STATE | TBIF_IMAGE | TBIF_BYINDEX;
    info.idCommand = static_cast<int>(nID);
    info.fsStyle = static_cast<BYTE>(LOWORD(nStyle));
    info.fsState = static_cast<BYTE>(HIWORD(nStyle) ^ TBSTATE_ENABLED);
    info.iImage = iImage;
    if (info.fsStyle & TBSTYLE_SEP) {
        // A separator's image field is its width.
        info.dwMask |= TBIF_SIZE;
        info.cx = static_cast<WORD>(iImage);
    }
    SendMessage(TB_SETBUTTONINFO, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&info));
}

BOOL CToolBar::SetButtonText(int nIndex, LPCSTR lpszText)
{
    TBBUTTONINFOA info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_TEXT | TBIF_BYINDEX;
    // The cast is needed because the structure also serves for reading text back; setting does not
    // write through the pointer.
    info.pszText = const_cast<LPSTR>(lpszText ? lpszText : "");
    return static_cast<BOOL>(SendMessage(TB_SETBUTTONINFO, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&info)));
}

CString CToolBar::GetButtonText(int nIndex) const
{
    CString text;
    GetButtonText(nIndex, text);
    return text;
}

void CToolBar::GetButtonText(int nIndex, CString& rString) const
{
    // Holds up to 511 characters and the terminator. It starts zeroed, so a button without text,
    // or a failed query, gives an empty string.
    char buffer[512] = {};
    TBBUTTONINFOA info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_TEXT | TBIF_BYINDEX;
    info.pszText = buffer;
    info.cchText = sizeof buffer;
    SendMessage(TB_GETBUTTONINFO, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&info));
    rString = buffer;
}

// ---------------------------------------------------------------------------
// Layout

CSize CToolBar::CalcLayout(DWORD dwMode, int nLength)
{
    // The work has three steps: find the insets and move the buttons inside them, choose the width
    // at which rows wrap, then let the control measure. A wrap of -1 means no wrap width.
    // LM_MRUWIDTH takes precedence over nLength and always measures in rows.
    const bool horz = (dwMode & LM_HORZ) != 0;
    CRect inside(0, 0, 0, 0);
    // Starting from an empty rectangle leaves the insets themselves: borders of 1 with no gripper
    // give (1, 1, -1, -1). That is why right and bottom are subtracted when the size is built: 200
    // x 22 of buttons makes a bar of 202 x 24.
    CalcInsideRect(inside, horz);
    SendMessage(TM_TB_SETORIGIN, 0, MAKELPARAM(inside.left, inside.top));
    int wrap = -1;
    bool vertical = !horz && !(dwMode & LM_MRUWIDTH);
    if (dwMode & LM_MRUWIDTH) {
        // 32767 marks a remembered width that sets no limit.
        wrap = m_nMRUWidth < 32767 ? static_cast<int>(m_nMRUWidth) : -1;
        vertical = false;
    } else if (nLength > 0 && horz && !(dwMode & LM_STRETCH)) {
        wrap = nLength + inside.left + inside.right;
    }
    // Stored after the wrap width is chosen, so a call with both LM_MRUWIDTH and LM_COMMIT still
    // wraps at the earlier width.
    if (dwMode & LM_COMMIT && nLength > 0)
        m_nMRUWidth = static_cast<UINT>(nLength);
    // The reply packs the width in the low word and the height in the high word. The cast through
    // INT_PTR keeps -1 negative when WPARAM is 64 bits wide.
    const DWORD packed = static_cast<DWORD>(SendMessage(TM_TB_CALCSIZE, static_cast<WPARAM>(static_cast<INT_PTR>(wrap)),
                                                        vertical ? 1 : 0));
    // The buttons' room plus the borders and gripper around it.
    CSize size(LOWORD(packed) + inside.left - inside.right, HIWORD(packed) + inside.top - inside.bottom);
    // A stretched bar asks for practically unlimited length along its direction; the measured size
    // still counts across it.
    if (dwMode & LM_STRETCH) {
        if (horz)
            size.cx = 32767;
        else
            size.cy = 32767;
    }
    return size;
}

CSize CToolBar::CalcSize(int) { return CalcLayout(LM_HORZ | LM_HORZDOCK); }

void CToolBar::WrapToolBar(int nWidth) { SendMessage(TM_TB_CALCSIZE, static_cast<WPARAM>(nWidth), 0); }

CSize CToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    DWORD mode = bStretch ? LM_STRETCH : 0;
    mode |= bHorz ? (LM_HORZ | LM_HORZDOCK) : LM_VERTDOCK;
    return CalcLayout(mode);
}

// A plain question about the docked size, with no length, remembered width or commit, gets the
// fixed layout. Everything else, such as resizing a floating bar, goes to CalcLayout with its
// flags intact.
CSize CToolBar::CalcDynamicLayout(int nLength, DWORD dwMode)
{
    if (nLength == -1 && !(dwMode & LM_MRUWIDTH) && !(dwMode & LM_COMMIT) &&
        ((dwMode & LM_HORZDOCK) || (dwMode & LM_VERTDOCK)))
        return CalcFixedLayout((dwMode & LM_STRETCH) != 0, (dwMode & LM_HORZDOCK) != 0);
    return CalcLayout(dwMode, nLength);
}

void CToolBar::OnBarStyleChange(DWORD, DWORD dwNewStyle)
{
    if (!m_hWnd)
        return;
    CRect inside(0, 0, 0, 0);
    // A floating bar is treated as horizontal whatever its orientation bits say. The insets depend
    // on direction, so a style change has to move the button origin too.
    CalcInsideRect(inside, (dwNewStyle & CBRS_ORIENT_HORZ) != 0 || (dwNewStyle & CBRS_FLOATING));
    SendMessage(TM_TB_SETORIGIN, 0, MAKELPARAM(inside.left, inside.top));
    Invalidate();
}

// Each button's command id is read from the control, so changes made by SetButtonInfo count at the
// next update. Separators have no command and are skipped.
void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    CToolCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(GetCount());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        TBBUTTON button{};
        SendMessage(TB_GETBUTTON, state.m_nIndex, reinterpret_cast<LPARAM>(&button));
        if (button.fsStyle & TBSTYLE_SEP)
            continue;
        state.m_nID = static_cast<UINT>(button.idCommand);
        // Drop-down buttons keep their arrow even without a handler.
        state.DoUpdate(pTarget, bDisableIfNoHndler && !(button.fsStyle & TBSTYLE_DROPDOWN));
    }
}

LRESULT CToolBar::OnSizeParent(WPARAM wParam, LPARAM lParam) { return CControlBar::OnSizeParent(wParam, lParam); }

void CToolBar::OnPaint()
{
    // The control paints its buttons; the bar adds its borders and gripper.
    Default();
    // Default has already run the paint cycle and validated the window, so the extra drawing uses
    // a client DC. Drawn before it, the borders and gripper could be painted over.
    CClientDC dc(this);
    CRect rect;
    GetClientRect(&rect);
    DrawBorders(&dc, rect);
    DrawGripper(&dc, rect);
}

BOOL CToolBar::OnEraseBkgnd(CDC* pDC) { return CControlBar::OnEraseBkgnd(pDC); }

// TB_HITTEST gives an index of 0 or more only over a real button. Separators and empty space give
// a negative value and go to the control bar, which can treat the click as one on the bar itself.
void CToolBar::OnLButtonDown(UINT nFlags, CPoint point)
{
    POINT pt = point;
    if (SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&pt)) >= 0) {
        Default();  // a button: the control presses it
        return;
    }
    CControlBar::OnLButtonDown(nFlags, point);
}

// Splits clicks as OnLButtonDown does, so the second press of a fast double click on a button
// still reaches the control.
void CToolBar::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    POINT pt = point;
    if (SendMessage(TB_HITTEST, 0, reinterpret_cast<LPARAM>(&pt)) >= 0) {
        Default();
        return;
    }
    CControlBar::OnLButtonDblClk(nFlags, point);
}
