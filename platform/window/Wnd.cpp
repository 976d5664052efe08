/*
 * Binds C++ objects to window handles and turns window messages into virtual calls and message-map
 * lookups. CreateEx leaves the object in a per-thread slot, AttachCreatingObject ties it to the
 * new window's record, and from then on AfxWndProc finds it there for each message. AfxCallWndProc
 * notes the message in t_lastSent, which Default and reflection to child controls read back, so
 * handlers depend on being called from inside that dispatch. Messages nobody handles go to the
 * window's earlier procedure or to DefWindowProcA. OnNcDestroy ends the tie, and PostNcDestroy
 * comes last because the object may delete itself there.
 */
#include "platform/window/Wnd.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/base/Exception.h"
#include "platform/base/Time.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/NestedLoops.h"
#include "platform/window/TemporaryWndClass.h"
#include "platform/window/WinThread.h"
#include "platform/window/detail/MenuOwnerDraw.h"
#include "platform/window/detail/WindowTable.h"

using namespace tidemark::window;
using namespace tidemark::window::detail;

namespace {

// The message being handled on this thread (for Default and reflection).
thread_local MSG t_lastSent{};
// The object whose window CreateEx is making; the first window made on this
// thread takes it (before WM_NCCREATE).
thread_local CWnd* t_creating = nullptr;

// Owns the wrappers FromHandle makes for windows that have no permanent object. Emptying the map
// deletes the wrappers but not the windows, because the destructor of a temporary CWnd returns
// early.
struct TempMap {
    std::unordered_map<HWND, std::unique_ptr<CWnd>> objects;
};

// Makers of temporary objects by lower-case window class name.
struct TemporaryClasses {
    // The makers are shared by all threads, unlike the temporary objects themselves, so each
    // access takes this lock.
    std::mutex lock;
    std::map<std::string, MakeTemporaryWnd> makers;
};

// A function-local static is built on first use, so a class can be registered from another file's
// static initializer whatever order those initializers run in.
TemporaryClasses& Makers()
{
    static TemporaryClasses makers;
    return makers;
}

// Folds A to Z alone and leaves other bytes as they are, so the result does not depend on the
// locale: "SysListView32" becomes "syslistview32". Registration and lookup both go through here,
// which makes class names match without regard to case. A null name counts as an empty one.
std::string LowerClassName(const char* name)
{
    std::string lower(name ? name : "");
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

// An object of the class registered for the window's class, else a CWnd.
std::unique_ptr<CWnd> MakeTemporaryFor(HWND hWnd)
{
    // Zero-filled so that it is a terminated string even if the class name cannot be read.
    char name[256] = {};
    ::GetClassNameA(hWnd, name, sizeof(name));
    // The maker is copied out under the lock and called after the lock is released. A maker that
    // itself registers a class would otherwise lock the same mutex twice.
    MakeTemporaryWnd make = nullptr;
    {
        TemporaryClasses& classes = Makers();
        std::lock_guard guard(classes.lock);
        if (auto it = classes.makers.find(LowerClassName(name)); it != classes.makers.end())
            make = it->second;
    }
    // A class with no maker, or one registered with a null maker, gets a plain CWnd.
    return make ? make() : std::make_unique<CWnd>();
}

// One map per thread, so a temporary object is seen by the thread that asked for it and needs no
// locking.
TempMap& Temps()
{
    thread_local TempMap map;
    return map;
}

// Records whether an update handler disabled a command (OnCommand checks it
// before routing a menu or accelerator command).
class CTestCmdUI : public CCmdUI {
public:
    // Starts as enabled, so a command without an update handler, or whose handler does not call
    // Enable, still runs.
    BOOL m_bEnabled = TRUE;
    void Enable(BOOL bOn) override
    {
        m_bEnabled = bOn;
        // Tells the command routing that the handler did state whether the command is enabled.
        m_bEnableChanged = TRUE;
    }
    // The remaining setters do nothing because no menu item or button stands behind this object;
    // it is asked about the enabled state alone.
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCSTR) override {}
};

// Stands in for CWinThread::ProcessWndProcException on a thread that has no thread object, and
// picks the message result for a handler that threw.
LRESULT DefaultWndProcException(CException*, const MSG* msg)
{
    if (msg && msg->message == WM_CREATE)
        return -1;  // creation fails
    // The update region is cleared because a window that still has one is sent WM_PAINT again, and
    // the same handler would throw without end.
    if (msg && msg->message == WM_PAINT)
        ::ValidateRect(msg->hwnd, nullptr);
    return 0;
}

}  // namespace

// Gives AttachCreatingObject, which is a free function, a way to set the object's m_pfnSuper.
struct CWndAccess {
    static void SetSuper(CWnd* wnd, WNDPROC proc) { wnd->m_pfnSuper = proc; }
};

namespace tidemark::window::detail {

// Ties the object waiting in t_creating to a window that has just been made, and puts AfxWndProc
// in front of the class procedure. It does nothing for windows made without a waiting object.
void AttachCreatingObject(WindowRecord& record, HWND hWnd)
{
    // The slot is emptied at once, so child windows created while this one handles its first
    // messages do not take the same object.
    CWnd* wnd = std::exchange(t_creating, nullptr);
    if (!wnd)
        return;
    wnd->m_hWnd = hWnd;
    record.object = wnd;
    WNDPROC classProc = record.proc;
    record.proc = &AfxWndProc;
    // The class procedure becomes the fallback for unhandled messages. If it is AfxWndProc itself
    // the fallback stays null, since DefWindowProc would otherwise call straight back into the
    // same object and recurse.
    CWndAccess::SetSuper(wnd, classProc == &AfxWndProc ? nullptr : classProc);
    // Called with the handle and the fallback already set, so an override can use the window.
    wnd->PreSubclassWindow();
}

// Cuts the tie from the window's side. The object's handle is cleared only if it still names this
// window, because the object may have moved on to another one.
void ForgetObject(WindowRecord& record)
{
    if (CWnd* wnd = std::exchange(record.object, nullptr))
        if (wnd->m_hWnd == MakeHandle(record.handle.load()))
            wnd->m_hWnd = nullptr;
}

}  // namespace tidemark::window::detail

// ---------------------------------------------------------------------------
// Window procedure

LRESULT AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The object is looked up afresh for each message, so once an object has detached, the window
    // carries on with DefWindowProcA even though AfxWndProc is still its procedure.
    WindowRecord* record = FindOwned(hWnd);
    CWnd* wnd = record ? record->object : nullptr;
    if (!wnd)
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    return AfxCallWndProc(wnd, hWnd, message, wParam, lParam);
}

WNDPROC AfxGetAfxWndProc() { return &AfxWndProc; }

// For code that creates a window by a route other than CWnd::CreateEx: the next window made on
// this thread takes the object. Pair it with AfxUnhookWindowCreate, or an unrelated later window
// could take the object.
void AfxHookWindowCreate(CWnd* pWnd) { t_creating = pWnd; }

// TRUE means a window took the object, FALSE that it was still waiting. The slot is empty
// afterwards in both cases.
BOOL AfxUnhookWindowCreate() { return std::exchange(t_creating, nullptr) == nullptr ? TRUE : FALSE; }

// Each message for an object passes through here, and so do the direct calls from
// SendMessageToDescendants. It makes the message current for Default and reflection and turns a
// thrown CException into a message result.
LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handlers send messages that come back here before they finish. Restoring the saved message
    // on the way out means an outer handler that calls Default after such a send still passes on
    // its own message.
    struct Scope {
        MSG savedMsg = t_lastSent;
        ~Scope() { t_lastSent = savedMsg; }
    } scope;
    // The time and pt fields are not filled here; GetCurrentMessage fetches them when somebody
    // asks.
    t_lastSent.hwnd = hWnd;
    t_lastSent.message = message;
    t_lastSent.wParam = wParam;
    t_lastSent.lParam = lParam;
    try {
        return pWnd->WindowProc(message, wParam, lParam);
    } catch (CException& e) {
        // The scope object lives outside the try block, so t_lastSent still holds the failed
        // message here. The copy keeps the handler's view steady if it shows a window or sends
        // messages.
        MSG msg = t_lastSent;
        CWinThread* thread = AfxGetThread();
        // The value returned becomes the result of the message. Exceptions that are not CException
        // pass through to the caller.
        return thread ? thread->ProcessWndProcException(&e, &msg) : DefaultWndProcException(&e, &msg);
    }
}

// Returns a class name for a set of class settings, registering the class the first time. Equal
// settings give the same name: style 3, no cursor, brush value 6 and no icon give "Afx:3:0:6:0" on
// each call.
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    static std::mutex mutex;
    static std::map<std::string, std::string> names;  // settings -> class name, kept for the process
    const std::string key = std::to_string(nClassStyle) + ":" + std::to_string(reinterpret_cast<uintptr_t>(hCursor)) +
                            ":" + std::to_string(reinterpret_cast<uintptr_t>(hbrBackground)) + ":" +
                            std::to_string(reinterpret_cast<uintptr_t>(hIcon));
    std::lock_guard lock(mutex);
    auto it = names.find(key);
    if (it != names.end())
        return it->second.c_str();
    std::string name = "Afx:" + key;
    WNDCLASSA wc{};
    wc.style = nClassStyle;
    // Windows of this class fall back to DefWindowProcA; CreateEx puts AfxWndProc in front when an
    // object is attached.
    wc.lpfnWndProc = &DefWindowProcA;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.hIcon = hIcon;
    wc.lpszClassName = name.c_str();
    RegisterClassA(&wc);  // fails harmlessly when another module registered it first
    // The name is moved only after RegisterClassA has read it. Callers may keep the returned
    // pointer, because map nodes do not move and entries are not removed.
    return names.emplace(key, std::move(name)).first->second.c_str();
}

// ---------------------------------------------------------------------------
// Objects and handles

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

// Destroys the window along with a permanent object. The derived parts are already gone at this
// point, so messages sent during the destruction reach CWnd's own virtual functions and not the
// derived ones. A class that needs its handlers for WM_DESTROY or WM_NCDESTROY must call
// DestroyWindow earlier.
CWnd::~CWnd()
{
    if (!m_hWnd || m_bTemporary)
        return;
    if (FromHandlePermanent(m_hWnd) == this) {
        DestroyWindow();
        return;
    }
    // Deleted on another thread than its window's: the window cannot be
    // destroyed from here, but it must not keep pointing at this object.
    std::lock_guard lock(TableMutex());
    // The record is compared with this object first, since the window may belong to a different
    // object by now.
    if (WindowRecord* record = Find(m_hWnd); record && record->object == this)
        record->object = nullptr;
}

HWND CWnd::GetSafeHwnd() const
{
    // Callers ask a possibly null object for its handle; keep the compiler
    // from assuming `this` is never null.
    const CWnd* self = this;
    asm("" : "+r"(self));
    return self ? self->m_hWnd : nullptr;
}

// Gives the attached object or null and creates nothing, which suits code that must know whether a
// window has a real object behind it.
CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    WindowRecord* record = FindOwned(hWnd);
    return record ? record->object : nullptr;
}

// Gives some object for any non-null handle: the permanent one if attached, else a temporary one
// kept for this thread. Do not store the result, because a temporary object dies at the next
// DeleteTempMap.
CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    if (CWnd* permanent = FromHandlePermanent(hWnd))
        return permanent;
    auto& slot = Temps().objects[hWnd];
    if (!slot) {
        slot = MakeTemporaryFor(hWnd);
        slot->m_bTemporary = true;
    }
    // Set on each call because a reused temporary object may have lost its handle through Detach
    // or DestroyWindow.
    slot->m_hWnd = hWnd;
    return slot.get();
}

// Invalidates each temporary pointer this thread got from FromHandle, so call it when no handler
// that may still hold one is running.
void CWnd::DeleteTempMap() { Temps().objects.clear(); }

void tidemark::window::RegisterTemporaryWndClass(const char* windowClass, MakeTemporaryWnd make)
{
    TemporaryClasses& classes = Makers();
    std::lock_guard guard(classes.lock);
    // Registering the same class again replaces the earlier maker.
    classes.makers[LowerClassName(windowClass)] = make;
}

// Ties this object to an existing window without touching its window procedure, so messages do not
// reach the object until SubclassWindow or similar installs AfxWndProc. It refuses if either side
// is already tied, which keeps the relation one to one.
BOOL CWnd::Attach(HWND hWndNew)
{
    WindowRecord* record = FindOwned(hWndNew);
    if (!record || record->object || m_hWnd)
        return FALSE;
    record->object = this;
    m_hWnd = hWndNew;
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND hWnd = std::exchange(m_hWnd, nullptr);
    // The record is cleared only if it names this object. A temporary object that detaches must
    // not cut off the permanent object of the same window.
    if (WindowRecord* record = FindOwned(hWnd); record && record->object == this)
        record->object = nullptr;
    return hWnd;
}

// Takes over a window that already exists, such as a control made from a dialog template.
BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd))
        return FALSE;
    // Runs while the old procedure is still installed, so messages sent from an override reach the
    // control directly and not this object's handlers.
    PreSubclassWindow();
    auto previous = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // If AfxWndProc was already the procedure, the fallback is left alone; storing AfxWndProc
    // there would make unhandled messages loop back to this object.
    if (previous != &AfxWndProc)
        m_pfnSuper = previous;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    HWND hWndControl = pParent ? ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)) : nullptr;
    return hWndControl ? SubclassWindow(hWndControl) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    // The old procedure goes back before the object lets go, so the window is not left on
    // AfxWndProc without an object. With no saved procedure AfxWndProc stays, and it then passes
    // messages to DefWindowProcA.
    if (m_hWnd && m_pfnSuper)
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

// ---------------------------------------------------------------------------
// Creation and destruction

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext* pContext)
{
    // WS_CHILD is added here, so this form makes child windows whatever the caller's style says.
    // The context travels as the creation parameter and reaches WM_CREATE in lpCreateParams.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    // Turns the rectangle into position and size: left 10, top 20, right 110, bottom 70 gives x
    // 10, y 20, width 100, height 50. The control ID goes in the menu argument, which Windows
    // reads as the ID for child windows.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr,
                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(nID)), lpParam);
}

// Does the real creation work. PostNcDestroy runs on each failure after the first check, so an
// object that deletes itself there may be gone when FALSE comes back.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    if (m_hWnd)
        return FALSE;  // one object, one window
    // Filled by position, in the order the structure declares: height before width, and y before
    // x. PreCreateWindow may change any field, and the call below uses the changed values.
    CREATESTRUCT cs{lpParam,  nullptr, nIDorHMenu,     hWndParent,    nHeight,  nWidth,
                    y,        x,       static_cast<LONG>(dwStyle), lpszWindowName, lpszClassName, dwExStyle};
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    // The previous waiting object is kept and put back afterwards, so a creation that starts
    // before an outer one's window has taken its object does not lose it.
    CWnd* outer = std::exchange(t_creating, this);
    HWND hWnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                  cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // Compares pointers without touching the object. If a window did take it and creation failed
    // later, WM_NCDESTROY has already led to PostNcDestroy and the object may be deleted, so from
    // here on no member may be read.
    const bool unused = t_creating == this;  // no window took the object: creation failed early
    t_creating = outer;
    if (unused) {
        PostNcDestroy();
        return FALSE;
    }
    return hWnd != nullptr;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

void CWnd::PostNcDestroy() {}

void CWnd::PreSubclassWindow() {}

BOOL CWnd::DestroyWindow()
{
    HWND hWnd = m_hWnd;
    if (!hWnd)
        return FALSE;
    // Must be worked out before the window is destroyed, because afterwards `this` may no longer
    // exist and only locals can be used.
    const bool permanent = FromHandlePermanent(hWnd) == this;
    BOOL result = ::DestroyWindow(hWnd);
    // A permanent object has let go in OnNcDestroy and may be deleted by now.
    if (!permanent)
        m_hWnd = nullptr;
    return result;
}

// ---------------------------------------------------------------------------
// State

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)); }

// Removes bits first and adds bits second, so a bit named in both ends up set: style 6 with remove
// 2 and add 1 becomes 5. FALSE means the style already had the wanted value and nothing was
// written.
BOOL CWnd::ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT)
{
    DWORD style = static_cast<DWORD>(::GetWindowLongA(hWnd, GWL_STYLE));
    DWORD newStyle = (style & ~dwRemove) | dwAdd;
    if (style == newStyle)
        return FALSE;
    ::SetWindowLongA(hWnd, GWL_STYLE, static_cast<LONG>(newStyle));
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT)
{
    DWORD style = static_cast<DWORD>(::GetWindowLongA(hWnd, GWL_EXSTYLE));
    DWORD newStyle = (style & ~dwRemove) | dwAdd;
    if (style == newStyle)
        return FALSE;
    ::SetWindowLongA(hWnd, GWL_EXSTYLE, static_cast<LONG>(newStyle));
    return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) { return ModifyStyle(m_hWnd, dwRemove, dwAdd, nFlags); }
BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    return ModifyStyleEx(m_hWnd, dwRemove, dwAdd, nFlags);
}

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
// Returns the previous ID, as SetWindowLongPtrA does.
int CWnd::SetDlgCtrlID(int nID) { return static_cast<int>(::SetWindowLongPtrA(m_hWnd, GWLP_ID, nID)); }
void CWnd::SetWindowText(LPCSTR lpszString) { ::SetWindowTextA(m_hWnd, lpszString); }
int CWnd::GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const
{
    return ::GetWindowTextA(m_hWnd, lpszStringBuf, nMaxCount);
}

void CWnd::GetWindowText(CString& rString) const
{
    const int length = ::GetWindowTextLengthA(m_hWnd);
    // One byte more than the length, for the terminator that GetWindowTextA writes. The text is
    // then cut to the count really copied, because the reported length may be larger than the
    // text: "Open" uses a buffer of 5 and ends as 4 characters.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    text.resize(static_cast<size_t>(::GetWindowTextA(m_hWnd, text.data(), length + 1)));
    rString = std::move(text);
}

int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
BOOL CWnd::AnimateWindow(DWORD dwTime, DWORD dwFlags) { return ::AnimateWindow(m_hWnd, dwTime, dwFlags); }
BOOL CWnd::FlashWindow(BOOL bInvert) { return ::FlashWindow(m_hWnd, bInvert); }

// ---------------------------------------------------------------------------
// Geometry

void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
void CWnd::ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }

// A RECT is laid out as two POINTs, top left and bottom right, so both corners are mapped in one
// call. A null window stands for the screen.
void CWnd::ClientToScreen(LPRECT lpRect) const
{
    if (lpRect)
        ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(lpRect), 2);
}

void CWnd::ScreenToClient(LPRECT lpRect) const
{
    if (lpRect)
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(lpRect), 2);
}

void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const
{
    ::MapWindowPoints(m_hWnd, pwndTo ? pwndTo->m_hWnd : nullptr, lpPoint, nCount);
}

void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const
{
    ::MapWindowPoints(m_hWnd, pwndTo ? pwndTo->m_hWnd : nullptr, reinterpret_cast<LPPOINT>(lpRect), 2);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint)
{
    if (lpRect)
        ::MoveWindow(m_hWnd, lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top,
                     bRepaint);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    // Only the handle of pWndInsertAfter is used, so the constants wndTop, wndBottom, wndTopMost
    // and wndNoTopMost can be passed here. Null has the same effect as wndTop, because HWND_TOP is
    // 0; pass SWP_NOZORDER to leave the order alone.
    return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
}

void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const { return ::GetWindowPlacement(m_hWnd, lpwndpl); }
BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl) { return ::SetWindowPlacement(m_hWnd, lpwndpl); }

// Centres on the given window, else on the parent of a child window or the owner of a top-level
// one. A missing, hidden or minimized owner is replaced by the desktop.
void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    const DWORD style = GetStyle();
    HWND center = pAlternateOwner ? pAlternateOwner->m_hWnd
                                  : ((style & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER));
    RECT area{};
    RECT self{};
    ::GetWindowRect(m_hWnd, &self);
    // A child is positioned in its parent's client coordinates, so the area to centre in has to be
    // in those coordinates too. A centre window other than the parent is measured on the screen
    // and then mapped.
    if (style & WS_CHILD) {
        HWND parent = ::GetParent(m_hWnd);
        ::GetClientRect(parent, &area);
        if (center && center != parent) {
            ::GetWindowRect(center, &area);
            ::MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&area), 2);
        }
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&self), 2);
    } else if (center && ::IsWindowVisible(center) && !::IsIconic(center)) {
        ::GetWindowRect(center, &area);
    } else {
        ::GetWindowRect(::GetDesktopWindow(), &area);
    }
    const int width = self.right - self.left;
    const int height = self.bottom - self.top;
    // Half of what is left after the window's own width: an area from 0 to 800 and a width of 200
    // give x = (0 + 800 - 200) / 2 = 300.
    int x = (area.left + area.right - width) / 2;
    int y = (area.top + area.bottom - height) / 2;
    if (!(style & WS_CHILD)) {
        // Kept on the screen.
        RECT screen{};
        ::GetWindowRect(::GetDesktopWindow(), &screen);
        // The right edge is limited first and the left edge last, so the left edge wins when the
        // window is wider than the screen. With a screen of 0 to 800 and a width of 1000, min
        // gives -200 and max brings it back to 0. The same holds for the top edge below.
        x = std::max(static_cast<int>(screen.left), std::min(x, static_cast<int>(screen.right) - width));
        y = std::max(static_cast<int>(screen.top), std::min(y, static_cast<int>(screen.bottom) - height));
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CWnd* CWnd::ChildWindowFromPoint(POINT point) const { return FromHandle(::ChildWindowFromPoint(m_hWnd, point)); }
CWnd* CWnd::ChildWindowFromPoint(POINT point, UINT nFlags) const
{
    return FromHandle(::ChildWindowFromPointEx(m_hWnd, point, nFlags));
}
CWnd* CWnd::WindowFromPoint(POINT point) { return FromHandle(::WindowFromPoint(point)); }
CWnd* CWnd::GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }

// ---------------------------------------------------------------------------
// Painting

void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
void CWnd::InvalidateRgn(CRgn* pRgn, BOOL bErase)
{
    ::InvalidateRgn(m_hWnd, pRgn ? static_cast<HRGN>(pRgn->GetSafeHandle()) : nullptr, bErase);
}
void CWnd::ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
void CWnd::ValidateRgn(CRgn* pRgn) { ::ValidateRgn(m_hWnd, pRgn ? static_cast<HRGN>(pRgn->GetSafeHandle()) : nullptr); }
BOOL CWnd::GetUpdateRect(LPRECT lpRect, BOOL bErase) { return ::GetUpdateRect(m_hWnd, lpRect, bErase); }
int CWnd::GetUpdateRgn(CRgn* pRgn, BOOL bErase)
{
    return ::GetUpdateRgn(m_hWnd, pRgn ? static_cast<HRGN>(pRgn->GetSafeHandle()) : nullptr, bErase);
}
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, CRgn* prgnUpdate, UINT flags)
{
    return ::RedrawWindow(m_hWnd, lpRectUpdate, prgnUpdate ? static_cast<HRGN>(prgnUpdate->GetSafeHandle()) : nullptr,
                          flags);
}

void CWnd::ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect, LPCRECT lpClipRect)
{
    ::ScrollWindow(m_hWnd, xAmount, yAmount, lpRect, lpClipRect);
}

int CWnd::ScrollWindowEx(int dx, int dy, LPCRECT lpRectScroll, LPCRECT lpRectClip, CRgn* prgnUpdate,
                         LPRECT lpRectUpdate, UINT flags)
{
    return ::ScrollWindowEx(m_hWnd, dx, dy, lpRectScroll, lpRectClip,
                            prgnUpdate ? static_cast<HRGN>(prgnUpdate->GetSafeHandle()) : nullptr, lpRectUpdate, flags);
}

void CWnd::SetRedraw(BOOL bRedraw) { ::SendMessageA(m_hWnd, WM_SETREDRAW, bRedraw, 0); }

// Each DC obtained here, from GetWindowDC or from GetDCEx has to be given back with ReleaseDC on
// the same window. The CDC returned is a wrapper found by handle, not one the caller owns.
CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
CDC* CWnd::GetDCEx(CRgn* prgnClip, DWORD flags)
{
    return CDC::FromHandle(
        ::GetDCEx(m_hWnd, prgnClip ? static_cast<HRGN>(prgnClip->GetSafeHandle()) : nullptr, flags));
}
int CWnd::ReleaseDC(CDC* pDC) { return pDC ? ::ReleaseDC(m_hWnd, pDC->m_hDC) : 0; }

// ---------------------------------------------------------------------------
// Fonts, focus, activation, capture

void CWnd::SetFont(CFont* pFont, BOOL bRedraw)
{
    ::SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(pFont ? pFont->GetSafeHandle() : nullptr), bRedraw);
}

CFont* CWnd::GetFont() const
{
    auto font = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
    // WM_GETFONT answers 0 when the window uses the system font, and that is reported as null.
    return font ? CFont::FromHandle(font) : nullptr;
}

// These return the window that held the focus, activation or capture, or null if there was none.
// The object may be a temporary one.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
CWnd* CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }

// ---------------------------------------------------------------------------
// Relations

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::SetParent(CWnd* pWndNewParent)
{
    return FromHandle(::SetParent(m_hWnd, pWndNewParent ? pWndNewParent->m_hWnd : nullptr));
}
// The owner is kept as a handle and looked up on each call, so no pointer to a deleted object is
// held. SetOwner changes this field alone, not the owner Windows knows, which is what
// GetTopLevelOwner follows.
CWnd* CWnd::GetOwner() const { return m_hWndOwner ? FromHandle(m_hWndOwner) : GetParent(); }
void CWnd::SetOwner(CWnd* pOwnerWnd) { m_hWndOwner = pOwnerWnd ? pOwnerWnd->m_hWnd : nullptr; }

namespace {
// The next step up for either kind of window. The owner of a top-level window is asked for
// explicitly because GetParent returns owners for WS_POPUP windows only.
HWND ParentOrOwner(HWND hWnd)
{
    if (static_cast<DWORD>(::GetWindowLongA(hWnd, GWL_STYLE)) & WS_CHILD)
        return ::GetParent(hWnd);
    return ::GetWindow(hWnd, GW_OWNER);
}
}  // namespace

// Climbs through parents and owners alike: a button in a dialog owned by a frame leads to the
// dialog, then to the frame, which is returned.
CWnd* CWnd::GetTopLevelParent() const
{
    if (!m_hWnd)
        return nullptr;
    HWND top = m_hWnd;
    for (HWND up = ParentOrOwner(top); up; up = ParentOrOwner(up))
        top = up;
    return FromHandle(top);
}

// Follows owners only. A child window has no owner, so it gets itself back, unlike in
// GetTopLevelParent.
CWnd* CWnd::GetTopLevelOwner() const
{
    if (!m_hWnd)
        return nullptr;
    HWND top = m_hWnd;
    for (HWND up = ::GetWindow(top, GW_OWNER); up; up = ::GetWindow(up, GW_OWNER))
        top = up;
    return FromHandle(top);
}

CWnd* CWnd::GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
CWnd* CWnd::GetNextWindow(UINT nFlag) const { return FromHandle(::GetWindow(m_hWnd, nFlag)); }
CWnd* CWnd::GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }
CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
void CWnd::GetDlgItem(int nID, HWND* phWnd) const
{
    if (phWnd)
        *phWnd = ::GetDlgItem(m_hWnd, nID);
}
BOOL CWnd::IsChild(const CWnd* pWnd) const { return pWnd && ::IsChild(m_hWnd, pWnd->m_hWnd); }

// ---------------------------------------------------------------------------
// Messages

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) const
{
    HWND item = ::GetDlgItem(m_hWnd, nID);
    // A missing control gives 0, which cannot be told from a control that answered 0.
    return item ? ::SendMessageA(item, message, wParam, lParam) : 0;
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm)
{
    SendMessageToDescendants(m_hWnd, message, wParam, lParam, bDeep, bOnlyPerm);
}

void CWnd::SendMessageToDescendants(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep,
                                    BOOL bOnlyPerm)
{
    for (HWND child = ::GetWindow(hWnd, GW_CHILD); child;) {
        HWND next = ::GetWindow(child, GW_HWNDNEXT);  // the child may go away while it handles the message
        // With bOnlyPerm the object is called directly and windows without a permanent object are
        // skipped, though their children are still visited when bDeep is set. Without it the
        // message goes through each window's procedure.
        if (bOnlyPerm) {
            if (CWnd* wnd = FromHandlePermanent(child))
                AfxCallWndProc(wnd, child, message, wParam, lParam);
        } else {
            ::SendMessageA(child, message, wParam, lParam);
        }
        // The child may have destroyed itself while handling the message, so its own children are
        // visited only if it still exists.
        if (bDeep && ::IsWindow(child))
            SendMessageToDescendants(child, message, wParam, lParam, bDeep, bOnlyPerm);
        child = next;
    }
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer)
{
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

// Completes the current message with time and cursor position on request. The pointer refers to
// this thread's shared record, whose contents change with the next dispatched message, so copy
// what must be kept.
const MSG* CWnd::GetCurrentMessage()
{
    t_lastSent.time = ::GetMessageTime();
    ::GetCursorPos(&t_lastSent.pt);
    return &t_lastSent;
}

// Repeats the current message with its original parameters. Changes a handler made to its own
// arguments are not seen; to pass different values, call DefWindowProc directly.
LRESULT CWnd::Default() { return DefWindowProc(t_lastSent.message, t_lastSent.wParam, t_lastSent.lParam); }

// ---------------------------------------------------------------------------
// Modal loops

int CWnd::RunModalLoop(DWORD dwFlags)
{
    // Starts as true so that the idle work, which includes showing the window, is done before the
    // first wait for a message.
    bool idle = true;
    LONG idleCount = 0;
    // A window that is already visible needs no showing, whatever the flag says.
    bool showOnIdle = (dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
    const HWND parent = ::GetParent(m_hWnd);
    // A copy of the handle, because m_hWnd is cleared when the window is destroyed and the loop
    // still has to test it.
    const HWND self = m_hWnd;
    // Set before any message is handled, so that a handler may call EndModalLoop from the start.
    m_nFlags |= (WF_MODALLOOP | WF_CONTINUEMODAL);
    // Hands the scope two ways to end this loop. The first posts a click on Cancel, so the
    // window's own command handling decides what happens; the second ends the loop at once with
    // IDCANCEL as the result.
    const tidemark::window::NestedLoopScope nested(
        [self] {
            ::PostMessageA(self, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(self, IDCANCEL)));
        },
        [this] { EndModalLoop(IDCANCEL); });
    auto show = [&] {
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
        showOnIdle = false;
    };
    // Reads members even after the window is gone, so the object must outlive the loop and must
    // not delete itself in PostNcDestroy while it runs.
    auto finish = [&] {
        m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
        return m_nModalResult;
    };
    const tidemark::window::ShowOnIdleDeadline showBy;
    MSG peeked{};
    for (;;) {
        // Idle while nothing waits: show, tell the parent, kick the window's idle work.
        while (idle && !::PeekMessageA(&peeked, nullptr, 0, 0, PM_NOREMOVE)) {
            if (showOnIdle)
                show();
            // Sent on the first idle step only, so the parent hears once per idle period and not
            // once per step.
            if (!(dwFlags & MLF_NOIDLEMSG) && parent && idleCount == 0)
                ::SendMessageA(parent, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(self));
            // Idle work goes on while WM_KICKIDLE returns non-zero and no message waits. If it
            // returns 1, 1 and 0, it is sent with counts 0, 1 and 2, and then the loop goes on to
            // wait in AfxPumpMessage.
            if ((dwFlags & MLF_NOKICKIDLE) || !SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, idleCount++))
                idle = false;
        }
        // Then handle messages while they wait.
        do {
            // The do loop pumps before it peeks, so this call is also where the thread sleeps when
            // the queue is empty.
            if (!AfxPumpMessage()) {
                // WM_QUIT ends every loop: leave it for the outer ones.
                ::PostQuitMessage(static_cast<int>(AfxGetCurrentMessage()->wParam));
                return -1;
            }
            MSG& last = *AfxGetCurrentMessage();
            // A steady stream of messages could keep the idle branch from ever running and leave
            // the window hidden. These messages, or the deadline, show it without waiting for
            // idle.
            if (showOnIdle && (last.message == WM_SYSTIMER || last.message == WM_SYSKEYDOWN || showBy.Passed()))
                show();
            // Tested after each message, since any handler may have destroyed the window or called
            // EndModalLoop. Waiting for the queue to empty would let further messages reach a
            // window that is already finished.
            if (!::IsWindow(self) || !ContinueModal())
                return finish();
            // Only messages that count as activity start a new idle period; the others leave the
            // idle work finished, so they do not cause another round of updates.
            if (AfxIsIdleMessage(&last)) {
                idle = true;
                idleCount = 0;
            }
        } while (::PeekMessageA(&peeked, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWnd::ContinueModal() { return (m_nFlags & WF_CONTINUEMODAL) ? TRUE : FALSE; }

// Does not leave the loop itself: it stores the result and clears the flag that RunModalLoop tests
// after the current message. A second call replaces the result but posts nothing more.
void CWnd::EndModalLoop(int nResult)
{
    m_nModalResult = nResult;
    if (m_nFlags & WF_CONTINUEMODAL) {
        m_nFlags &= ~WF_CONTINUEMODAL;
        PostMessage(WM_NULL);  // wakes the loop if it waits
    }
}

// ---------------------------------------------------------------------------
// Routing

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Offers a message to the permanent objects from its target window upwards, before it is
// dispatched. TRUE means one of them consumed it and it should not be translated or dispatched.
BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    for (HWND hWnd = pMsg->hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
        if (CWnd* wnd = FromHandlePermanent(hWnd); wnd && wnd->PreTranslateMessage(pMsg))
            return TRUE;
        // Tested after the window had its turn, so hWndStop itself is asked too. With a null
        // hWndStop the walk runs to the end of the parent chain.
        if (hWnd == hWndStop)
            break;
    }
    return FALSE;
}

// First the message map, then the default procedure. OnWndMsg returning FALSE means "not handled"
// and says nothing about the result value.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

// Splits off WM_COMMAND and WM_NOTIFY, which are routed by ID and code, from messages looked up
// directly in the map. The caller's result is written only when the message was handled.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT result = 0;
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        result = 1;
    } else if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!header || !OnNotify(wParam, lParam, &result))
            return FALSE;
    } else if (!DispatchMapMessage(message, wParam, lParam, &result)) {
        return FALSE;
    }
    if (pResult)
        *pResult = result;
    return TRUE;
}

// The fallback is the procedure the window had before the object took over, which is how a
// subclassed control keeps its built-in behaviour.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Routes a command by its source. A zero lParam means a menu or accelerator, anything else is the
// control's handle. The reflection step reads t_lastSent and not these arguments, so this must run
// while WM_COMMAND is the current message.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const HWND control = reinterpret_cast<HWND>(lParam);
    int code = HIWORD(wParam);
    if (!control) {
        // A menu or accelerator command: not when its update handler disabled it.
        if (id == 0)
            return FALSE;
        CTestCmdUI state;
        state.m_nID = id;
        // Asks the update handler before running the command, because an accelerator can fire
        // while its menu item was never opened and so never greyed.
        OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state, nullptr);
        // TRUE reports the command as handled, so a disabled command is dropped here and does not
        // reach the default procedure.
        if (!state.m_bEnabled)
            return TRUE;
        // The high word is 0 for a menu and 1 for an accelerator. Both are replaced by CN_COMMAND
        // so that one handler serves both: wParam 0x00010064 becomes ID 100 with CN_COMMAND.
        code = CN_COMMAND;
    } else {
        // The control gets its own notification first.
        if (ReflectLastMsg(control))
            return TRUE;
        if (id == 0)
            return FALSE;
    }
    return OnCmdMsg(id, code, nullptr, nullptr);
}

// Expects a non-null header, which OnWndMsg checks before calling.
BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    const HWND control = header->hwndFrom;
    // The ID is read from the control's window when there is one; idFrom is used only for a
    // notification without a window.
    const UINT id = control ? static_cast<UINT>(::GetDlgCtrlID(control)) : static_cast<UINT>(header->idFrom);
    if (control && ReflectLastMsg(control, pResult))
        return TRUE;
    AFX_NOTIFY notify{pResult, header};
    // The message number goes in the high word to keep these codes apart from WM_COMMAND codes. A
    // code of -2 becomes 0x004EFFFE, so the low 16 bits of the code take part in the match.
    return OnCmdMsg(id, static_cast<int>(MAKELONG(header->code, WM_NOTIFY)), &notify, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Runs on the control and looks for a handler in the control's own class for a message its parent
// received. FALSE hands the message back to the parent.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message) {
    case WM_COMMAND: {
        const int code = HIWORD(wParam);
        // The qualified call skips overrides of OnCmdMsg, so a reflected notification stays with
        // this object and is not routed on to others. The ID is 0 because the control is its own
        // target.
        if (CCmdTarget::OnCmdMsg(0, static_cast<int>(MAKELONG(code, WM_REFLECT_BASE + WM_COMMAND)), nullptr,
                                 nullptr)) {
            if (pResult)
                *pResult = 1;
            return TRUE;
        }
        return FALSE;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        AFX_NOTIFY notify{pResult, header};
        return CCmdTarget::OnCmdMsg(0, static_cast<int>(MAKELONG(header->code, WM_REFLECT_BASE + WM_NOTIFY)), &notify,
                                    nullptr);
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
        // The shifted number keeps a reflected message apart from the same message sent to this
        // window for its own sake, so a control can handle both.
        return CWnd::OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        // The seven messages have consecutive numbers, so the difference gives the control type:
        // WM_CTLCOLORMSGBOX gives 0, WM_CTLCOLOREDIT 1 and WM_CTLCOLORSTATIC 6. The structure is
        // on the stack and must not be kept by the handler.
        AFX_CTLCOLOR ctl{m_hWnd, reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
        return CWnd::OnWndMsg(WM_REFLECT_BASE + WM_CTLCOLOR, 0, reinterpret_cast<LPARAM>(&ctl), pResult);
    }
    default:
        return FALSE;
    }
}

// Offers the parent's current message to the child control. A child without a permanent object has
// no class to handle it, so the answer is FALSE and the parent carries on.
BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult)
{
    CWnd* child = FromHandlePermanent(hWndChild);
    return child ? child->SendChildNotifyLastMsg(pResult) : FALSE;
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult)
{
    // Still the parent's message, because reflection calls the child directly and does not pass
    // through AfxCallWndProc.
    const MSG msg = t_lastSent;
    return OnChildNotify(msg.message, msg.wParam, msg.lParam, pResult);
}

// ---------------------------------------------------------------------------
// Default handlers

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
// This and the other plain handlers below ignore their unpacked arguments. Default takes the
// original message from t_lastSent, so they behave as if the class had no handler, and an override
// can call its base version for the standard behaviour.
BOOL CWnd::OnNcCreate(LPCREATESTRUCT) { return static_cast<BOOL>(Default()); }
void CWnd::OnDestroy() { Default(); }

void CWnd::OnNcDestroy()
{
    // The main window of a thread takes its thread with it.
    if (CWinThread* thread = AfxGetThread()) {
        if (thread->m_pMainWnd == this) {
            ::PostQuitMessage(0);
            thread->m_pMainWnd = nullptr;
        }
        if (thread->m_pActiveWnd == this)
            thread->m_pActiveWnd = nullptr;
    }
    // The order matters from here on. Default needs the handle and the saved procedure, Detach
    // then clears the handle, and PostNcDestroy comes last because an override may delete the
    // object. Nothing may touch a member after it.
    Default();
    Detach();
    PostNcDestroy();
}

void CWnd::OnClose() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnSizing(UINT, LPRECT) { Default(); }
void CWnd::OnMoving(UINT, LPRECT) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnActivateApp(BOOL, DWORD) { Default(); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnCancelMode() { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnNcPaint() { Default(); }
BOOL CWnd::OnNcActivate(BOOL) { return static_cast<BOOL>(Default()); }
UINT CWnd::OnNcHitTest(CPoint) { return static_cast<UINT>(Default()); }
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
void CWnd::OnNcMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnNcRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnNcRButtonDblClk(UINT, CPoint) { Default(); }

// The control gets the first chance to choose its colours; its result is the brush. The parent's
// default applies only if the control does not handle the message.
HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT)
{
    LRESULT result = 0;
    if (pWnd && ReflectLastMsg(pWnd->m_hWnd, &result))
        return reinterpret_cast<HBRUSH>(result);
    return reinterpret_cast<HBRUSH>(Default());
}

// Handles the seven colour messages in their raw form, where lParam is the control's handle.
LRESULT CWnd::OnCtlColorMessage(WPARAM, LPARAM lParam)
{
    LRESULT result = 0;
    if (ReflectLastMsg(reinterpret_cast<HWND>(lParam), &result))
        return result;
    return Default();
}

void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnDeadChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMouseHover(UINT, CPoint) { Default(); }
void CWnd::OnMouseLeave() { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }

void CWnd::OnHScroll(UINT, UINT, CScrollBar* pScrollBar)
{
    // Null when the message comes from the window's own scroll bar, which has no control to
    // reflect to. The cast relies on CWnd lying at the start of CScrollBar.
    auto* bar = reinterpret_cast<CWnd*>(pScrollBar);
    if (bar && ReflectLastMsg(bar->m_hWnd))
        return;
    Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar* pScrollBar)
{
    auto* bar = reinterpret_cast<CWnd*>(pScrollBar);
    if (bar && ReflectLastMsg(bar->m_hWnd))
        return;
    Default();
}

void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnInitMenu(CMenu*) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
void CWnd::OnMenuSelect(UINT, UINT, HMENU) { Default(); }
LRESULT CWnd::OnMenuChar(UINT, UINT, CMenu*) { return Default(); }

// ---------------------------------------------------------------------------
// The window's own scroll bars

BOOL CWnd::SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw)
{
    if (!lpScrollInfo || !::IsWindow(m_hWnd))
        return FALSE;
    // Filled in here so callers need not set the size; Windows rejects a structure with a wrong
    // one. The system call returns the thumb position, which may well be 0, so it is not used as
    // the success value.
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    ::SetScrollInfo(m_hWnd, nBar, lpScrollInfo, bRedraw);
    return TRUE;
}

BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask)
{
    if (!lpScrollInfo)
        return FALSE;
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    // The mask argument replaces whatever the caller left in fMask, so only the fields it names
    // are filled.
    lpScrollInfo->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo);
}

int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw) { return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw); }
int CWnd::GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }

void CWnd::SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw)
{
    ::SetScrollRange(m_hWnd, nBar, nMinPos, nMaxPos, bRedraw);
}

void CWnd::GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const
{
    ::GetScrollRange(m_hWnd, nBar, lpMinPos, lpMaxPos);
}

void CWnd::ShowScrollBar(UINT nBar, BOOL bShow) { ::ShowScrollBar(m_hWnd, static_cast<int>(nBar), bShow); }

BOOL CWnd::EnableScrollBar(int nSBFlags, UINT nArrowFlags)
{
    return ::EnableScrollBar(m_hWnd, static_cast<UINT>(nSBFlags), nArrowFlags);
}

// The highest position the thumb can reach. The last page must end at the maximum, so range 0 to
// 99 with page 10 gives 99 - 9 = 90. With page 0 the limit is 99, and a page larger than the range
// gives the minimum.
int CWnd::GetScrollLimit(int nBar)
{
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    if (!::GetScrollInfo(m_hWnd, nBar, &si))
        return 0;
    return std::max(si.nMin, si.nMax - std::max(static_cast<int>(si.nPage) - 1, 0));
}

namespace {
// constinit sets the empty hooks at compile time, so hooks installed during another file's static
// initialization are not overwritten later.
constinit MenuOwnerDrawHooks g_menuOwnerDraw{};
}  // namespace

namespace tidemark::window::detail {
void SetMenuOwnerDrawHooks(const MenuOwnerDrawHooks& hooks) { g_menuOwnerDraw = hooks; }
const MenuOwnerDrawHooks& GetMenuOwnerDrawHooks() { return g_menuOwnerDraw; }
}  // namespace tidemark::window::detail

// Sends the request to whoever knows the item: the menu hook for a menu, the control for a
// control. If neither takes it, the default procedure does.
void CWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    if (lpMeasureItemStruct && lpMeasureItemStruct->CtlType == ODT_MENU) {
        // An owner-drawn menu item is measured by its menu object.
        if (g_menuOwnerDraw.measure && g_menuOwnerDraw.measure(m_hWnd, lpMeasureItemStruct))
            return;
    } else if (lpMeasureItemStruct && nIDCtl != 0) {
        // A control measures its own items.
        if (HWND control = ::GetDlgItem(m_hWnd, nIDCtl); control && ReflectLastMsg(control))
            return;
    }
    Default();
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    if (lpDrawItemStruct && lpDrawItemStruct->CtlType == ODT_MENU) {
        // An owner-drawn menu item is drawn by its menu object.
        if (g_menuOwnerDraw.draw && g_menuOwnerDraw.draw(lpDrawItemStruct))
            return;
    } else if (lpDrawItemStruct && ReflectLastMsg(lpDrawItemStruct->hwndItem)) {
        // A control draws its own items.
        return;
    }
    Default();
}

BOOL CWnd::OnHelpInfo(HELPINFO*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSysColorChange() { Default(); }
void CWnd::OnSettingChange(UINT, LPCSTR) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnHotKey(UINT, UINT, UINT) { Default(); }
void CWnd::OnDropFiles(HDROP) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*) { return static_cast<BOOL>(Default()); }
void CWnd::OnStyleChanging(int, LPSTYLESTRUCT) { Default(); }
void CWnd::OnStyleChanged(int, LPSTYLESTRUCT) { Default(); }
void CWnd::OnEnterIdle(UINT, CWnd*) { Default(); }
void CWnd::OnEnterSizeMove() { Default(); }
void CWnd::OnExitSizeMove() { Default(); }

// Only these messages are handled for each CWnd; the other handlers above run when a derived class
// names them in its own map. A derived WM_NCDESTROY handler must call CWnd::OnNcDestroy, since
// otherwise the object is neither detached nor given its PostNcDestroy call.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_NCDESTROY()
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_MESSAGE(WM_CTLCOLORMSGBOX, OnCtlColorMessage)
    ON_MESSAGE(WM_CTLCOLOREDIT, OnCtlColorMessage)
    ON_MESSAGE(WM_CTLCOLORLISTBOX, OnCtlColorMessage)
    ON_MESSAGE(WM_CTLCOLORBTN, OnCtlColorMessage)
    ON_MESSAGE(WM_CTLCOLORDLG, OnCtlColorMessage)
    ON_MESSAGE(WM_CTLCOLORSCROLLBAR, OnCtlColorMessage)
    ON_MESSAGE(WM_CTLCOLORSTATIC, OnCtlColorMessage)
END_MESSAGE_MAP()
