#pragma once
// CWndKeyboard: the keyboard wizard ("键盘精灵"), a small resizable popup
// with a title strip, a pin and a close button, the candidate list and the
// input edit. The host shows it at the corner of a view with the typed
// character in it; the chosen candidate goes to that view.

#include <memory>

#include "formgate/keyboard/KeyboardEdit.h"
#include "formgate/keyboard/KeyboardList.h"
#include "formula/engine/SharedRecords.h"
#include "platform/window/Wnd.h"
#include "controls/PymButton.h"

struct ExpressRequest;

class CWndKeyboard : public CWnd {
public:
    enum : UINT { kListId = 101, kEditId = 102, kPinId = 103, kCloseId = 104 };

    CWndKeyboard();
    ~CWndKeyboard() override;

    // Creates the hidden popup owned by the host window; false without one.
    BOOL CreateWizard(HWND host);

    // EXPRESS_KEYBOARD_SHOW: places the wizard, types the first character of
    // the request's text and shows or hides it; returns the window.
    HWND ShowFromRequest(int showCommand, const ExpressRequest* request);
    // SW_HIDE empties the edit first; nothing when already in that state.
    BOOL ShowWizard(int showCommand);

    // The key router (WM_KEYBOARD_CHAR).
    LRESULT RouteKey(WPARAM code, CWnd* sender);
    // Backspace in an empty edit: hide and give the focus back to the view.
    void LeaveToReceiver();

    bool IsPinned() const { return m_pinned; }
    void SetPinned(bool pinned);
    const KeyboardPlacement& Placement() const { return m_placement; }
    HWND ReceiverWindow() const { return m_receiver; }
    CKeyboardList& List() { return *m_list; }
    CKeyboardEdit& Edit() { return *m_edit; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnEditChange();
    afx_msg void OnPin();
    afx_msg void OnCloseButton();
    afx_msg LRESULT OnKeyboardChar(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void Place(RECT target);
    void TypeCharacter(unsigned codePoint);
    void EraseLastCharacter();
    void FocusHost();
    // The top-level window of the receiver when it is a dialog apart from
    // the host's window (shown and enabled); NULL otherwise.
    HWND OpenerDialog() const;
    // Esc and the close button: the keys go back to the dialog that opened
    // the wizard, or to the host.
    void FocusOpener();
    void HandActivationToReceiver();
    void EmptyEdit();

    bool m_pinned = false;
    KeyboardPlacement m_placement{};
    HWND m_receiver = nullptr;
    HWND m_host = nullptr;
    std::unique_ptr<CKeyboardList> m_list;
    std::unique_ptr<CKeyboardEdit> m_edit;
    CPymButton m_pin;
    CPymButton m_close;
    CBrush m_background;
};
