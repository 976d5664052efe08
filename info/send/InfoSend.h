#pragma once
// CInfoSend: the modeless publishing dialog (资讯录入) in which a publisher
// writes an information item in the HTML editor under its formatting tool
// bar. Closing it only hides it.

#include <memory>

#include "platform/controls/ComboBox.h"
#include "platform/controls/Static.h"
#include "ui/controls/PymBaseDialog.h"
#include "web/editor/HtmlEditor.h"
#include "web/editor/HyperToolBar.h"

class CInfoSend : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10196;
    // The information menu's command that opens the dialog.
    static constexpr UINT kOpenCommand = 28694;

    CInfoSend(CWnd* parent, CInfoSend** ownerSlot);
    ~CInfoSend() override;

    CHtmlEditor* GetEditor() const { return m_editor.get(); }
    CHyperToolBar& GetToolBar() { return m_toolBar; }

    BOOL OnInitDialog() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override;
    void PostNcDestroy() override;

private:
    CInfoSend** m_ownerSlot = nullptr;
    CHyperToolBar m_toolBar;
    std::unique_ptr<CHtmlEditor> m_editor;
    CStatic m_placeholder;
    CRect m_toolBarRect;
    CRect m_editorRect;
};

// Opens a publishing dialog over the parent (the main window).
CInfoSend* OpenInfoSendDialog(CWnd* parent);
// The information menu's command opens it.
void InstallInfoSendCommand();
