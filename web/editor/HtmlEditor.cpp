/*
 * Runs the HTML editor's windows: a browser view for design and browse mode, a rich edit pane for
 * the source, and a hook on the browser's window that watches its messages. CreateEditor makes
 * them and navigates to a blank page. From then on a 100 ms timer drives LoadPoll, which waits for
 * the document, sets it up, runs a pending clean-up and then stops the timer. Navigations, loads
 * and pastes start the timer again. SetMode moves the HTML between page and source pane, and
 * Notify tells the owner's window about changes.
 */
#include "web/editor/HtmlEditor.h"

#include <cstring>
#include <string>

#include "core/FolderTable.h"
#include "platform/base/Library.h"
#include "platform/base/Registry.h"
#include "platform/controls/WinDialogs.h"
#include "platform/controls/WinControls.h"
#include "platform/window/WinUser.h"
#include "web/editor/HtmlText.h"

namespace {

// The program-wide count of editors: each one's ids follow from its number.
int g_editorCount = 0;

constexpr UINT kSourcePaneBase = 55553;
constexpr UINT kViewBase = 55554;

// The caller owns the string: the mode switches free it with SysFreeString, and SaveToFile leaves
// it to VariantClear.
BSTR Wide(const char* text)
{
    const std::u16string units = tidemark::com::Utf8ToUtf16(text ? text : "");
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(units.data()), static_cast<UINT>(units.size()));
}

// Creates the key when it is missing. A failure is not reported; the setting then simply stays as
// it was. For text, the size has to count the terminating NUL.
void WriteSetting(const char* key, const char* name, DWORD type, const BYTE* data, DWORD size)
{
    HKEY handle = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(handle, name, 0, type, data, size);
    RegCloseKey(handle);
}

}  // namespace

// Switches off the user's own style sheet, colours and fonts and switches inline images on, so
// that pages show with their own formatting. The values belong to the user's browser settings and
// thus also affect other programs that use the engine. CreateEditor calls this before it makes the
// browser view.
void ApplyBrowserSettings()
{
    const DWORD zero = 0;
    const auto* zeroBytes = reinterpret_cast<const BYTE*>(&zero);
    WriteSetting("Software\\Microsoft\\Internet Explorer\\Styles", "Use My Stylesheet", REG_DWORD, zeroBytes, sizeof zero);
    WriteSetting("Software\\Microsoft\\Internet Explorer\\Settings", "Always Use My Colors", REG_DWORD, zeroBytes, sizeof zero);
    WriteSetting("Software\\Microsoft\\Internet Explorer\\Settings", "Always Use My Font Face", REG_DWORD, zeroBytes, sizeof zero);
    WriteSetting("Software\\Microsoft\\Internet Explorer\\Settings", "Always Use My Font Size", REG_DWORD, zeroBytes, sizeof zero);
    // The 4 bytes are the three letters and the NUL.
    WriteSetting("Software\\Microsoft\\Internet Explorer\\Main", "Display Inline Images", REG_SZ,
                 reinterpret_cast<const BYTE*>("yes"), 4);
}

// --- the source pane ---------------------------------------------------------------

CSourceEditWnd::~CSourceEditWnd()
{
    // The window has to go before the libraries: its procedure lives in the loaded DLL, and
    // unloading that first would leave the window calling code that is gone.
    if (GetSafeHwnd())
        DestroyWindow();
    if (m_richEdit20)
        ::FreeLibrary(m_richEdit20);
    if (m_richEdit10)
        ::FreeLibrary(m_richEdit10);
}

// Loading the library is what registers the window class, so it must come before CreateEx. The
// newer control is preferred; the older library is tried only when the first is missing, and its
// class has another name. The handles are kept for the destructor to free.
BOOL CSourceEditWnd::Create(const RECT& rect, CWnd* parent, UINT id)
{
    const char* windowClass = "RichEdit20A";
    m_richEdit20 = ::LoadLibraryA("RICHED20.DLL");
    if (!m_richEdit20) {
        m_richEdit10 = ::LoadLibraryA("RICHED32.DLL");
        if (!m_richEdit10)
            return FALSE;
        windowClass = "RICHEDIT";
    }
    return CreateEx(WS_EX_CLIENTEDGE, windowClass, "",
                    // (ES_DISABLENOSCROLL shares its bit with ES_NUMBER here: left out, the pane takes any text.)
                    WS_CHILD | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                        ES_WANTRETURN,
                    rect, parent, id);
}

// --- the rendering surface ---------------------------------------------------------

namespace {
constexpr const char* kSurfaceProperty = "CEditSurfaceWnd";
}  // namespace

CEditSurfaceWnd::~CEditSurfaceWnd() { Detach(); }

// Puts SurfaceProc in front of the window's own procedure, after letting go of any window hooked
// before. The window holds a bare pointer to this object, so the object has to detach before it
// goes, as its destructor does.
BOOL CEditSurfaceWnd::Attach(HWND surface, CHtmlEditor* editor)
{
    Detach();
    if (!surface || !::IsWindow(surface) || !editor)
        return FALSE;
    m_editor = editor;
    m_hWnd = surface;
    ::SetPropA(surface, kSurfaceProperty, this);
    // The property set above must be in place first, because SurfaceProc looks up its object there
    // from the first message after the swap.
    m_previous = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(surface, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CEditSurfaceWnd::SurfaceProc)));
    // Without a former procedure there is nothing to forward messages to, so the hook counts as
    // failed.
    if (!m_previous) {
        ::RemovePropA(surface, kSurfaceProperty);
        m_hWnd = nullptr;
        return FALSE;
    }
    return TRUE;
}

// May run more than once: the cleared handle turns a second call into a no-op. Attach, the
// destructor, OnDestroy and the window's last message all lead here.
void CEditSurfaceWnd::Detach()
{
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        // Only while the procedure is still ours: whoever took it after us keeps it.
        if (::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&CEditSurfaceWnd::SurfaceProc))
            ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
        ::RemovePropA(m_hWnd, kSurfaceProperty);
    }
    m_hWnd = nullptr;
    m_previous = nullptr;
}

LRESULT CALLBACK CEditSurfaceWnd::SurfaceProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = static_cast<CEditSurfaceWnd*>(::GetPropA(hWnd, kSurfaceProperty));
    // Covers a message that arrives with no object registered for the window; it gets the default
    // handling.
    if (!self || self->m_hWnd != hWnd)
        return ::DefWindowProcA(hWnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // The window goes: its own procedure ends it.
        const WNDPROC previous = self->m_previous;
        // Detach clears m_previous, which is why the procedure was copied out first for the call
        // below.
        self->Detach();
        return ::CallWindowProcA(previous, hWnd, message, wParam, lParam);
    }
    return self->WindowProc(message, wParam, lParam);
}

LRESULT CEditSurfaceWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    CHtmlEditor* editor = m_editor;
    // The browser's own menu belongs to browsing and the source view, not to editing.
    if (message == WM_CONTEXTMENU && !editor->m_sourceView && editor->m_document.IsDesignMode())
        return 0;
    const HWND hWnd = m_hWnd;
    // The browser handles the message before the editor reacts, so a paste has been carried out by
    // the time its clean-up is scheduled.
    const LRESULT result = ::CallWindowProcA(m_previous, hWnd, message, wParam, lParam);
    if (message == WM_KILLFOCUS)
        editor->Notify(kEditorLostFocus, false);
    else if (message == WM_COMMAND && LOWORD(wParam) == IDM_PASTE)
        editor->ScheduleCleanup();
    return result;
}

// --- the editor -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CHtmlEditor, CHtmlEditView)

BEGIN_MESSAGE_MAP(CHtmlEditor, CHtmlEditView)
    ON_WM_MOUSEACTIVATE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CHtmlEditor::CHtmlEditor() = default;

CHtmlEditor::~CHtmlEditor()
{
    if (GetSafeHwnd())
        KillTimer(TimerId());
}

// Builds the editor in the place of a placeholder control, which it hides. TRUE means only that
// the windows exist and the first navigation has begun; the document is usable later, once
// LoadPoll has set m_ready. The placeholder and the parent are required, while a null notify
// window just means that no notices are sent.
BOOL CHtmlEditor::CreateEditor(CWnd* placeholder, CWnd* notify, CWnd* parent, BOOL bodyOnly, BOOL themed, BOOL designMode)
{
    m_placeholder = placeholder;
    m_notify = notify;
    m_parent = parent;
    m_bodyOnly = bodyOnly;
    m_themed = themed;
    m_designMode = designMode;
    m_ready = FALSE;
    m_cleanupPending = FALSE;
    m_firstNavigationDone = FALSE;
    if (!placeholder || !parent || !placeholder->GetSafeHwnd())
        return FALSE;

    CRect rect;
    placeholder->GetWindowRect(&rect);
    placeholder->ShowWindow(SW_HIDE);
    // GetWindowRect reports screen coordinates, but child windows are placed in the parent's
    // client area.
    parent->ScreenToClient(&rect);
    // Taken before the child windows are made, since their ids are built from it. The count never
    // goes down, so a later editor does not reuse the number of a closed one.
    m_instance = g_editorCount++;

    if (!m_source.Create(rect, parent, kSourcePaneBase + static_cast<UINT>(m_instance)))
        return FALSE;
    if (!m_font.CreateFont(12, 0, 0, 0, 400, FALSE, FALSE, FALSE, 134, 0, 0, 0, 0, "宋体"))
        return FALSE;
    ApplyBrowserSettings();
    if (!Create(nullptr, "DHtmlEditor", WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, parent,
                kViewBase + static_cast<UINT>(m_instance)))
        return FALSE;
    SetFont(&m_font, TRUE);
    m_source.SetFont(&m_font, TRUE);
    m_self = this;
    Navigate("about:blank");
    // The poll also covers a first document the engine reported while the
    // view was still being made.
    SetTimer(TimerId(), 100, nullptr);
    return TRUE;
}

// Looks at the live parts, not at m_ready. The surface is hooked in FirstNavigation, so this can
// be TRUE one or more polls before m_ready is set.
BOOL CHtmlEditor::IsReady()
{
    return m_surface.GetSafeHwnd() && m_document.IsValid() && m_source.GetSafeHwnd();
}

// A finished navigation may have brought a new document object, so its interfaces are taken again
// and the poll restarted to see it through loading.
void CHtmlEditor::OnNavigateComplete2(LPCSTR strURL)
{
    CHtmlEditView::OnNavigateComplete2(strURL);
    AttachDocument();
    SetTimer(TimerId(), 100, nullptr);
}

void CHtmlEditor::AttachDocument()
{
    if (IDispatch* document = GetHtmlDocument()) {
        m_document.Attach(document, this);
        // Attach holds references of its own through its queries, so the one that came with the
        // pointer is given back here.
        document->Release();
    }
}

// Runs once, at the first poll that finds a body in the blank page. Design mode is set before the
// start document is loaded, the same order SetMode keeps. The timer goes on running, and later
// polls wait for the start document.
void CHtmlEditor::FirstNavigation()
{
    m_firstNavigationDone = TRUE;
    if (IHTMLDocument2* document = m_document.Interface()) {
        BSTR mode = Wide(m_designMode ? "On" : "Off");
        document->put_designMode(mode);
        SysFreeString(mode);
    }
    LoadStartDocument();
    VARIANT on;
    VariantInit(&on);
    on.vt = VT_BOOL;
    on.boolVal = VARIANT_TRUE;
    m_document.Exec(IDM_KEEPSELECTION, on, FALSE);
    m_document.Exec(IDM_AUTOURLDETECT_MODE, on, FALSE);
    // The page is drawn in the browser control's own window.
    m_surface.Attach(m_wndBrowser.GetSafeHwnd(), this);
}

void CHtmlEditor::OnCommandStateChange(long nCommand, BOOL bEnable)
{
    CHtmlEditView::OnCommandStateChange(nCommand, bEnable);
    // The engine's word that the selection changed: the tool bar follows it.
    if (nCommand == CSC_UPDATECOMMANDS)
        Notify(kEditorUpdateUi, true);
}

BOOL CHtmlEditor::PreTranslateMessage(MSG* pMsg)
{
    // In the source view the keys belong to the text pane, so neither the paste check nor the
    // shortcuts below apply.
    if (pMsg->message != WM_KEYDOWN || m_sourceView)
        return CHtmlEditView::PreTranslateMessage(pMsg);
    const bool control = ::GetKeyState(VK_CONTROL) < 0;
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    // Shift or Alt makes a Ctrl combination something else. This also leaves AltGr alone, which
    // Windows reports as Ctrl with Alt, so characters typed with it are not mistaken for
    // shortcuts.
    const bool other = shift || ::GetKeyState(VK_MENU) < 0;
    const auto key = static_cast<UINT>(pMsg->wParam);
    // The engine pastes by itself on its paste keys: what it pastes is
    // cleaned once it has settled, as a paste through the command is.
    if ((control && !other && key == 'V') || (shift && !control && key == VK_INSERT))
        ScheduleCleanup();
    // strchr also matches the terminating NUL of its string, so a key code of 0 would pass without
    // the last test.
    const bool shortcut = control && !other && std::strchr("HNORSTXYZ", static_cast<int>(key)) && key != 0;
    // The space key is the engine's: it keeps runs of spaces itself (as
    // non-breaking spaces between plain ones), in order with the keys typed
    // before it, which a paste through a script could overtake.
    if (!shortcut || !m_document.IsDesignMode())
        return CHtmlEditView::PreTranslateMessage(pMsg);
    VARIANT zero;
    VariantInit(&zero);
    zero.vt = VT_I4;
    zero.lVal = 0;

    switch (key) {
    case 'H': ExecCommand(IDM_HORIZONTALLINE, zero, TRUE); break;
    case 'N': break;  // no new window
    case 'O': m_document.InsertColumn(TRUE); break;
    case 'R': m_document.InsertRow(TRUE); break;
    case 'S': SaveToFile(); break;
    case 'T': m_document.InsertTable(2, 2); break;
    case 'X': ExecCommand(IDM_CUT, zero, TRUE); break;
    case 'Y': ExecCommand(IDM_REDO, zero, TRUE); break;
    case 'Z': ExecCommand(IDM_UNDO, zero, TRUE); break;
    default: break;
    }
    // TRUE swallows the key, so the engine does not act on it a second time; for Ctrl+N that is
    // the whole effect.
    return TRUE;
}

LRESULT CHtmlEditor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == TimerId()) {
        LoadPoll();
        return 0;
    }
    return CHtmlEditView::WindowProc(message, wParam, lParam);
}

int CHtmlEditor::OnMouseActivate(CWnd*, UINT, UINT)
{
    // The view does not activate itself in a frame.
    return static_cast<int>(CWnd::DefWindowProc(WM_MOUSEACTIVATE, 0, 0));
}

void CHtmlEditor::OnDestroy()
{
    // The base view's destroy processing does not run; the timer goes with the window.
    KillTimer(TimerId());
    // WM_DESTROY reaches the view before its child windows are destroyed, so the browser's window
    // still exists and can get its own procedure back.
    m_surface.Detach();
}

// Takes one step at each timer tick: wait while the browser is busy, wait for a body, do the first
// set-up, then finish the load. Only the last step stops the timer, so each earlier return means
// another try after about 100 ms.
void CHtmlEditor::LoadPoll()
{
    if (GetBusy())
        return;
    if (!m_document.GetBody(FALSE).IsValid()) {
        // The engine may report the navigation before its new document
        // answers: take the document again until it does.
        AttachDocument();
        return;
    }
    if (!m_firstNavigationDone) {
        // This loads another document, so the rest has to wait for a later tick that finds the new
        // one ready.
        FirstNavigation();
        return;
    }
    // Stopped before the notices and the clean-up, since these may run a message loop, for example
    // in CleanUp's message box, and a running timer would enter this method again.
    KillTimer(TimerId());
    if (!m_ready) {
        // Set ahead of the notices, so that their handler can already call MovePanes, which does
        // nothing until then.
        m_ready = TRUE;
        Notify(kEditorFirstLoaded, false);
        Notify(kEditorCleaned, false);
    }
    if (m_cleanupPending) {
        // Cleared before the clean-up runs; a request made meanwhile sets it again and is not
        // lost.
        m_cleanupPending = FALSE;
        m_document.CleanUp();
    }
    Notify(kEditorLoaded, true);
    // A new document changes what the bar shows, as a moved caret does.
    Notify(kEditorUpdateUi, true);
}

// Setting a running timer again restarts its interval, so several pastes in quick succession end
// in one clean-up after the last. Without a window only the flag is set, and the next completed
// poll acts on it.
void CHtmlEditor::ScheduleCleanup()
{
    m_cleanupPending = TRUE;
    if (GetSafeHwnd())
        SetTimer(TimerId(), 100, nullptr);
}

// Posting returns at once and lets the owner react after the current message; sending waits until
// the owner has handled the code. Without a notify window the notice is dropped.
void CHtmlEditor::Notify(WPARAM code, bool post)
{
    if (!m_notify || !m_notify->GetSafeHwnd())
        return;
    if (post)
        ::PostMessage(m_notify->GetSafeHwnd(), WM_IDLEUPDATECMDUI, code, 0);
    else
        ::SendMessage(m_notify->GetSafeHwnd(), WM_IDLEUPDATECMDUI, code, 0);
}

void CHtmlEditor::LoadStartDocument()
{
    CString start;
    start.Format("<HTML><HEAD><META http-equiv=MSThemeCompatible content=%s></HEAD><BODY><P></P></BODY></HTML>",
                 m_themed ? "yes" : "no");
    m_document.LoadHtml(start);
}

// Entering the source view cleans the page and copies its HTML into the pane; leaving it writes
// the pane's text back. The designMode argument counts only in a call that stays out of the source
// view. With bodyOnly the body's inner HTML is exchanged, otherwise the whole document.
void CHtmlEditor::SetMode(BOOL sourceView, BOOL designMode)
{
    m_document.FixImageSources();
    if (sourceView != m_sourceView) {
        m_sourceView = sourceView;
        if (sourceView) {
            m_document.CleanUp();
            CString text = m_bodyOnly ? m_document.GetBody(TRUE).GetInnerHtml() : m_document.GetDocumentHtml();
            // Puts each break tag on a line of its own for reading: "a<BR>b" shows as "a" and,
            // below it, "<BR>b". The second call covers the lower-case spelling.
            text.Replace("<BR>", "\r\n<BR>");
            text.Replace("<br>", "\r\n<br>");
            m_source.SetWindowText(text);
        } else {
            CString text;
            m_source.GetWindowText(text);
            if (m_bodyOnly) {
                m_document.GetBody(TRUE).SetInnerHtml(text);
                // Setting the body's HTML loads no document and so schedules nothing; the clean-up
                // has to be run here. LoadHtml in the other branch schedules its own.
                m_document.CleanUp();
            } else {
                m_document.LoadHtml(text);
            }
        }
    } else if (!m_sourceView && m_document.IsDesignMode() != (designMode != FALSE)) {
        // Read out before the switch and loaded again after it, so that the page's current
        // content, edits included, carries over into the new mode.
        const CString text = m_document.GetDocumentHtml();
        if (IHTMLDocument2* document = m_document.Interface()) {
            BSTR mode = Wide(designMode ? "On" : "Off");
            document->put_designMode(mode);
            SysFreeString(mode);
        }
        m_document.LoadHtml(text);
    }
    ShowPanes(m_visible);
    Notify(kEditorUpdateUi, true);
}

// Shows one window at most: the source pane or the view when visible, the placeholder when not.
// SetMode passes the stored m_visible, so a mode change in a hidden editor only decides which pane
// appears later.
void CHtmlEditor::ShowPanes(BOOL visible)
{
    m_visible = visible;
    if (m_placeholder && m_placeholder->GetSafeHwnd())
        m_placeholder->ShowWindow(visible ? SW_HIDE : SW_SHOW);
    if (m_source.GetSafeHwnd())
        m_source.ShowWindow(visible && m_sourceView ? SW_SHOW : SW_HIDE);
    if (GetSafeHwnd())
        ShowWindow(visible && !m_sourceView ? SW_SHOW : SW_HIDE);
}

// Moves the hidden windows along with the shown one, so that whichever ShowPanes brings up next is
// already in place. Calls made before m_ready is set have no effect and are not remembered.
void CHtmlEditor::MovePanes(int x, int y, int width, int height, UINT flags)
{
    if (!m_ready)
        return;
    const UINT how = flags | SWP_NOZORDER | SWP_NOACTIVATE;
    SetWindowPos(nullptr, x, y, width, height, how);
    if (m_source.GetSafeHwnd())
        m_source.SetWindowPos(nullptr, x, y, width, height, how);
    if (m_placeholder && m_placeholder->GetSafeHwnd())
        m_placeholder->SetWindowPos(nullptr, x, y, width, height, how);
}

int CHtmlEditor::GetEditMode()
{
    // Tested first, because the page keeps its own design mode while the source pane covers it.
    if (m_sourceView)
        return kEditModeSource;
    return m_document.IsDesignMode() ? kEditModeDesign : kEditModeBrowse;
}

// The three mode codes are answered from the editor's own state, latched meaning switched on.
// Other commands get the engine's flags, but only in design mode; elsewhere 0 marks them as
// neither supported nor enabled.
DWORD CHtmlEditor::QueryCommandState(UINT command)
{
    switch (command) {
    case kEditModeBrowse:
        return m_document.IsDesignMode() ? 0 : OLECMDF_LATCHED;
    case kEditModeDesign:
        return m_document.IsDesignMode() ? OLECMDF_LATCHED : 0;
    case kEditModeSource:
        return m_sourceView ? OLECMDF_LATCHED : 0;
    default:
        return m_document.IsDesignMode() ? m_document.QueryStatus(command) : 0;
    }
}

BOOL CHtmlEditor::ExecCommand(UINT command, const VARIANT& argument, BOOL showUi)
{
    const BOOL done = m_document.Exec(command, argument, showUi);
    // The engine does not report a changed format by itself: the bar looks again.
    Notify(kEditorUpdateUi, true);
    return done;
}

BOOL CHtmlEditor::QueryCommandValue(UINT command, CString& value)
{
    // Left uninitialised on purpose: QueryValue initialises it before doing anything else.
    VARIANT result;
    if (!m_document.QueryValue(command, result)) {
        value.Empty();
        return FALSE;
    }
    value = VariantToText(result);
    VariantClear(&result);
    return TRUE;
}

void CHtmlEditor::Copy()
{
    // The view's window is offered the copy first, and an answer of 1 counts as done. After any
    // other answer the selection is put on the clipboard here.
    if (SendMessage(WM_COPY, kViewBase + static_cast<WPARAM>(m_instance), 0) != 1)
        m_document.CopySelection();
}

void CHtmlEditor::SaveToFile()
{
    VARIANT path;
    VariantInit(&path);
    path.vt = VT_BSTR;
    // The drive root the editor once wrote to is the file system's root
    // here: the file goes to the program's HTML folder instead.
    path.bstrVal = Wide(GetFolderPath(FOLDER_HTML) + kSaveFile);
    const BOOL saved = m_document.Exec(IDM_SAVEAS, path, TRUE);
    // Exec worked on a shallow copy of the argument, so the path string is still owned here and is
    // freed whether or not the save succeeded.
    VariantClear(&path);
    if (!saved)
        ::MessageBoxA(m_parent ? m_parent->GetSafeHwnd() : nullptr, "Error saving the file", "Error", MB_OK | MB_ICONERROR);
}
