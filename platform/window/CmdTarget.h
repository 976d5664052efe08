#pragma once
// CCmdTarget: the root of every class with a message map, and command
// routing (OnCmdMsg); CCmdUI for command-state updates.
//
// A message map is a static table per class, chained to its base class's
// table. Declare it with DECLARE_MESSAGE_MAP() in the class, and fill it in
// the source file:
//
//   BEGIN_MESSAGE_MAP(CMyWnd, CWnd)
//       ON_WM_TIMER()
//       ON_MESSAGE(WM_USER + 5, OnFive)
//       ON_REGISTERED_MESSAGE(g_msgCommData, OnCommData)
//       ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
//       ON_UPDATE_COMMAND_UI(ID_FILE_OPEN, OnUpdateFileOpen)
//   END_MESSAGE_MAP()
//
// Handlers are named without their class (OnTimer, not &CMyWnd::OnTimer);
// they may be private or protected. The entry macros are in MessageMap.h.

#include "platform/base/Object.h"
#include "platform/window/WinUser.h"

class CCmdTarget;
class CCmdUI;
class CMenu;
class CWnd;

// Marks message handlers in class declarations.
#define afx_msg

// Command notification codes used by OnCmdMsg.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI (-1)

namespace tidemark::window {

// One message on its way to a handler.
struct MessageCall {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    UINT id = 0;            // command routing: the command or control id
    void* extra = nullptr;  // command routing: CCmdUI* for updates, AFX_NOTIFY* for notifications
};

// Cracks the message, calls the handler and stores its result; FALSE when
// the handler declined (ON_COMMAND_EX and friends returning FALSE).
using MessageHandler = BOOL (*)(CCmdTarget* target, MessageCall& call);

struct MessageMapEntry {
    UINT message = 0;  // window message; WM_COMMAND, WM_NOTIFY or a reflected one for commands
    UINT code = 0;     // notification code (commands and notifications)
    UINT id = 0;       // first command or control id
    UINT lastId = 0;   // last id of a range
    const UINT* registered = nullptr;  // registered message: the variable, read when a message arrives
    MessageHandler handler = nullptr;  // null ends a table
};

struct MessageMap {
    const MessageMap* (*base)();  // null for the root
    const MessageMapEntry* entries;
};

// The first entry for a window message along the class chain, or null.
const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message);
// The first command entry that matches, or null.
const MessageMapEntry* FindCommandEntry(const MessageMap* map, UINT message, UINT code, UINT id);

}  // namespace tidemark::window

// Filled by OnCmdMsg when the caller only asks whether a handler exists.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget = nullptr;
    const tidemark::window::MessageMapEntry* pEntry = nullptr;
};

// The extra record of WM_NOTIFY routing.
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;

    // Looks the command up in this object's message map and runs its
    // handler. nCode is CN_COMMAND, CN_UPDATE_COMMAND_UI (pExtra a CCmdUI*),
    // a control notification code, or MAKELONG(code, WM_NOTIFY) (pExtra an
    // AFX_NOTIFY*). With pHandlerInfo it only reports whether a handler
    // exists. Frame windows override it to route on to their view,
    // document and application.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    // Runs the map entry of a window message (a thread's messages, or an
    // object without a window); FALSE when there is none.
    BOOL DispatchMapMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    // The application's wait cursor (WaitCursor.h): Begin and End pair up;
    // Restore shows it again after something (a message box) changed the cursor.
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

protected:
    static const tidemark::window::MessageMap* GetThisMessageMap();
    virtual const tidemark::window::MessageMap* GetMessageMap() const;
};

// Command-state update of one menu item, tool-bar button or control.
class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;
    CMenu* m_pSubMenu = nullptr;
    CMenu* m_pParentMenu = nullptr;
    CWnd* m_pOther = nullptr;  // a control or bar, when the item is not a menu item
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
    UINT m_nIndexMax = 0;

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);  // 0 clear, 1 checked, 2 indeterminate
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCSTR lpszText);
    // Lets the targets after this one update the item too.
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Asks the target to update the item; with bDisableIfNoHndler an item
    // whose command nobody handles is disabled. TRUE when an update handler ran.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

namespace tidemark::window {

// How a CCmdUI changes a menu item; installed by the menu layer.
struct CmdUIMenuOps {
    void (*enable)(CCmdUI& ui, BOOL on);
    void (*setCheck)(CCmdUI& ui, int check);
    void (*setRadio)(CCmdUI& ui, BOOL on);
    void (*setText)(CCmdUI& ui, LPCSTR text);
};
void SetCmdUIMenuOps(const CmdUIMenuOps* ops);

}  // namespace tidemark::window

#include "platform/window/MessageMap.h"
