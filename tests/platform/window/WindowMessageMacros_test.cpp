/*
 * Checks the route from a window message to its handler: one window class logs the name of each
 * handler that runs, its message map ties the handlers to their messages, and the test sends the
 * messages one at a time. The log is a global list shared by the handlers and the test, so it is
 * emptied before each step and then compared as a whole. An extra handler call therefore fails as
 * surely as a missing one. Creation and destruction are checked by really doing them, before and
 * after the loop over the table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/DC.h"
#include "tests/platform/window/WindowTestSupport.h"

using namespace window_test;

// Every window-message entry macro reaches the handler of its message with
// its parameters. (The menu messages wait for the menu layer's CMenu.)

namespace {

// Handler names in the order they ran. The handlers run on the test's own thread, inside the calls
// that send the messages, so the list needs no lock.
std::vector<std::string> g_hit;

// Each handler only logs and returns, without calling the base class. Default processing could
// send further messages or change the window, and their names would then join the log of the
// message under test.
class CAllMessagesWnd : public CWnd {
protected:
// The # operator turns the argument into a string, so the logged text is exactly the name given
// here and must match the text in the test's table. The macro lives only as long as the handler
// list.
#define TM_LOG(name) g_hit.push_back(#name)
    // Zero lets creation go on; -1 would make CreateEx fail.
    afx_msg int OnCreate(LPCREATESTRUCT) { TM_LOG(OnCreate); return 0; }
    // TRUE is needed here, since FALSE for WM_NCCREATE stops the creation before WM_CREATE.
    afx_msg BOOL OnNcCreate(LPCREATESTRUCT) { TM_LOG(OnNcCreate); return TRUE; }
    // Standard processing of WM_CLOSE destroys the window. Leaving out the base call keeps it
    // alive for the rest of the table, where this message comes first.
    afx_msg void OnClose() { TM_LOG(OnClose); }
    afx_msg void OnTimer(UINT_PTR) { TM_LOG(OnTimer); }
    afx_msg void OnSize(UINT, int, int) { TM_LOG(OnSize); }
    afx_msg void OnMove(int, int) { TM_LOG(OnMove); }
    afx_msg void OnSizing(UINT, LPRECT) { TM_LOG(OnSizing); }
    afx_msg void OnMoving(UINT, LPRECT) { TM_LOG(OnMoving); }
    afx_msg void OnGetMinMaxInfo(MINMAXINFO*) { TM_LOG(OnGetMinMaxInfo); }
    afx_msg void OnWindowPosChanging(WINDOWPOS*) { TM_LOG(OnWindowPosChanging); }
    // Standard processing of this message sends WM_SIZE and WM_MOVE. Without the base call the log
    // holds one name instead of three.
    afx_msg void OnWindowPosChanged(WINDOWPOS*) { TM_LOG(OnWindowPosChanged); }
    afx_msg void OnShowWindow(BOOL, UINT) { TM_LOG(OnShowWindow); }
    afx_msg void OnEnable(BOOL) { TM_LOG(OnEnable); }
    afx_msg void OnActivate(UINT, CWnd*, BOOL) { TM_LOG(OnActivate); }
    afx_msg void OnActivateApp(BOOL, DWORD) { TM_LOG(OnActivateApp); }
    afx_msg int OnMouseActivate(CWnd*, UINT, UINT) { TM_LOG(OnMouseActivate); return 0; }
    afx_msg void OnSetFocus(CWnd*) { TM_LOG(OnSetFocus); }
    afx_msg void OnKillFocus(CWnd*) { TM_LOG(OnKillFocus); }
    afx_msg void OnCaptureChanged(CWnd*) { TM_LOG(OnCaptureChanged); }
    afx_msg void OnCancelMode() { TM_LOG(OnCancelMode); }
    afx_msg BOOL OnSetCursor(CWnd*, UINT, UINT) { TM_LOG(OnSetCursor); return TRUE; }
    // No paint DC is made here, so the update region has to be cleared by hand. Otherwise the
    // window would stay due for painting and WM_PAINT would come again.
    afx_msg void OnPaint() { TM_LOG(OnPaint); ValidateRect(nullptr); }
    afx_msg BOOL OnEraseBkgnd(CDC*) { TM_LOG(OnEraseBkgnd); return TRUE; }
    afx_msg void OnNcPaint() { TM_LOG(OnNcPaint); }
    afx_msg BOOL OnNcActivate(BOOL) { TM_LOG(OnNcActivate); return TRUE; }
    // The test reads this value back at its end, to show that a handler's return value arrives at
    // the sender.
    afx_msg UINT OnNcHitTest(CPoint) { TM_LOG(OnNcHitTest); return 21; }
    afx_msg void OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { TM_LOG(OnNcCalcSize); }
    afx_msg void OnNcMouseMove(UINT, CPoint) { TM_LOG(OnNcMouseMove); }
    afx_msg void OnNcLButtonDown(UINT, CPoint) { TM_LOG(OnNcLButtonDown); }
    afx_msg void OnNcLButtonUp(UINT, CPoint) { TM_LOG(OnNcLButtonUp); }
    afx_msg void OnNcLButtonDblClk(UINT, CPoint) { TM_LOG(OnNcLButtonDblClk); }
    afx_msg void OnNcRButtonDown(UINT, CPoint) { TM_LOG(OnNcRButtonDown); }
    afx_msg void OnNcRButtonUp(UINT, CPoint) { TM_LOG(OnNcRButtonUp); }
    afx_msg void OnNcRButtonDblClk(UINT, CPoint) { TM_LOG(OnNcRButtonDblClk); }
    // Seven WM_CTLCOLOR messages share this one handler, so the control type is logged along with
    // the name. WM_CTLCOLORDLG, for example, gives "OnCtlColor 4", which proves that the message
    // was turned into the right type number.
    afx_msg HBRUSH OnCtlColor(CDC*, CWnd*, UINT nCtlColor)
    {
        g_hit.push_back("OnCtlColor " + std::to_string(nCtlColor));
        return nullptr;
    }
    afx_msg void OnKeyDown(UINT, UINT, UINT) { TM_LOG(OnKeyDown); }
    afx_msg void OnKeyUp(UINT, UINT, UINT) { TM_LOG(OnKeyUp); }
    afx_msg void OnChar(UINT, UINT, UINT) { TM_LOG(OnChar); }
    afx_msg void OnDeadChar(UINT, UINT, UINT) { TM_LOG(OnDeadChar); }
    afx_msg void OnSysKeyDown(UINT, UINT, UINT) { TM_LOG(OnSysKeyDown); }
    afx_msg void OnSysKeyUp(UINT, UINT, UINT) { TM_LOG(OnSysKeyUp); }
    afx_msg void OnSysChar(UINT, UINT, UINT) { TM_LOG(OnSysChar); }
    afx_msg void OnMouseMove(UINT, CPoint) { TM_LOG(OnMouseMove); }
    afx_msg void OnLButtonDown(UINT, CPoint) { TM_LOG(OnLButtonDown); }
    afx_msg void OnLButtonUp(UINT, CPoint) { TM_LOG(OnLButtonUp); }
    afx_msg void OnLButtonDblClk(UINT, CPoint) { TM_LOG(OnLButtonDblClk); }
    afx_msg void OnRButtonDown(UINT, CPoint) { TM_LOG(OnRButtonDown); }
    afx_msg void OnRButtonUp(UINT, CPoint) { TM_LOG(OnRButtonUp); }
    afx_msg void OnRButtonDblClk(UINT, CPoint) { TM_LOG(OnRButtonDblClk); }
    afx_msg void OnMButtonDown(UINT, CPoint) { TM_LOG(OnMButtonDown); }
    afx_msg void OnMButtonUp(UINT, CPoint) { TM_LOG(OnMButtonUp); }
    afx_msg void OnMButtonDblClk(UINT, CPoint) { TM_LOG(OnMButtonDblClk); }
    afx_msg void OnMouseHover(UINT, CPoint) { TM_LOG(OnMouseHover); }
    afx_msg void OnMouseLeave() { TM_LOG(OnMouseLeave); }
    afx_msg BOOL OnMouseWheel(UINT, short, CPoint) { TM_LOG(OnMouseWheel); return TRUE; }
    afx_msg void OnHScroll(UINT, UINT, CScrollBar*) { TM_LOG(OnHScroll); }
    afx_msg void OnVScroll(UINT, UINT, CScrollBar*) { TM_LOG(OnVScroll); }
    afx_msg void OnContextMenu(CWnd*, CPoint) { TM_LOG(OnContextMenu); }
    afx_msg void OnSysCommand(UINT, LPARAM) { TM_LOG(OnSysCommand); }
    afx_msg void OnMenuSelect(UINT, UINT, HMENU) { TM_LOG(OnMenuSelect); }
    afx_msg void OnMeasureItem(int, LPMEASUREITEMSTRUCT) { TM_LOG(OnMeasureItem); }
    afx_msg void OnDrawItem(int, LPDRAWITEMSTRUCT) { TM_LOG(OnDrawItem); }
    afx_msg BOOL OnHelpInfo(HELPINFO*) { TM_LOG(OnHelpInfo); return TRUE; }
    afx_msg void OnSysColorChange() { TM_LOG(OnSysColorChange); }
    afx_msg void OnSettingChange(UINT, LPCSTR) { TM_LOG(OnSettingChange); }
    afx_msg UINT OnGetDlgCode() { TM_LOG(OnGetDlgCode); return 0; }
    afx_msg void OnHotKey(UINT, UINT, UINT) { TM_LOG(OnHotKey); }
    afx_msg void OnDropFiles(HDROP) { TM_LOG(OnDropFiles); }
    afx_msg HCURSOR OnQueryDragIcon() { TM_LOG(OnQueryDragIcon); return nullptr; }
    afx_msg BOOL OnCopyData(CWnd*, COPYDATASTRUCT*) { TM_LOG(OnCopyData); return TRUE; }
    afx_msg void OnStyleChanging(int, LPSTYLESTRUCT) { TM_LOG(OnStyleChanging); }
    afx_msg void OnStyleChanged(int, LPSTYLESTRUCT) { TM_LOG(OnStyleChanged); }
    afx_msg void OnEnterIdle(UINT, CWnd*) { TM_LOG(OnEnterIdle); }
    afx_msg void OnEnterSizeMove() { TM_LOG(OnEnterSizeMove); }
    afx_msg void OnExitSizeMove() { TM_LOG(OnExitSizeMove); }
    afx_msg void OnDestroy() { TM_LOG(OnDestroy); }
#undef TM_LOG
    DECLARE_MESSAGE_MAP()
};

// The entries take no arguments: each macro fixes both the message and the handler name, as
// ON_WM_TIMER does with WM_TIMER and OnTimer. A new handler is tested only when it has an entry
// here and also a row in the test's table. Messages without an entry go on to CWnd.
BEGIN_MESSAGE_MAP(CAllMessagesWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_NCCREATE()
    ON_WM_DESTROY()
    ON_WM_CLOSE()
    ON_WM_TIMER()
    ON_WM_SIZE()
    ON_WM_MOVE()
    ON_WM_SIZING()
    ON_WM_MOVING()
    ON_WM_GETMINMAXINFO()
    ON_WM_WINDOWPOSCHANGING()
    ON_WM_WINDOWPOSCHANGED()
    ON_WM_SHOWWINDOW()
    ON_WM_ENABLE()
    ON_WM_ACTIVATE()
    ON_WM_ACTIVATEAPP()
    ON_WM_MOUSEACTIVATE()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_CAPTURECHANGED()
    ON_WM_CANCELMODE()
    ON_WM_SETCURSOR()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_NCPAINT()
    ON_WM_NCACTIVATE()
    ON_WM_NCHITTEST()
    ON_WM_NCCALCSIZE()
    ON_WM_NCMOUSEMOVE()
    ON_WM_NCLBUTTONDOWN()
    ON_WM_NCLBUTTONUP()
    ON_WM_NCLBUTTONDBLCLK()
    ON_WM_NCRBUTTONDOWN()
    ON_WM_NCRBUTTONUP()
    ON_WM_NCRBUTTONDBLCLK()
    ON_WM_CTLCOLOR()
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_CHAR()
    ON_WM_DEADCHAR()
    ON_WM_SYSKEYDOWN()
    ON_WM_SYSKEYUP()
    ON_WM_SYSCHAR()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
    ON_WM_RBUTTONDBLCLK()
    ON_WM_MBUTTONDOWN()
    ON_WM_MBUTTONUP()
    ON_WM_MBUTTONDBLCLK()
    ON_WM_MOUSEHOVER()
    ON_WM_MOUSELEAVE()
    ON_WM_MOUSEWHEEL()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_CONTEXTMENU()
    ON_WM_SYSCOMMAND()
    ON_WM_MENUSELECT()
    ON_WM_MEASUREITEM()
    ON_WM_DRAWITEM()
    ON_WM_HELPINFO()
    ON_WM_SYSCOLORCHANGE()
    ON_WM_SETTINGCHANGE()
    ON_WM_GETDLGCODE()
    ON_WM_HOTKEY()
    ON_WM_DROPFILES()
    ON_WM_QUERYDRAGICON()
    ON_WM_COPYDATA()
    ON_WM_STYLECHANGING()
    ON_WM_STYLECHANGED()
    ON_WM_ENTERIDLE()
    ON_WM_ENTERSIZEMOVE()
    ON_WM_EXITSIZEMOVE()
END_MESSAGE_MAP()

}  // namespace

TEST(WindowMessageMacrosTest, EachMessageReachesItsHandler)
{
    // This is a plain TEST without a fixture, so it has to set up the GUI application itself
    // before the first window.
    EnsureGui();
    g_hit.clear();
    CAllMessagesWnd wnd;
    // The window is created without WS_VISIBLE, so no messages about showing or activation mix
    // with those of creation.
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // Creation: the client area is calculated, and the new window hears of its size and place.
    EXPECT_EQ(g_hit, (std::vector<std::string>{"OnNcCreate", "OnNcCalcSize", "OnCreate", "OnSize", "OnMove"}));

    // Zeroed records for the messages whose lParam is a pointer. The table stores their addresses,
    // so they must live until the loop is done.
    RECT rect{};
    MINMAXINFO minMax{};
    WINDOWPOS pos{};
    NCCALCSIZE_PARAMS calc{};
    // The item type says menu, so the record does not claim to come from a child control; the test
    // window has none.
    MEASUREITEMSTRUCT measure{ODT_MENU, 0, 0, 0, 0, 0};
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_MENU;
    HELPINFO help{};
    COPYDATASTRUCT copy{};
    STYLESTRUCT style{};
    // Takes a pointer to any record type, so that the table needs only one form of cast.
    auto p = [](auto* record) { return reinterpret_cast<LPARAM>(record); };
    // One row: the message, its lParam and the exact log text expected. There is no wParam,
    // because the loop sends 0 for every row.
    struct Case {
        UINT message;
        LPARAM lParam;
        const char* handler;
    };
    // WM_NCCREATE, WM_CREATE and WM_DESTROY have no row, since the checks around the loop cover
    // them with a real creation and destruction. The row order carries no meaning for the log,
    // which starts empty for each row.
    const Case cases[] = {
        {WM_CLOSE, 0, "OnClose"}, {WM_TIMER, 0, "OnTimer"}, {WM_SIZE, 0, "OnSize"}, {WM_MOVE, 0, "OnMove"},
        {WM_SIZING, p(&rect), "OnSizing"}, {WM_MOVING, p(&rect), "OnMoving"},
        {WM_GETMINMAXINFO, p(&minMax), "OnGetMinMaxInfo"}, {WM_WINDOWPOSCHANGING, p(&pos), "OnWindowPosChanging"},
        {WM_WINDOWPOSCHANGED, p(&pos), "OnWindowPosChanged"}, {WM_SHOWWINDOW, 0, "OnShowWindow"},
        {WM_ENABLE, 0, "OnEnable"}, {WM_ACTIVATE, 0, "OnActivate"}, {WM_ACTIVATEAPP, 0, "OnActivateApp"},
        {WM_MOUSEACTIVATE, 0, "OnMouseActivate"}, {WM_SETFOCUS, 0, "OnSetFocus"}, {WM_KILLFOCUS, 0, "OnKillFocus"},
        {WM_CAPTURECHANGED, 0, "OnCaptureChanged"}, {WM_CANCELMODE, 0, "OnCancelMode"},
        {WM_SETCURSOR, 0, "OnSetCursor"}, {WM_PAINT, 0, "OnPaint"}, {WM_ERASEBKGND, 0, "OnEraseBkgnd"},
        {WM_NCPAINT, 0, "OnNcPaint"}, {WM_NCACTIVATE, 0, "OnNcActivate"}, {WM_NCHITTEST, 0, "OnNcHitTest"},
        {WM_NCCALCSIZE, p(&calc), "OnNcCalcSize"}, {WM_NCMOUSEMOVE, 0, "OnNcMouseMove"},
        {WM_NCLBUTTONDOWN, 0, "OnNcLButtonDown"}, {WM_NCLBUTTONUP, 0, "OnNcLButtonUp"},
        {WM_NCLBUTTONDBLCLK, 0, "OnNcLButtonDblClk"}, {WM_NCRBUTTONDOWN, 0, "OnNcRButtonDown"},
        {WM_NCRBUTTONUP, 0, "OnNcRButtonUp"}, {WM_NCRBUTTONDBLCLK, 0, "OnNcRButtonDblClk"},
        {WM_CTLCOLORMSGBOX, 0, "OnCtlColor 0"}, {WM_CTLCOLOREDIT, 0, "OnCtlColor 1"},
        {WM_CTLCOLORLISTBOX, 0, "OnCtlColor 2"}, {WM_CTLCOLORBTN, 0, "OnCtlColor 3"},
        {WM_CTLCOLORDLG, 0, "OnCtlColor 4"}, {WM_CTLCOLORSCROLLBAR, 0, "OnCtlColor 5"},
        {WM_CTLCOLORSTATIC, 0, "OnCtlColor 6"}, {WM_KEYDOWN, 0, "OnKeyDown"}, {WM_KEYUP, 0, "OnKeyUp"},
        {WM_CHAR, 0, "OnChar"}, {WM_DEADCHAR, 0, "OnDeadChar"}, {WM_SYSKEYDOWN, 0, "OnSysKeyDown"},
        {WM_SYSKEYUP, 0, "OnSysKeyUp"}, {WM_SYSCHAR, 0, "OnSysChar"}, {WM_MOUSEMOVE, 0, "OnMouseMove"},
        {WM_LBUTTONDOWN, 0, "OnLButtonDown"}, {WM_LBUTTONUP, 0, "OnLButtonUp"},
        {WM_LBUTTONDBLCLK, 0, "OnLButtonDblClk"}, {WM_RBUTTONDOWN, 0, "OnRButtonDown"},
        {WM_RBUTTONUP, 0, "OnRButtonUp"}, {WM_RBUTTONDBLCLK, 0, "OnRButtonDblClk"},
        {WM_MBUTTONDOWN, 0, "OnMButtonDown"}, {WM_MBUTTONUP, 0, "OnMButtonUp"},
        {WM_MBUTTONDBLCLK, 0, "OnMButtonDblClk"}, {WM_MOUSEHOVER, 0, "OnMouseHover"},
        {WM_MOUSELEAVE, 0, "OnMouseLeave"}, {WM_MOUSEWHEEL, 0, "OnMouseWheel"}, {WM_HSCROLL, 0, "OnHScroll"},
        {WM_VSCROLL, 0, "OnVScroll"}, {WM_CONTEXTMENU, 0, "OnContextMenu"}, {WM_SYSCOMMAND, 0, "OnSysCommand"},
        {WM_MENUSELECT, 0, "OnMenuSelect"}, {WM_MEASUREITEM, p(&measure), "OnMeasureItem"},
        {WM_DRAWITEM, p(&draw), "OnDrawItem"}, {WM_HELP, p(&help), "OnHelpInfo"},
        {WM_SYSCOLORCHANGE, 0, "OnSysColorChange"}, {WM_SETTINGCHANGE, 0, "OnSettingChange"},
        {WM_GETDLGCODE, 0, "OnGetDlgCode"}, {WM_HOTKEY, 0, "OnHotKey"}, {WM_DROPFILES, 0, "OnDropFiles"},
        {WM_QUERYDRAGICON, 0, "OnQueryDragIcon"}, {WM_COPYDATA, p(&copy), "OnCopyData"},
        {WM_STYLECHANGING, p(&style), "OnStyleChanging"}, {WM_STYLECHANGED, p(&style), "OnStyleChanged"},
        {WM_ENTERIDLE, 0, "OnEnterIdle"}, {WM_ENTERSIZEMOVE, 0, "OnEnterSizeMove"},
        {WM_EXITSIZEMOVE, 0, "OnExitSizeMove"},
    };
    for (const Case& c : cases) {
        g_hit.clear();
        // SendMessage returns only after the handler has run, so the log is complete on the next
        // line.
        wnd.SendMessage(c.message, 0, c.lParam);
        // The expected list has one element. For WM_SIZE it is exactly {"OnSize"}, so a second
        // entry of any kind fails too. The message number is printed in hex to find the row.
        EXPECT_EQ(g_hit, std::vector<std::string>{c.handler}) << "message 0x" << std::hex << c.message;
    }
    EXPECT_EQ(wnd.SendMessage(WM_NCHITTEST), 21) << "the handler's result is the message's result";
    // Drops the OnNcHitTest entry left by the check above.
    g_hit.clear();
    // Destroyed explicitly while the object is still whole. Once a base class destructor runs,
    // virtual calls no longer reach this class, so its map would not be used and OnDestroy would
    // not be logged.
    wnd.DestroyWindow();
    // WM_NCDESTROY follows WM_DESTROY but has no entry in the map, so it leaves no trace here.
    EXPECT_EQ(g_hit, std::vector<std::string>{"OnDestroy"});
}
