#pragma once
// The registered window messages of the program, each known by its text name
// and numbered by RegisterWindowMessageA during static initialisation, before
// the first window exists. The same name gives the same number everywhere in
// the process, so the formula library, the transport and outside programs
// that register a name agree with these numbers.

#include "platform/base/WinTypes.h"

// Transport and local data server events to the window owning a connection;
// lParam a CommEvent valid during the call.
extern UINT RWM_PYM_COMM_DATA;               // "PYM Comm Data"
// Data and command channel between the formula library and the host window.
extern UINT RWM_COMPILE_DATA;                // "Compile Data"
// Show this stock (wParam 0x1000/0x1005 with a DragDataRecord); 0x100A to the library.
extern UINT RWM_COMPILE_DRAG_DATA;           // "Compile Drag Data"
// Data changed, refresh.
extern UINT RWM_COMPILE_UPDATE_DATA;         // "Compile Update Data"
// Keyboard focus and keyboard-wizard data between host and library.
extern UINT RWM_PYM_WINDOW_DATA_EXCHANGE;    // "PYM WINDOW DATA EXCHANGE"
// To the main window: the program's context object; to a page frame: a notification.
extern UINT RWM_PYM_GET_PYMMAIN;             // "PYM_GET_PYMMAIN"
// Dynamic menu command: wParam the command id, lParam the item record.
extern UINT RWM_PYM_ALL_MENU_MSG;            // "PYM_ALL_MENU_MSG"
// Exchange with the business container: lParam {kind, count, records}, wParam its size.
extern UINT RWM_TRAMSIG;                     // "TRAMSIG"
// To windows of outside programs only.
extern UINT RWM_PYM_TUK_HQJYDATA;            // "PYM TUK HqjyData"
// The print preview asks its owner view to print.
extern UINT RWM_PYM_PRINT_ONPRINT;           // "PYM PRINT ONPRINT"
// Block files changed (wParam 2).
extern UINT RWM_DOWNLOAD_QK_MESSAGE;         // "DOWNLOAD_QK_MESSAGE"
// Sent by outside programs to the page frame.
extern UINT RWM_PYM_INIT_DATA;               // "PYM Init Data"
extern UINT RWM_PYM_ALL_MSG_DATA;            // "PYM_ALL_MSG_DATA"
// A child hands a key press (lParam a MSG) to its parent; nonzero = handled.
extern UINT RWM_PYM_PARENT_MSG;              // "PYM_PARENT_MSG"
// Download and installation events, wParam the kind (2, 4, 5, 8, 9).
extern UINT RWM_PYM_DOWNLOADDATA_MSG;        // "PYM_DOWNLOADDATA_MSG"
extern UINT RWM_PYM_DOWNLOADDATA_OTHER_MSG;  // "PYM_DOWNLOADDATA_Other_MSG"
// Information-service request through the page frame.
extern UINT RWM_PYM_ZIXUN_DATA_REQUEST;      // "PYM_ZiXun_Data_Request"
extern UINT RWM_QK_MENU_SELECT_MSG;          // "QK_MENU_SELECT_MSG"
extern UINT RWM_STATUSBAR_SEND_PARENT;       // "CQKStatusBarMsgWnd_Send_Parent"
// Outside programs switch the active page to the stock number in wParam;
// the main frame also takes the plain message WM_USER + 6 (0x0406).
extern UINT RWM_WM_USER_6;                   // "WM_USER+6"
// Link clicked in an embedded web page; nonzero cancels the navigation.
extern UINT RWM_HTML_MSG_CLICKURL;           // "HTML_MSG_CLICKURL"
extern UINT RWM_ON_TITLE_CHANGE;             // "OnTitleChange"
extern UINT RWM_INTER_MSG_DOWNLOADFILE;      // "Inter_MSG_DownloadFile"
extern UINT RWM_INFO_MODULE_OPERATE;         // "Info Module Operate Message"
extern UINT RWM_BCGM_ONCHANGE_ACTIVE_TAB;    // "BCGM_ONCHANGE_ACTIVE_TAB"
extern UINT RWM_BCGM_ONRBUP_ACTIVE_TAB;      // "BCGM_ONRBUP_ACTIVE_TAB"
extern UINT RWM_OPEN_DATATIP;                // "Open DataTip"
// The code with which chart panes ask their page view for the detail report.
extern UINT RWM_PYM_OPEN_DETAIL_REPORT;      // "PYM_OPEN_DETAIL_REPORT"
// Registered only: nothing sends or handles these.
extern UINT RWM_DLL_MSG_NOTIFY;              // "DLL MSG NOTIFY"
extern UINT RWM_PYM_REQUEST_DATA;            // "PYM REQUEST DATA"
extern UINT RWM_PYM_CONNECT_TCP;             // "PYM CONNNECT TCP"
extern UINT RWM_PYM_DISCONNECT_TCP;          // "PYM DISCONNNECT TCP"
extern UINT RWM_BCGM_ON_HSCROLL;             // "BCGM_ON_HSCROLL"
extern UINT RWM_PYM_VERTSCROLL_LBUTTONUP;    // "PYM_VERTSCROLL_LBUTTONUP"
extern UINT RWM_PYM_HORZSCROLL_LBUTTONUP;    // "PYM_HORZSCROLL_LBUTTONUP"
extern UINT RWM_PYM_FIND_DATA_MSG;           // "PYM_FIND_DATA_MSG"
extern UINT RWM_DATATIP_EXPLORER;            // "DataTip Explorer"
extern UINT RWM_DATATIP_PRE;                 // "DataTip Pre"
extern UINT RWM_DATATIP_NEXT;                // "DataTip Next"
extern UINT RWM_DATATIP_CLOSE;               // "DataTip Close"
extern UINT RWM_PYM_NUMEDIT_EDITUPDATE;      // "PYM NumEdit EditUpdate"

// The plain message that shares the handler of "WM_USER+6".
constexpr UINT WM_USER_6_PLAIN = 0x0406;

// One entry of the catalogue.
struct RegisteredMessage {
    const char* name;
    UINT* id;
};
// Every entry, in catalogue order, and their number.
const RegisteredMessage* GetRegisteredMessages(int* count);
// Registers any name not registered yet (static initialisation does it; a
// component loaded later may call it again). Returns how many are non-zero.
int RegisterAllMessages();
