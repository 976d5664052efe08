/*
 * Gives dialogs an opening animation, skinned children, a help button painted into the caption and
 * a modal loop of their own. ShowDialog runs DoModal when there is no window yet; otherwise it
 * shows, hides or ends the existing one, and starts the loop by posting the registered message to
 * the dialog itself. The same message with another wParam fetches the help key under which a
 * caption click looks up its text. m_nFlags and m_showState carry the run's state between these
 * paths, and a dialog held by its owner deletes itself in PostNcDestroy.
 */
#include "controls/PymBaseDialog.h"

#include <memory>

#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "platform/base/DataRoot.h"
#include "platform/base/Exception.h"
#include "platform/base/SystemInfo.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/ImageList.h"
#include "platform/controls/WinMenu.h"
#include "platform/gdi/WinUserDraw.h"
#include "platform/window/NestedLoops.h"
#include "platform/window/WinApp.h"
#include "platform/window/WinThread.h"
#include "controls/QKDataTip.h"
#include "controls/PymShadeButton.h"

namespace {

constexpr UINT kProgramIcon = 10111;
constexpr UINT kHelpButtonBitmap = 28637;
constexpr int kHelpButtonWidth = 16;
// Pixels of this colour become transparent in the image list.
constexpr COLORREF kHelpButtonMask = RGB(0, 128, 128);
constexpr DWORD kHelpTipFlags = 0x1000000;

// ON_REGISTERED_MESSAGE takes a variable, not a call, so the number is kept in one that lasts as
// long as the program.
UINT g_openDataTip = tidemark::ui::OpenDataTipMessage();

// The caption help button's picture, made on the first caption paint of any
// dialog and kept for the process.
CImageList* HelpButtonImages()
{
    static std::unique_ptr<CImageList> images;
    if (!images) {
        images = std::make_unique<CImageList>();
        images->Create(kHelpButtonBitmap, kHelpButtonWidth, 0, kHelpButtonMask);
    }
    return images.get();
}

void AnimateOrShow(CWnd& wnd, int fallbackShow)
{
    if (wnd.AnimateWindow(100, AW_ACTIVATE | AW_CENTER))
        wnd.Invalidate(TRUE);
    else
        wnd.ShowWindow(fallbackShow);
}

}  // namespace

namespace tidemark::ui {

// Registering the same text gives the same number in each module and process of the session, so
// they can share the message without a common constant.
UINT OpenDataTipMessage()
{
    static const UINT message = ::RegisterWindowMessageA("Open DataTip");
    return message;
}

// Null asks for the running program's own path. The short form is used where it can be had, the
// long one otherwise, and only the last part is kept: C:\PROGRA~1\CLIENT~1.EXE gives CLIENT~1.EXE.
// Help keys start with this name, so renaming the program changes them.
const CString& ModuleShortName()
{
    static const CString name = [] {
        char path[MAX_PATH] = {};
        ::GetModuleFileNameA(nullptr, path, sizeof path);
        char shortPath[MAX_PATH] = {};
        if (!::GetShortPathNameA(path, shortPath, sizeof shortPath))
            std::copy(std::begin(path), std::end(path), shortPath);
        std::string full = shortPath;
        const size_t cut = full.find_last_of("\\/");
        return CString(cut == std::string::npos ? full : full.substr(cut + 1));
    }();
    return name;
}

// Both side limits count back from the window's right edge. Left and top edges are inside, right
// and bottom ones outside; point and rectangle must share one coordinate system, which for the
// caller is the screen's.
bool InHelpBand(const RECT& windowRect, POINT point)
{
    return point.x >= windowRect.right - CPymBaseDialog::kHelpBandFar &&
           point.x < windowRect.right - CPymBaseDialog::kHelpBandNear && point.y >= windowRect.top &&
           point.y < windowRect.bottom;
}

CString ReadHelpText(const CString& bracketedKey)
{
    const CString path = GetFolderPath(FOLDER_SETTING) + "HelpID.cfg";
    return GetContextHelpText(path, bracketedKey);
}

void ShowCaptionHelp(POINT point, const CString& text)
{
    ShowDataTip(point.x, point.y, CString(), text, kHelpTipFlags, AfxGetMainWnd(), FALSE);
}

}  // namespace tidemark::ui

IMPLEMENT_DYNAMIC(CPymBaseDialog, CDialog)

BEGIN_MESSAGE_MAP(CPymBaseDialog, CDialog)
    ON_WM_CTLCOLOR()
    ON_WM_NCPAINT()
    ON_WM_DESTROY()
    ON_WM_NCLBUTTONDOWN()
    ON_WM_NCHITTEST()
    ON_WM_HELPINFO()
    ON_COMMAND(IDHELP, OnHelpButton)
    ON_REGISTERED_MESSAGE(g_openDataTip, OnOpenDataTip)
    ON_WM_NCACTIVATE()
    ON_WM_PAINT()
END_MESSAGE_MAP()

CPymBaseDialog::CPymBaseDialog() = default;

// The template number doubles as the help number that GetHelpKey puts into its key.
CPymBaseDialog::CPymBaseDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent), m_helpId(templateId)
{
    m_nFlags = 0;
}

CPymBaseDialog::~CPymBaseDialog()
{
    // OnDestroy unskins a window that goes first; this covers an object that dies while its window
    // still stands.
    if (m_hWnd)
        m_skinMap.UnskinAll(m_hWnd);
    m_skinMap.RemoveAll();
}

BOOL CPymBaseDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd)
{
    return CDialog::Create(lpszTemplateName, pParentWnd);
}

BOOL CPymBaseDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    // A help number already set is kept; the template's serves only where there is none.
    if (!m_helpId)
        m_helpId = nIDTemplate;
    return CDialog::Create(nIDTemplate, pParentWnd);
}

BOOL CPymBaseDialog::CreateIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd)
{
    return CDialog::CreateIndirect(hDialogTemplate, pParentWnd);
}

BOOL CPymBaseDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, void* lpDialogInit)
{
    return CDialog::CreateIndirect(lpDialogTemplate, pParentWnd, lpDialogInit);
}

INT_PTR CPymBaseDialog::DoModal()
{
    // CDialog's run (owner disabled, exceptions as -1, window hidden before
    // the owner comes back) calls the own loop through RunModalLoop.
    return CDialog::DoModal();
}

BOOL CPymBaseDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (AfxGetApp()) {
        if (HICON icon = ::LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kProgramIcon))) {
            SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
            SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        }
    }
    // Comes after the base call, whose data exchange attaches member controls to their windows, so
    // skinning meets them already attached.
    m_skinMap.SkinChildren(m_hWnd);
    return TRUE;
}

BOOL CPymBaseDialog::CreateModeless() { return FALSE; }
BOOL CPymBaseDialog::OnHelpInfo(HELPINFO*) { return TRUE; }
void CPymBaseDialog::OnHelpButton() {}
UINT CPymBaseDialog::OnNcHitTest(CPoint) { return static_cast<UINT>(Default()); }
void CPymBaseDialog::OnBeforeSelfDelete() {}
void CPymBaseDialog::OnBeforeCancel() {}

// Ends the run without setting a result: with the flags cleared, the loop returns at its next
// ContinueModal check.
void CPymBaseDialog::AbortModalLoop()
{
    m_nFlags = 0;
    if (m_hWnd)
        SendMessage(WM_NULL);
}

// Only a window that is neither minimised nor maximised is animated; the other cases go straight
// to ShowWindow. If the animation fails, the plain show at the end still brings the dialog up.
BOOL CPymBaseDialog::AnimatedShowWindow(int nCmdShow)
{
    if (m_showState == kNoAnimation || nCmdShow == SW_HIDE || nCmdShow == SW_MINIMIZE)
        return ShowWindow(nCmdShow);
    if (!::IsWindow(m_hWnd))
        return FALSE;
    // A minimised dialog is restored, whichever of the remaining show codes was asked for.
    if (IsIconic())
        return ShowWindow(SW_RESTORE);
    if (IsZoomed())
        return ShowWindow(nCmdShow);
    // A pop-up shown while the user works elsewhere keeps the keyboard where it is.
    const bool activate = nCmdShow != SW_SHOWNOACTIVATE && nCmdShow != SW_SHOWNA && !(GetExStyle() & WS_EX_NOACTIVATE);
    if (AnimateWindow(100, (activate ? AW_ACTIVATE : 0u) | AW_CENTER)) {
        Invalidate(TRUE);
        return TRUE;
    }
    return ShowWindow(nCmdShow);
}

// Tests the same cases as AnimatedShowWindow, but with the show code fixed to SW_SHOWNORMAL and
// with activation.
void CPymBaseDialog::FirstShow()
{
    if (m_showState == kNoAnimation)
        ShowWindow(SW_SHOWNORMAL);
    else if (!::IsWindow(m_hWnd))
        return;
    else if (IsIconic())
        ShowWindow(SW_RESTORE);
    else if (IsZoomed())
        ShowWindow(SW_SHOWNORMAL);
    else
        AnimateOrShow(*this, SW_SHOWNORMAL);
    UpdateWindow();
}

// Alternates between an idle phase, while the queue is empty, and pumping until the queue drains
// again. Returns m_nModalResult when the run ends, or -1 when WM_QUIT arrives.
int CPymBaseDialog::RunOwnModalLoop(DWORD dwFlags)
{
    bool idle = true;
    LONG idleCount = 0;
    // A dialog that is already visible is not shown a second time, whatever the flags say.
    bool showOnIdle = (dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
    const HWND parent = ::GetParent(m_hWnd);
    // Copied because m_hWnd is cleared when the window is destroyed, while the loop must still ask
    // whether that window exists.
    const HWND self = m_hWnd;
    m_nFlags |= (WF_MODALLOOP | WF_CONTINUEMODAL);
    // Ended as Esc would when the program ends while the dialog stands.
    const tidemark::window::NestedLoopScope nested(
        [self] {
            ::PostMessageA(self, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(self, IDCANCEL)));
        },
        [this] { EndModalLoop(IDCANCEL); });
    auto show = [&] {
        FirstShow();
        showOnIdle = false;
    };
    auto finish = [&] {
        m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
        return m_nModalResult;
    };
    const tidemark::window::ShowOnIdleDeadline showBy;
    MSG peeked{};
    for (;;) {
        // PM_NOREMOVE only looks, leaving the message for AfxPumpMessage. Once idle is false the
        // loop goes on to the pump, which waits for the next message.
        while (idle && !::PeekMessageA(&peeked, nullptr, 0, 0, PM_NOREMOVE)) {
            if (showOnIdle)
                show();
            // The parent hears of each idle spell once, since idleCount leaves 0 with the first
            // WM_KICKIDLE.
            if (!(dwFlags & MLF_NOIDLEMSG) && parent && idleCount == 0)
                ::SendMessageA(parent, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(self));
            // WM_KICKIDLE is repeated with counts 0, 1, 2 and so on while its handler answers
            // nonzero; a zero ends the idle work.
            if ((dwFlags & MLF_NOKICKIDLE) || !SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, idleCount++))
                idle = false;
        }
        do {
            // Whatever a message throws ends the run as if the dialog had ended.
            try {
                // A false return means WM_QUIT. It is posted again with its exit code so that the
                // outer loop ends as well.
                if (!AfxPumpMessage()) {
                    ::PostQuitMessage(static_cast<int>(AfxGetCurrentMessage()->wParam));
                    return -1;
                }
            } catch (...) {
                return finish();
            }
            MSG& last = *AfxGetCurrentMessage();
            // A steady flow of messages would put off the idle phase, so these two messages or a
            // passed deadline also bring the dialog up.
            if (showOnIdle && (last.message == WM_SYSTIMER || last.message == WM_SYSKEYDOWN || showBy.Passed()))
                show();
            // Checked after each message, since its handler may have destroyed the window or ended
            // the run.
            if (!::IsWindow(self) || !ContinueModal())
                return finish();
            // Messages such as WM_PAINT fail this test, so a repaint caused by idle work does not
            // start another idle round.
            if (AfxIsIdleMessage(&last)) {
                idle = true;
                idleCount = 0;
            }
        } while (::PeekMessageA(&peeked, nullptr, 0, 0, PM_NOREMOVE));
    }
}

// Without a window the kind is ignored and DoModal's result is returned; with one the answer is 0.
// There 18 closes as Cancel, 273 ends with IDOK, 1 to 5 show the dialog, SW_HIDE and SW_MINIMIZE
// put it away, and other values do nothing.
int CPymBaseDialog::ShowDialog(int kind)
{
    if (!m_hWnd) {
        m_nFlags = WF_CONTINUEMODAL;
        return static_cast<int>(DoModal());
    }
    switch (kind) {
    case 18:
        m_showState = kCloseRequested;
        // EndModalLoop serves a run in progress; otherwise the base class closes the dialog.
        // Neither way passes through this class's OnCancel, so OnBeforeCancel is not called.
        if (m_nFlags & WF_CONTINUEMODAL)
            EndModalLoop(IDCANCEL);
        else
            CDialog::OnCancel();
        return 0;
    case 273:
        m_showState = kCloseRequested;
        EndModalLoop(IDOK);
        return 0;
    case SW_HIDE:
    case SW_MINIMIZE:
        // Hiding also ends a run: a loop still going returns at its next check.
        m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
        AnimatedShowWindow(kind);
        return 0;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        try {
            m_nFlags = WF_CONTINUEMODAL;
            m_nModalResult = -1;
            AnimatedShowWindow(kind);
            m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
            SetFocus();
            // Posted rather than called, so ShowDialog returns before the loop starts. The message
            // number as wParam selects the loop in OnOpenDataTip, and 5 arrives there as its
            // dwFlags.
            PostMessage(g_openDataTip, g_openDataTip, 5);
        } catch (...) {
        }
        // A handler run during the showing may have asked to close; m_showState remembers that and
        // the window goes now.
        if (m_showState == kCloseRequested && ::IsWindow(m_hWnd))
            DestroyWindow();
        return 0;
    default:
        return 0;
    }
}

// Serves two purposes, told apart by wParam: the message number itself runs the loop, another
// value asks for the help key. In the second case lParam must be null or point to a CString that
// lives until the call returns, so that request has to be sent, not posted.
LRESULT CPymBaseDialog::OnOpenDataTip(WPARAM wParam, LPARAM lParam)
{
    if (wParam == g_openDataTip) {
        RunOwnModalLoop(static_cast<DWORD>(lParam));
        return 0;
    }
    if (!lParam)
        return 0;
    *reinterpret_cast<CString*>(lParam) = GetHelpKey();
    return lParam;
}

// A program CLIENT.EXE and help number 120 give CLIENT.EXE-120.
CString CPymBaseDialog::GetHelpKey() const
{
    CString key;
    key.Format("%s-%i", tidemark::ui::ModuleShortName().GetString(), static_cast<int>(m_helpId));
    return key;
}

void CPymBaseDialog::DrawCaptionHelpButton()
{
    const DWORD style = GetStyle();
    const DWORD wanted = WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    // Windows shows no help button of its own beside minimise and maximise boxes, so one is
    // painted here. All three styles are required because the position counts back past three
    // buttons.
    if ((style & wanted) != wanted || !(GetExStyle() & WS_EX_CONTEXTHELP))
        return;
    CImageList* images = HelpButtonImages();
    if (!images || !images->GetSafeHandle())
        return;  // no picture: the caption stays plain
    CRect window;
    GetWindowRect(&window);
    // Coordinates are relative to the window's corner, as CWindowDC expects. With a width of 400
    // and SM_CXSIZE 36, right is 400 - 108 - 2 = 290 and left is 253.
    const int right = window.Width() - 3 * ::GetSystemMetrics(SM_CXSIZE) - 2;
    const int left = right - ::GetSystemMetrics(SM_CXSIZE) - 1;
    const int bottom = ::GetSystemMetrics(SM_CYFRAME) + ::GetSystemMetrics(SM_CYCAPTION);
    const int top = bottom - ::GetSystemMetrics(SM_CYSIZE);
    CWindowDC dc(this);
    images->Draw(&dc, 0, CPoint(left, top), ILD_TRANSPARENT);
}

void CPymBaseDialog::OnNcPaint()
{
    HelpButtonImages();
    // The default painting covers the caption, so the button must be drawn after it.
    Default();
    DrawCaptionHelpButton();
}

BOOL CPymBaseDialog::OnNcActivate(BOOL)
{
    HelpButtonImages();
    Default();
    DrawCaptionHelpButton();
    // TRUE lets the change of activation go ahead; FALSE could hold a deactivation back.
    return TRUE;
}

void CPymBaseDialog::OnPaint()
{
    CPaintDC dc(this);
    HelpButtonImages();
    Default();
    DrawCaptionHelpButton();
}

void CPymBaseDialog::OnNcLButtonDown(UINT nHitTest, CPoint point)
{
    CRect window;
    GetWindowRect(&window);
    // Windows does not know the painted button, so a click in its band counts as well as a true
    // HTHELP. Other clicks go to the default handling, which moves and closes the window.
    const bool help =
        nHitTest == HTHELP || ((GetExStyle() & WS_EX_CONTEXTHELP) && tidemark::ui::InHelpBand(window, point));
    if (!help) {
        Default();
        return;
    }
    CString key;
    // Asked by message, so a dialog answering it differently supplies its own key; an empty one
    // shows no tip.
    SendMessage(g_openDataTip, 0, reinterpret_cast<LPARAM>(&key));
    if (key.IsEmpty())
        return;
    // The lookup key has the form [CLIENT.EXE-120].
    tidemark::ui::ShowCaptionHelp(point, tidemark::ui::ReadHelpText("[" + key + "]"));
}

void CPymBaseDialog::OnDestroy()
{
    // WM_DESTROY reaches the dialog before its children are destroyed, so they can still be
    // unskinned here.
    m_skinMap.UnskinAll(m_hWnd);
    ShowDataTip(0, 0, CString(), CString(), 0, nullptr, TRUE);
    CDialog::OnDestroy();
}

HBRUSH CPymBaseDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

BOOL CPymBaseDialog::PreTranslateMessage(MSG* pMsg)
{
    // Plain F1 is swallowed. Shift+F1 goes on to the base class and skips the accelerators.
    if (pMsg->message == WM_KEYF1 && !(::GetKeyState(VK_SHIFT) & 0x8000))
        return TRUE;
    if (pMsg->message != WM_KEYF1 && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hAccelTable &&
        ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

// A dialog held by its owner is destroyed instead of ended, and PostNcDestroy then deletes it.
// That way skips the base handler's data exchange, so control values are not read back into
// members.
void CPymBaseDialog::OnOK()
{
    if (OwnerHoldsInstance())
        DestroyWindow();
    else
        CDialog::OnOK();
}

void CPymBaseDialog::OnCancel()
{
    // Called on both ways out, while the window still stands.
    OnBeforeCancel();
    if (OwnerHoldsInstance())
        DestroyWindow();
    else
        CDialog::OnCancel();
}

// OnBeforeSelfDelete runs for other dialogs too, not only for those about to be deleted. A held
// instance must come from new, and its owner's pointer is cleared first so that it does not
// outlive the object. No member may be touched after the delete.
void CPymBaseDialog::PostNcDestroy()
{
    OnBeforeSelfDelete();
    if (OwnerHoldsInstance()) {
        *m_ownerLink = nullptr;
        delete this;
        return;
    }
    CDialog::PostNcDestroy();
}

// Attaches the control on the first exchange; later ones find a window and return. The cast looks
// at the object's real type, so a shade button passed as a plain CWnd still gets its own way of
// attaching.
void DDX_PymControl(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (rControl.m_hWnd)
        return;
    HWND control = pDX->PrepareCtrl(nIDC);
    BOOL attached = FALSE;
    if (auto* shade = dynamic_cast<CPymShadeButton*>(&rControl))
        attached = shade->AttachShadeButton(control);
    else
        attached = rControl.SubclassWindow(control);
    if (!attached)
        AfxThrowNotSupportedException();
}
