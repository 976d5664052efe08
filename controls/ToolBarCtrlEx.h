#pragma once
// CToolBarCtrlEx: a tool bar filled from a list of command ids and one
// bitmap strip (image i for button i). The user customises it with the
// system's dialog (its layout kept in the registry); tool tips and the
// customise texts come from the commands' string resources; a press sends
// the button's command to the main window at once.

#include <memory>
#include <vector>

#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/frame/ToolBarCtrl.h"
#include "platform/gdi/GdiObject.h"
#include "platform/window/MessageMap.h"

struct NMTTDISPINFOA;

class CToolBarCtrlEx : public CToolBarCtrl {
public:
    // Where the customised layout is kept.
    static constexpr const char* kStateKey = "Software\\Microsoft\\VC40\\Samples\\CtrlDemo";
    static constexpr const char* kStateValue = "Standard Tool Bar";

    CToolBarCtrlEx();
    ~CToolBarCtrlEx() override;

    // One command id per button, in button order; filled before SetButtons.
    CDWordArray& GetCommandIds() { return m_commandIds; }
    // The command's string resource up to its first line feed, at most 79
    // characters; empty without a string.
    static CString GetButtonText(UINT id);

    virtual void OnLButtonDown(UINT nFlags, CPoint point);
    virtual void OnButtonText(UINT id);
    virtual void OnNeedText(UINT id, NMTTDISPINFOA* record);
    virtual BOOL CreateWithButtons(DWORD style, const RECT& rect, CWnd* parent, UINT id, UINT bitmapId,
                                   int bitmapWidth, int bitmapHeight, int buttonWidth, int buttonHeight);
    virtual BOOL SetButtons(UINT bitmapId, int bitmapWidth, int bitmapHeight, int buttonWidth, int buttonHeight);
    // Called after each added button; the base does nothing (FALSE).
    virtual BOOL OnButtonAdded(UINT bitmapId, int index, TBBUTTON* separator);
    // The command id of the button holding the point, -1 when none.
    virtual int HitTest(int x, int y);
    // WM_COMMAND(id, lParam) to the thread's main window; 0 without one.
    virtual LRESULT SendCommand(UINT id, LPARAM lParam);
    virtual void ResetButtons();
    virtual void OnLButtonUp(UINT nFlags, CPoint point);
    virtual void OnRButtonDown(UINT nFlags, CPoint point);
    virtual void OnRButtonUp(UINT nFlags, CPoint point);

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    DECLARE_MESSAGE_MAP()

private:
    // The customisation notices; false for those left to the class library.
    bool OnCustomize(NMHDR* header, LRESULT* result);

    CDWordArray m_commandIds;
    CBitmap m_bitmap;
    std::unique_ptr<TBBUTTON[]> m_buttons;
};
