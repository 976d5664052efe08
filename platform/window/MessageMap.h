/*
 * Builds static tables that pair a message, notification code and ID range with a small function
 * that calls a member of the mapped class. A class declares its two map getters in its body, then
 * lists rows between BEGIN_MESSAGE_MAP and END_MESSAGE_MAP, which also link the table to the base
 * class's. Each row function receives the target object and a MessageCall, unpacks the parameters,
 * and stores an answer in call.result where the message has one. Its own return value is separate:
 * TRUE means handled, FALSE means the message is still open to others.
 */
#pragma once
// The message-map macros. Each entry macro expands to one table row (with
// its trailing comma) holding a small function that cracks the message's
// parameters and calls the named handler of the class being mapped.
//
// Adding a window message: one line with TM_ON_WINDOW_MESSAGE, cracking
// wParam and lParam into the handler's arguments (see the list below), and
// the handler's default (calling Default()) in CWnd.
//
// Argument types named here (CWnd, CPoint, CDC, CMenu, CScrollBar) need only
// be complete where a macro is used.

#include "platform/base/Geometry.h"

// ---------------------------------------------------------------------------
// Tables

#define DECLARE_MESSAGE_MAP()                                                 \
protected:                                                                    \
    static const ::tidemark::window::MessageMap* GetThisMessageMap();         \
    const ::tidemark::window::MessageMap* GetMessageMap() const override;

// Opens the body of GetThisMessageMap and leaves the array initialiser unfinished, so only entry
// macros may follow until END_MESSAGE_MAP closes it. The aliases ThisClass and TheBaseClass let
// the rows and the closing macro name the classes without being told them again. The rows are
// written inside a member function, so their lambdas can call protected and private handlers of
// the class.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                    \
    const ::tidemark::window::MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const ::tidemark::window::MessageMap* theClass::GetThisMessageMap()                          \
    {                                                                                             \
        using ThisClass = theClass;                                                               \
        using TheBaseClass = baseClass;                                                           \
        static const ::tidemark::window::MessageMapEntry tmEntries[] = {

// The value-initialised entry marks the end of the rows, and it also keeps the array non-empty
// when a class maps nothing. The base is stored as the address of its getter, not as a finished
// map, so building this table does not build the base's. Both statics are made on the first call
// and live until the program ends.
#define END_MESSAGE_MAP()                                                                       \
            ::tidemark::window::MessageMapEntry{}};                                             \
        static const ::tidemark::window::MessageMap tmMap{&TheBaseClass::GetThisMessageMap, tmEntries}; \
        return &tmMap;                                                                          \
    }

// The handler body of an entry: `self` is the object (of the mapped class),
// `call` the message.
#define TM_MSG_HANDLER(...)                                                                  \
    [](CCmdTarget* tmTarget, ::tidemark::window::MessageCall& call) -> BOOL {                \
        [[maybe_unused]] auto* self = static_cast<ThisClass*>(tmTarget);                    \
        __VA_ARGS__                                                                          \
    }

// The zero code and IDs carry no information here, since the row is chosen by message number
// alone. The body is variadic so that commas in it survive macro expansion, and it has to return a
// BOOL on every path. For example, ON_WM_CLOSE() becomes a WM_CLOSE row whose body is
// "self->OnClose(); return TRUE;".
#define TM_ON_WINDOW_MESSAGE(msg, ...) \
    ::tidemark::window::MessageMapEntry{(msg), 0, 0, 0, nullptr, TM_MSG_HANDLER(__VA_ARGS__)},

// The ID range includes both ends, and a single ID is given as nID twice. IDs are cut to 16 bits,
// so an ID of -1 is stored as 65535. The code is only widened to UINT here; macros that need it
// cut to 16 bits do that before passing it in.
#define TM_ON_COMMAND_ENTRY(msg, code, nID, nLastID, ...)                                           \
    ::tidemark::window::MessageMapEntry{(msg), static_cast<UINT>(code), static_cast<WORD>(nID),    \
                                        static_cast<WORD>(nLastID), nullptr, TM_MSG_HANDLER(__VA_ARGS__)},

// ---------------------------------------------------------------------------
// Messages by number

// LRESULT memberFxn(WPARAM, LPARAM)
#define ON_MESSAGE(nMsg, memberFxn) \
    TM_ON_WINDOW_MESSAGE(nMsg, call.result = self->memberFxn(call.wParam, call.lParam); return TRUE;)

// A registered message: the variable is read when a message arrives, so the
// entry works whether the name was registered before or after the table was made.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                    \
    ::tidemark::window::MessageMapEntry{0, 0, 0, 0, &(nMessageVariable), TM_MSG_HANDLER(     \
        call.result = self->memberFxn(call.wParam, call.lParam); return TRUE;)},

// Thread messages of a CWinThread: void memberFxn(WPARAM, LPARAM)
#define ON_THREAD_MESSAGE(nMsg, memberFxn) \
    TM_ON_WINDOW_MESSAGE(nMsg, self->memberFxn(call.wParam, call.lParam); return TRUE;)
// Stores the address of the variable, so the variable must live as long as the table. Unlike
// ON_REGISTERED_MESSAGE, it leaves call.result alone, because the handler returns nothing.
#define ON_REGISTERED_THREAD_MESSAGE(nMessageVariable, memberFxn)                            \
    ::tidemark::window::MessageMapEntry{0, 0, 0, 0, &(nMessageVariable), TM_MSG_HANDLER(     \
        self->memberFxn(call.wParam, call.lParam); return TRUE;)},

// ---------------------------------------------------------------------------
// Commands and control notifications (WM_COMMAND)

// void memberFxn()
#define ON_COMMAND(nID, memberFxn) TM_ON_COMMAND_ENTRY(WM_COMMAND, CN_COMMAND, nID, nID, self->memberFxn(); return TRUE;)
// BOOL memberFxn(UINT nID): FALSE lets the routing go on
#define ON_COMMAND_EX(nID, memberFxn) \
    TM_ON_COMMAND_ENTRY(WM_COMMAND, CN_COMMAND, nID, nID, return self->memberFxn(call.id);)
// void memberFxn(UINT nID)
#define ON_COMMAND_RANGE(nID, nIDLast, memberFxn) \
    TM_ON_COMMAND_ENTRY(WM_COMMAND, CN_COMMAND, nID, nIDLast, self->memberFxn(call.id); return TRUE;)
// The handler's BOOL is returned as it is, so FALSE lets routing go on for that one ID even though
// the row covers the whole range. call.id tells the handler which ID it was.
#define ON_COMMAND_EX_RANGE(nID, nIDLast, memberFxn) \
    TM_ON_COMMAND_ENTRY(WM_COMMAND, CN_COMMAND, nID, nIDLast, return self->memberFxn(call.id);)

// void memberFxn(CCmdUI*)
#define TM_UPDATE_HANDLER(memberFxn)                          \
    auto* ui = static_cast<CCmdUI*>(call.extra);              \
    ui->m_bContinueRouting = FALSE;                           \
    self->memberFxn(ui);                                      \
    return !ui->m_bContinueRouting;
// The row shares WM_COMMAND and the ID with an ON_COMMAND row, so only the code keeps an update
// request apart from the command itself. Routing is set to stop before the handler runs; a handler
// that sets m_bContinueRouting to a nonzero value makes the row return FALSE, and the search goes
// on.
#define ON_UPDATE_COMMAND_UI(nID, memberFxn)                                                     \
    ::tidemark::window::MessageMapEntry{WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI),   \
                                        static_cast<WORD>(nID), static_cast<WORD>(nID), nullptr, \
                                        TM_MSG_HANDLER(TM_UPDATE_HANDLER(memberFxn))},
// One handler serves every ID from nID to nIDLast. It is passed only the CCmdUI, not call.id, so
// it has to learn from that object which item is being updated.
#define ON_UPDATE_COMMAND_UI_RANGE(nID, nIDLast, memberFxn)                                           \
    ::tidemark::window::MessageMapEntry{WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI),       \
                                        static_cast<WORD>(nID), static_cast<WORD>(nIDLast), nullptr, \
                                        TM_MSG_HANDLER(TM_UPDATE_HANDLER(memberFxn))},

// void memberFxn()
#define ON_CONTROL(wNotifyCode, nID, memberFxn) \
    TM_ON_COMMAND_ENTRY(WM_COMMAND, static_cast<WORD>(wNotifyCode), nID, nID, self->memberFxn(); return TRUE;)
// void memberFxn(UINT nID)
#define ON_CONTROL_RANGE(wNotifyCode, nID, nIDLast, memberFxn)                                   \
    TM_ON_COMMAND_ENTRY(WM_COMMAND, static_cast<WORD>(wNotifyCode), nID, nIDLast, self->memberFxn(call.id); \
                        return TRUE;)

// These shorthands fix the notification code and leave the rest to ON_CONTROL, so each handler
// takes no arguments and the row always reports the notification as handled. BN_CLICKED is 0 in
// the Windows API, the same value a menu choice carries in the high word of WM_COMMAND.
#define ON_BN_CLICKED(nID, memberFxn) ON_CONTROL(BN_CLICKED, nID, memberFxn)
#define ON_BN_DOUBLECLICKED(nID, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, nID, memberFxn)
#define ON_BN_SETFOCUS(nID, memberFxn) ON_CONTROL(BN_SETFOCUS, nID, memberFxn)
#define ON_BN_KILLFOCUS(nID, memberFxn) ON_CONTROL(BN_KILLFOCUS, nID, memberFxn)
// In Windows, EN_UPDATE comes before the altered text is drawn and EN_CHANGE after it, so a
// handler that resizes the control to fit belongs on EN_UPDATE. A handler for either that sets the
// control's text again can cause itself to be called again.
#define ON_EN_CHANGE(nID, memberFxn) ON_CONTROL(EN_CHANGE, nID, memberFxn)
#define ON_EN_UPDATE(nID, memberFxn) ON_CONTROL(EN_UPDATE, nID, memberFxn)
#define ON_EN_SETFOCUS(nID, memberFxn) ON_CONTROL(EN_SETFOCUS, nID, memberFxn)
#define ON_EN_KILLFOCUS(nID, memberFxn) ON_CONTROL(EN_KILLFOCUS, nID, memberFxn)
#define ON_EN_MAXTEXT(nID, memberFxn) ON_CONTROL(EN_MAXTEXT, nID, memberFxn)
#define ON_EN_HSCROLL(nID, memberFxn) ON_CONTROL(EN_HSCROLL, nID, memberFxn)
#define ON_EN_VSCROLL(nID, memberFxn) ON_CONTROL(EN_VSCROLL, nID, memberFxn)
// Codes are unique only within one kind of control: LBN_SELCHANGE and CBN_SELCHANGE are both 1.
// The control ID is therefore what separates a list box row from a combo box row, and a wrong ID
// can match a different control without any compile error.
#define ON_LBN_SELCHANGE(nID, memberFxn) ON_CONTROL(LBN_SELCHANGE, nID, memberFxn)
#define ON_LBN_DBLCLK(nID, memberFxn) ON_CONTROL(LBN_DBLCLK, nID, memberFxn)
#define ON_LBN_SELCANCEL(nID, memberFxn) ON_CONTROL(LBN_SELCANCEL, nID, memberFxn)
#define ON_LBN_SETFOCUS(nID, memberFxn) ON_CONTROL(LBN_SETFOCUS, nID, memberFxn)
#define ON_LBN_KILLFOCUS(nID, memberFxn) ON_CONTROL(LBN_KILLFOCUS, nID, memberFxn)
// CBN_SELENDOK and CBN_SELENDCANCEL tell whether the user accepted or abandoned a choice, which
// CBN_CLOSEUP alone does not say.
#define ON_CBN_SELCHANGE(nID, memberFxn) ON_CONTROL(CBN_SELCHANGE, nID, memberFxn)
#define ON_CBN_DBLCLK(nID, memberFxn) ON_CONTROL(CBN_DBLCLK, nID, memberFxn)
#define ON_CBN_SETFOCUS(nID, memberFxn) ON_CONTROL(CBN_SETFOCUS, nID, memberFxn)
#define ON_CBN_KILLFOCUS(nID, memberFxn) ON_CONTROL(CBN_KILLFOCUS, nID, memberFxn)
#define ON_CBN_EDITCHANGE(nID, memberFxn) ON_CONTROL(CBN_EDITCHANGE, nID, memberFxn)
#define ON_CBN_EDITUPDATE(nID, memberFxn) ON_CONTROL(CBN_EDITUPDATE, nID, memberFxn)
#define ON_CBN_DROPDOWN(nID, memberFxn) ON_CONTROL(CBN_DROPDOWN, nID, memberFxn)
#define ON_CBN_CLOSEUP(nID, memberFxn) ON_CONTROL(CBN_CLOSEUP, nID, memberFxn)
#define ON_CBN_SELENDOK(nID, memberFxn) ON_CONTROL(CBN_SELENDOK, nID, memberFxn)
#define ON_CBN_SELENDCANCEL(nID, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, nID, memberFxn)
// Static controls often share the ID -1, which is stored as 65535. One row would then answer for
// all of them, so a static that needs its own handler needs its own ID.
#define ON_STN_CLICKED(nID, memberFxn) ON_CONTROL(STN_CLICKED, nID, memberFxn)
#define ON_STN_DBLCLK(nID, memberFxn) ON_CONTROL(STN_DBLCLK, nID, memberFxn)

// ---------------------------------------------------------------------------
// Notifications (WM_NOTIFY)

#define TM_NOTIFY_ARGS static_cast<AFX_NOTIFY*>(call.extra)->pNMHDR, static_cast<AFX_NOTIFY*>(call.extra)->pResult

// void memberFxn(NMHDR*, LRESULT*)
#define ON_NOTIFY(wNotifyCode, nID, memberFxn) \
    TM_ON_COMMAND_ENTRY(WM_NOTIFY, static_cast<WORD>(wNotifyCode), nID, nID, self->memberFxn(TM_NOTIFY_ARGS); return TRUE;)
// void memberFxn(UINT nID, NMHDR*, LRESULT*)
#define ON_NOTIFY_RANGE(wNotifyCode, nID, nIDLast, memberFxn)                                              \
    TM_ON_COMMAND_ENTRY(WM_NOTIFY, static_cast<WORD>(wNotifyCode), nID, nIDLast,                         \
                        self->memberFxn(call.id, TM_NOTIFY_ARGS); return TRUE;)
// BOOL memberFxn(UINT nID, NMHDR*, LRESULT*): FALSE lets the routing go on
#define ON_NOTIFY_EX(wNotifyCode, nID, memberFxn) \
    TM_ON_COMMAND_ENTRY(WM_NOTIFY, static_cast<WORD>(wNotifyCode), nID, nID, return self->memberFxn(call.id, TM_NOTIFY_ARGS);)
// The code is cut to 16 bits, so a negative one such as NM_CLICK, which is -2, is stored as 65534.
// The handler gets the ID, the header and the result pointer, and writes any answer through that
// pointer, as call.result is not set here. Its BOOL decides whether routing goes on.
#define ON_NOTIFY_EX_RANGE(wNotifyCode, nID, nIDLast, memberFxn)        \
    TM_ON_COMMAND_ENTRY(WM_NOTIFY, static_cast<WORD>(wNotifyCode), nID, nIDLast, \
                        return self->memberFxn(call.id, TM_NOTIFY_ARGS);)

// ---------------------------------------------------------------------------
// Reflection: a control handles its own notifications and owner-draw
// messages, which its parent hands back to it first.

// void memberFxn(NMHDR*, LRESULT*)
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                                \
    TM_ON_COMMAND_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, static_cast<WORD>(wNotifyCode), 0, 0,     \
                        self->memberFxn(TM_NOTIFY_ARGS); return TRUE;)
// BOOL memberFxn(NMHDR*, LRESULT*): FALSE lets the parent handle it as well
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn)                                             \
    TM_ON_COMMAND_ENTRY(WM_REFLECT_BASE + WM_NOTIFY, static_cast<WORD>(wNotifyCode), 0, 0,     \
                        return self->memberFxn(TM_NOTIFY_ARGS);)
// void memberFxn()
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn)                                                \
    TM_ON_COMMAND_ENTRY(WM_REFLECT_BASE + WM_COMMAND, static_cast<WORD>(wNotifyCode), 0, 0,     \
                        self->memberFxn(); return TRUE;)
// BOOL memberFxn()
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn)                                             \
    TM_ON_COMMAND_ENTRY(WM_REFLECT_BASE + WM_COMMAND, static_cast<WORD>(wNotifyCode), 0, 0,     \
                        return self->memberFxn();)

// HBRUSH CtlColor(CDC*, UINT nCtlColor): a null brush leaves the colours to the parent
#define ON_WM_CTLCOLOR_REFLECT()                                                                   \
    TM_ON_WINDOW_MESSAGE(WM_REFLECT_BASE + WM_CTLCOLOR,                                            \
        auto* ctl = reinterpret_cast<AFX_CTLCOLOR*>(call.lParam);                                  \
        HBRUSH brush = self->CtlColor(CDC::FromHandle(ctl->hDC), ctl->nCtlType);                   \
        if (!brush) return FALSE;                                                                  \
        call.result = reinterpret_cast<LRESULT>(brush); return TRUE;)
// void DrawItem(LPDRAWITEMSTRUCT)
#define ON_WM_DRAWITEM_REFLECT()                                                                   \
    TM_ON_WINDOW_MESSAGE(WM_REFLECT_BASE + WM_DRAWITEM,                                            \
        self->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(call.lParam)); call.result = TRUE; return TRUE;)
// void MeasureItem(LPMEASUREITEMSTRUCT)
#define ON_WM_MEASUREITEM_REFLECT()                                                                \
    TM_ON_WINDOW_MESSAGE(WM_REFLECT_BASE + WM_MEASUREITEM,                                         \
        self->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(call.lParam)); call.result = TRUE; return TRUE;)
// void HScroll(UINT nSBCode, UINT nPos)
#define ON_WM_HSCROLL_REFLECT()                                                                    \
    TM_ON_WINDOW_MESSAGE(WM_REFLECT_BASE + WM_HSCROLL,                                             \
        self->HScroll(LOWORD(call.wParam), HIWORD(call.wParam)); return TRUE;)
// The scroll code is in the low word and the position in the high word, so the position is limited
// to 0 to 65535. The control's own handle in lParam is not passed on, since the control is the
// object being called.
#define ON_WM_VSCROLL_REFLECT()                                                                    \
    TM_ON_WINDOW_MESSAGE(WM_REFLECT_BASE + WM_VSCROLL,                                             \
        self->VScroll(LOWORD(call.wParam), HIWORD(call.wParam)); return TRUE;)

// ---------------------------------------------------------------------------
// Window messages with cracked parameters. Each calls the handler of the
// same name that CWnd declares.

#define TM_CRACK_VOID(msg, handler) TM_ON_WINDOW_MESSAGE(msg, self->handler(); return TRUE;)
// Passes wParam whole, because its meaning depends on the message: held keys and buttons for
// client-area mouse messages, a hit-test code for the WM_NC ones. The unpacking of x and y from
// lParam is left to the CPoint constructor.
#define TM_CRACK_POINT(msg, handler) \
    TM_ON_WINDOW_MESSAGE(msg, self->handler(static_cast<UINT>(call.wParam), CPoint(call.lParam)); return TRUE;)
// Splits lParam into a repeat count and flags. For a first press of the A key, lParam 0x001E0001
// gives a count of 1 and flags 0x1E, the scan code; on release, 0xC01E0001 gives flags 0xC01E,
// with the two top bits set.
#define TM_CRACK_KEY(msg, handler)                                                                   \
    TM_ON_WINDOW_MESSAGE(msg, self->handler(static_cast<UINT>(call.wParam), LOWORD(call.lParam),     \
                                            HIWORD(call.lParam)); return TRUE;)

// The handler's return value matters to the sender: in Windows, -1 from OnCreate makes window
// creation fail and 0 lets it go on.
#define ON_WM_CREATE() \
    TM_ON_WINDOW_MESSAGE(WM_CREATE, call.result = self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(call.lParam)); return TRUE;)
// The convention differs from OnCreate: here a zero result is the one that stops creation, so
// returning 0 for success would be wrong.
#define ON_WM_NCCREATE() \
    TM_ON_WINDOW_MESSAGE(WM_NCCREATE, call.result = self->OnNcCreate(reinterpret_cast<LPCREATESTRUCT>(call.lParam)); return TRUE;)
// Rows without parameters leave call.result untouched and always count as handled. WM_DESTROY
// reaches a window before its children are destroyed and WM_NCDESTROY after, so work that still
// needs the children belongs in OnDestroy.
#define ON_WM_DESTROY() TM_CRACK_VOID(WM_DESTROY, OnDestroy)
#define ON_WM_NCDESTROY() TM_CRACK_VOID(WM_NCDESTROY, OnNcDestroy)
#define ON_WM_CLOSE() TM_CRACK_VOID(WM_CLOSE, OnClose)
// The timer ID keeps its full pointer width, so an ID made from an address survives on 64-bit
// builds.
#define ON_WM_TIMER() TM_ON_WINDOW_MESSAGE(WM_TIMER, self->OnTimer(static_cast<UINT_PTR>(call.wParam)); return TRUE;)
// Width and height are unsigned words: lParam 0x02580320 gives 800 by 600. These are client-area
// sizes, and both are 0 when the window is minimised.
#define ON_WM_SIZE()                                                                                  \
    TM_ON_WINDOW_MESSAGE(WM_SIZE, self->OnSize(static_cast<UINT>(call.wParam), LOWORD(call.lParam),   \
                                               HIWORD(call.lParam)); return TRUE;)
// Uses the signed macros because a window may lie left of or above the origin. An x of -10 travels
// as 0xFFF6; LOWORD would turn it into 65526.
#define ON_WM_MOVE() \
    TM_ON_WINDOW_MESSAGE(WM_MOVE, self->OnMove(GET_X_LPARAM(call.lParam), GET_Y_LPARAM(call.lParam)); return TRUE;)
// The handler edits the caller's rectangle in place, and the result of TRUE tells the sender that
// the message was processed. OnMoving works the same way.
#define ON_WM_SIZING() \
    TM_ON_WINDOW_MESSAGE(WM_SIZING, self->OnSizing(static_cast<UINT>(call.wParam), reinterpret_cast<LPRECT>(call.lParam)); call.result = TRUE; return TRUE;)
#define ON_WM_MOVING() \
    TM_ON_WINDOW_MESSAGE(WM_MOVING, self->OnMoving(static_cast<UINT>(call.wParam), reinterpret_cast<LPRECT>(call.lParam)); call.result = TRUE; return TRUE;)
// The answer goes back through the structure lParam points to, so the handler changes only the
// limits it cares about. The pointer is good only during the call, as for the WINDOWPOS rows
// below.
#define ON_WM_GETMINMAXINFO() \
    TM_ON_WINDOW_MESSAGE(WM_GETMINMAXINFO, self->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(call.lParam)); return TRUE;)
#define ON_WM_WINDOWPOSCHANGING() \
    TM_ON_WINDOW_MESSAGE(WM_WINDOWPOSCHANGING, self->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(call.lParam)); return TRUE;)
#define ON_WM_WINDOWPOSCHANGED() \
    TM_ON_WINDOW_MESSAGE(WM_WINDOWPOSCHANGED, self->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(call.lParam)); return TRUE;)
// In Windows, lParam is 0 when the message comes from a ShowWindow call, and otherwise gives the
// reason, such as the owner being minimised.
#define ON_WM_SHOWWINDOW() \
    TM_ON_WINDOW_MESSAGE(WM_SHOWWINDOW, self->OnShowWindow(static_cast<BOOL>(call.wParam), static_cast<UINT>(call.lParam)); return TRUE;)
#define ON_WM_ENABLE() TM_ON_WINDOW_MESSAGE(WM_ENABLE, self->OnEnable(static_cast<BOOL>(call.wParam)); return TRUE;)
// The low word of wParam is the kind of activation and the high word is nonzero when the window is
// minimised. Casting the whole wParam to the state would mix the two.
#define ON_WM_ACTIVATE()                                                                             \
    TM_ON_WINDOW_MESSAGE(WM_ACTIVATE, self->OnActivate(LOWORD(call.wParam),                           \
        CWnd::FromHandle(reinterpret_cast<HWND>(call.lParam)), static_cast<BOOL>(HIWORD(call.wParam))); return TRUE;)
#define ON_WM_ACTIVATEAPP() \
    TM_ON_WINDOW_MESSAGE(WM_ACTIVATEAPP, self->OnActivateApp(static_cast<BOOL>(call.wParam), static_cast<DWORD>(call.lParam)); return TRUE;)
// The result decides whether the click activates the window and whether it is then passed on, so
// the handler's value must reach call.result. The low word of lParam is the hit-test code and the
// high word the mouse message.
#define ON_WM_MOUSEACTIVATE()                                                                           \
    TM_ON_WINDOW_MESSAGE(WM_MOUSEACTIVATE, call.result = self->OnMouseActivate(                          \
        CWnd::FromHandle(reinterpret_cast<HWND>(call.wParam)), LOWORD(call.lParam), HIWORD(call.lParam)); return TRUE;)
// wParam names the other window, the one losing the focus; in ON_WM_KILLFOCUS it is the one
// gaining it. Either may be null in Windows.
#define ON_WM_SETFOCUS() \
    TM_ON_WINDOW_MESSAGE(WM_SETFOCUS, self->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(call.wParam))); return TRUE;)
#define ON_WM_KILLFOCUS() \
    TM_ON_WINDOW_MESSAGE(WM_KILLFOCUS, self->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(call.wParam))); return TRUE;)
// The window gaining the capture is in lParam, not in wParam as with the focus messages.
#define ON_WM_CAPTURECHANGED() \
    TM_ON_WINDOW_MESSAGE(WM_CAPTURECHANGED, self->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(call.lParam))); return TRUE;)
#define ON_WM_CANCELMODE() TM_CRACK_VOID(WM_CANCELMODE, OnCancelMode)
#define ON_WM_SETCURSOR()                                                                           \
    TM_ON_WINDOW_MESSAGE(WM_SETCURSOR, call.result = self->OnSetCursor(                               \
        CWnd::FromHandle(reinterpret_cast<HWND>(call.wParam)), LOWORD(call.lParam), HIWORD(call.lParam)); return TRUE;)
#define ON_WM_PAINT() TM_CRACK_VOID(WM_PAINT, OnPaint)
// A nonzero result tells Windows that the background has been erased; zero leaves it marked for
// erasing at the next paint.
#define ON_WM_ERASEBKGND() \
    TM_ON_WINDOW_MESSAGE(WM_ERASEBKGND, call.result = self->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(call.wParam))); return TRUE;)
#define ON_WM_NCPAINT() TM_CRACK_VOID(WM_NCPAINT, OnNcPaint)
#define ON_WM_NCACTIVATE() \
    TM_ON_WINDOW_MESSAGE(WM_NCACTIVATE, call.result = self->OnNcActivate(static_cast<BOOL>(call.wParam)); return TRUE;)
// The point is in screen coordinates, so the handler must convert it before comparing it with
// client positions.
#define ON_WM_NCHITTEST() \
    TM_ON_WINDOW_MESSAGE(WM_NCHITTEST, call.result = static_cast<LRESULT>(self->OnNcHitTest(CPoint(call.lParam))); return TRUE;)
// The handler answers by changing the rectangles through the pointer. When wParam is FALSE,
// Windows passes a single RECT in lParam, so only the first rectangle of the structure may be
// touched then.
#define ON_WM_NCCALCSIZE()                                                                       \
    TM_ON_WINDOW_MESSAGE(WM_NCCALCSIZE, self->OnNcCalcSize(static_cast<BOOL>(call.wParam),        \
        reinterpret_cast<NCCALCSIZE_PARAMS*>(call.lParam)); return TRUE;)
// For the WM_NC mouse rows the first argument is a hit-test code, not key flags, and the point is
// in screen coordinates.
#define ON_WM_NCMOUSEMOVE() TM_CRACK_POINT(WM_NCMOUSEMOVE, OnNcMouseMove)
#define ON_WM_NCLBUTTONDOWN() TM_CRACK_POINT(WM_NCLBUTTONDOWN, OnNcLButtonDown)
#define ON_WM_NCLBUTTONUP() TM_CRACK_POINT(WM_NCLBUTTONUP, OnNcLButtonUp)
#define ON_WM_NCLBUTTONDBLCLK() TM_CRACK_POINT(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
#define ON_WM_NCRBUTTONDOWN() TM_CRACK_POINT(WM_NCRBUTTONDOWN, OnNcRButtonDown)
#define ON_WM_NCRBUTTONUP() TM_CRACK_POINT(WM_NCRBUTTONUP, OnNcRButtonUp)
#define ON_WM_NCRBUTTONDBLCLK() TM_CRACK_POINT(WM_NCRBUTTONDBLCLK, OnNcRButtonDblClk)

// All seven WM_CTLCOLORxxx messages reach one handler:
// HBRUSH OnCtlColor(CDC*, CWnd*, UINT nCtlColor)
#define TM_CTLCOLOR_ENTRY(msg)                                                                       \
    TM_ON_WINDOW_MESSAGE(msg, call.result = reinterpret_cast<LRESULT>(self->OnCtlColor(               \
        CDC::FromHandle(reinterpret_cast<HDC>(call.wParam)), CWnd::FromHandle(reinterpret_cast<HWND>(call.lParam)), \
        call.message - WM_CTLCOLORMSGBOX)); return TRUE;)
// One use adds seven rows. The type passed to OnCtlColor is the distance from WM_CTLCOLORMSGBOX,
// which works because the seven messages are numbered in a row: WM_CTLCOLORSTATIC, 0x0138, less
// 0x0132 gives 6. The brush returned becomes the result.
#define ON_WM_CTLCOLOR()                                                                             \
    TM_CTLCOLOR_ENTRY(WM_CTLCOLORMSGBOX) TM_CTLCOLOR_ENTRY(WM_CTLCOLOREDIT)                          \
    TM_CTLCOLOR_ENTRY(WM_CTLCOLORLISTBOX) TM_CTLCOLOR_ENTRY(WM_CTLCOLORBTN)                          \
    TM_CTLCOLOR_ENTRY(WM_CTLCOLORDLG) TM_CTLCOLOR_ENTRY(WM_CTLCOLORSCROLLBAR)                        \
    TM_CTLCOLOR_ENTRY(WM_CTLCOLORSTATIC)

// The first argument is a virtual-key code for the key-down and key-up rows, but a character code
// for the CHAR and DEADCHAR rows, so the two must not be compared.
#define ON_WM_KEYDOWN() TM_CRACK_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() TM_CRACK_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() TM_CRACK_KEY(WM_CHAR, OnChar)
#define ON_WM_DEADCHAR() TM_CRACK_KEY(WM_DEADCHAR, OnDeadChar)
// The SYS rows cover keys pressed with Alt. They count as handled once mapped, so a handler that
// does not call the default loses the system's treatment, such as Alt+F4.
#define ON_WM_SYSKEYDOWN() TM_CRACK_KEY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() TM_CRACK_KEY(WM_SYSKEYUP, OnSysKeyUp)
#define ON_WM_SYSCHAR() TM_CRACK_KEY(WM_SYSCHAR, OnSysChar)

// The first argument holds MK_ flags for the buttons and keys held down, and the point is in
// client coordinates.
#define ON_WM_MOUSEMOVE() TM_CRACK_POINT(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() TM_CRACK_POINT(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() TM_CRACK_POINT(WM_LBUTTONUP, OnLButtonUp)
// In Windows a double click arrives as down, up, double click, up, so OnLButtonDown has already
// run once, and the second press comes here instead of there.
#define ON_WM_LBUTTONDBLCLK() TM_CRACK_POINT(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() TM_CRACK_POINT(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() TM_CRACK_POINT(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() TM_CRACK_POINT(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() TM_CRACK_POINT(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() TM_CRACK_POINT(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MBUTTONDBLCLK() TM_CRACK_POINT(WM_MBUTTONDBLCLK, OnMButtonDblClk)
#define ON_WM_MOUSEHOVER() TM_CRACK_POINT(WM_MOUSEHOVER, OnMouseHover)
#define ON_WM_MOUSELEAVE() TM_CRACK_VOID(WM_MOUSELEAVE, OnMouseLeave)
// The distance is signed, and HIWORD is not: one notch back travels as 0xFF88, which is 65416
// until the cast to short makes it -120. The point is in screen coordinates, unlike those of the
// button rows.
#define ON_WM_MOUSEWHEEL()                                                                        \
    TM_ON_WINDOW_MESSAGE(WM_MOUSEWHEEL, call.result = self->OnMouseWheel(LOWORD(call.wParam),      \
        static_cast<short>(HIWORD(call.wParam)), CPoint(call.lParam)); return TRUE;)

// In Windows, lParam is zero when the window's own scroll bar sent the message, so the handler's
// third argument is then whatever CWnd::FromHandle gives for a null handle. The position is one
// 16-bit word.
#define ON_WM_HSCROLL()                                                                            \
    TM_ON_WINDOW_MESSAGE(WM_HSCROLL, self->OnHScroll(LOWORD(call.wParam), HIWORD(call.wParam),      \
        reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(call.lParam)))); return TRUE;)
#define ON_WM_VSCROLL()                                                                            \
    TM_ON_WINDOW_MESSAGE(WM_VSCROLL, self->OnVScroll(LOWORD(call.wParam), HIWORD(call.wParam),      \
        reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(call.lParam)))); return TRUE;)

// When the menu is asked for from the keyboard, Windows sends -1 in lParam, so the handler must
// not take the point for a mouse position without checking.
#define ON_WM_CONTEXTMENU()                                                                        \
    TM_ON_WINDOW_MESSAGE(WM_CONTEXTMENU, self->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(call.wParam)), \
        CPoint(call.lParam)); return TRUE;)
// wParam is passed whole. Windows uses its low four bits itself, so a handler should compare nID &
// 0xFFF0 with the SC_ values.
#define ON_WM_SYSCOMMAND() \
    TM_ON_WINDOW_MESSAGE(WM_SYSCOMMAND, self->OnSysCommand(static_cast<UINT>(call.wParam), call.lParam); return TRUE;)
#define ON_WM_INITMENU() \
    TM_ON_WINDOW_MESSAGE(WM_INITMENU, self->OnInitMenu(CMenu::FromHandle(reinterpret_cast<HMENU>(call.wParam))); return TRUE;)
// The low word of lParam is the popup's position in its parent menu, and the high word is nonzero
// for the system menu.
#define ON_WM_INITMENUPOPUP()                                                                      \
    TM_ON_WINDOW_MESSAGE(WM_INITMENUPOPUP, self->OnInitMenuPopup(                                 \
        CMenu::FromHandle(reinterpret_cast<HMENU>(call.wParam)), LOWORD(call.lParam),            \
        static_cast<BOOL>(HIWORD(call.lParam))); return TRUE;)
// The menu stays a raw HMENU here, unlike in the other menu rows. When a menu closes, Windows
// sends flags of 0xFFFF with a null handle, so the handler must check before using it.
#define ON_WM_MENUSELECT()                                                                         \
    TM_ON_WINDOW_MESSAGE(WM_MENUSELECT, self->OnMenuSelect(LOWORD(call.wParam), HIWORD(call.wParam), \
        reinterpret_cast<HMENU>(call.lParam)); return TRUE;)
// The result packs an action in its high word and an item position in its low word, so the
// handler's value is passed back whole.
#define ON_WM_MENUCHAR()                                                                           \
    TM_ON_WINDOW_MESSAGE(WM_MENUCHAR, call.result = self->OnMenuChar(LOWORD(call.wParam),          \
        HIWORD(call.wParam), CMenu::FromHandle(reinterpret_cast<HMENU>(call.lParam))); return TRUE;)
// The handler returns nothing and answers through the structure, so the row sets the result to
// TRUE for it. The ID is 0 when a menu item is asking.
#define ON_WM_MEASUREITEM()                                                                        \
    TM_ON_WINDOW_MESSAGE(WM_MEASUREITEM, self->OnMeasureItem(static_cast<int>(call.wParam),        \
        reinterpret_cast<LPMEASUREITEMSTRUCT>(call.lParam)); call.result = TRUE; return TRUE;)
#define ON_WM_DRAWITEM()                                                                           \
    TM_ON_WINDOW_MESSAGE(WM_DRAWITEM, self->OnDrawItem(static_cast<int>(call.wParam),              \
        reinterpret_cast<LPDRAWITEMSTRUCT>(call.lParam)); call.result = TRUE; return TRUE;)
#define ON_WM_HELPINFO() \
    TM_ON_WINDOW_MESSAGE(WM_HELP, call.result = self->OnHelpInfo(reinterpret_cast<HELPINFO*>(call.lParam)); return TRUE;)
#define ON_WM_SYSCOLORCHANGE() TM_CRACK_VOID(WM_SYSCOLORCHANGE, OnSysColorChange)
// The string names the changed section and may be null, so a handler must check it before
// comparing.
#define ON_WM_SETTINGCHANGE() \
    TM_ON_WINDOW_MESSAGE(WM_SETTINGCHANGE, self->OnSettingChange(static_cast<UINT>(call.wParam), reinterpret_cast<LPCSTR>(call.lParam)); return TRUE;)
#define ON_WM_GETDLGCODE() TM_ON_WINDOW_MESSAGE(WM_GETDLGCODE, call.result = self->OnGetDlgCode(); return TRUE;)
// Modifiers are in the low word and the key in the high word: Ctrl+A, lParam 0x00410002, gives
// modifiers 2 and key 0x41.
#define ON_WM_HOTKEY()                                                                             \
    TM_ON_WINDOW_MESSAGE(WM_HOTKEY, self->OnHotKey(static_cast<UINT>(call.wParam), LOWORD(call.lParam), \
        HIWORD(call.lParam)); return TRUE;)
// The row passes the drop handle on and does not release it.
#define ON_WM_DROPFILES() TM_ON_WINDOW_MESSAGE(WM_DROPFILES, self->OnDropFiles(reinterpret_cast<HDROP>(call.wParam)); return TRUE;)
#define ON_WM_QUERYDRAGICON() \
    TM_ON_WINDOW_MESSAGE(WM_QUERYDRAGICON, call.result = reinterpret_cast<LRESULT>(self->OnQueryDragIcon()); return TRUE;)
// The data belongs to the sender and is valid only during the call, so a handler that needs it
// later must copy it.
#define ON_WM_COPYDATA()                                                                           \
    TM_ON_WINDOW_MESSAGE(WM_COPYDATA, call.result = self->OnCopyData(CWnd::FromHandle(reinterpret_cast<HWND>(call.wParam)), \
        reinterpret_cast<COPYDATASTRUCT*>(call.lParam)); return TRUE;)
// The cast to int keeps the sign, so wParam can be compared with GWL_STYLE, -16, and GWL_EXSTYLE,
// -20. At this stage the handler may still alter the new style in the structure.
#define ON_WM_STYLECHANGING() \
    TM_ON_WINDOW_MESSAGE(WM_STYLECHANGING, self->OnStyleChanging(static_cast<int>(call.wParam), reinterpret_cast<LPSTYLESTRUCT>(call.lParam)); return TRUE;)
// Arrives once the new style is in force, so changing the structure here has no effect on the
// window.
#define ON_WM_STYLECHANGED() \
    TM_ON_WINDOW_MESSAGE(WM_STYLECHANGED, self->OnStyleChanged(static_cast<int>(call.wParam), reinterpret_cast<LPSTYLESTRUCT>(call.lParam)); return TRUE;)
// wParam tells whether a dialog box or a menu is idle, and lParam is the window of that dialog or
// the one holding the menu.
#define ON_WM_ENTERIDLE()                                                                          \
    TM_ON_WINDOW_MESSAGE(WM_ENTERIDLE, self->OnEnterIdle(static_cast<UINT>(call.wParam),           \
        CWnd::FromHandle(reinterpret_cast<HWND>(call.lParam))); return TRUE;)
// This pair brackets a whole move or size operation, so costly layout can wait for OnExitSizeMove
// instead of running on each WM_SIZE in between.
#define ON_WM_ENTERSIZEMOVE() TM_CRACK_VOID(WM_ENTERSIZEMOVE, OnEnterSizeMove)
#define ON_WM_EXITSIZEMOVE() TM_CRACK_VOID(WM_EXITSIZEMOVE, OnExitSizeMove)
