#pragma once
// CDlgFormulaMan: the formula manager, the library's central window. It is
// made once by the host's first open, performs the host link, owns the
// library's singletons (here the keyboard wizard) and carries out the
// requests of the dispatch. Its formula trees and its own dialog face come
// with the manager window's later work; until then it is a hidden popup.

#include <memory>

#include "platform/window/Wnd.h"

class CSymbolMap;
class CWndKeyboard;
struct ExpressRequest;

class CDlgFormulaMan : public CWnd {
public:
    // ownerSlot is cleared when the window is gone and the object deleted.
    explicit CDlgFormulaMan(CDlgFormulaMan** ownerSlot);
    ~CDlgFormulaMan() override;

    // Creates the window (parent: the host window, may be null) and runs the
    // one-time initialisation with the host link.
    BOOL CreateManager(HWND parent);

    // The host link: asks the host window (or the stored one) for the shared
    // tables once and fills the built-in table; returns the formula table.
    CSymbolMap* SetupHostLinks(HWND host);

    // The keyboard wizard: made hidden by the first item request.
    void CreateKeyboardWizard();
    CWndKeyboard* GetKeyboardWizard() const { return m_keyboard.get(); }
    HWND ShowKeyboardWizard(int showCommand, ExpressRequest* request);
    void UpdateKeyboardItems(int command, ExpressRequest* request);

    // Stores the formula trees in their files (no trees yet: nothing to store).
    void SaveTrees() {}

    // The library is unloaded with the manager still open: its windows go,
    // but the shared tables are left to the host, which may have freed them.
    void MarkUnloading() { m_unloading = true; }

protected:
    afx_msg void OnDestroy();
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    void TearDown();

    CDlgFormulaMan** m_ownerSlot;
    std::unique_ptr<CWndKeyboard> m_keyboard;
    bool m_unloading = false;
};
