#pragma once
// CInfoSend: the modeless publishing dialog (资讯录入) in which a publisher
// writes an information item in the HTML editor under its formatting tool
// bar, attaches up to four files and submits the item for audit (0x0C06).
// There is one in the program; closing it only hides it, and it goes with
// its owner, the main window.

#include <cstdint>
#include <memory>
#include <vector>

#include "info/InfoItemText.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/Static.h"
#include "platform/frame/MenuBar.h"
#include "ui/controls/PymBaseDialog.h"
#include "ui/controls/PymListCtrlBase.h"
#include "web/editor/HtmlEditor.h"
#include "web/editor/HyperToolBar.h"

struct CommEvent;

class CInfoSend : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 10196;
    // The information menu's command that opens the dialog.
    static constexpr UINT kOpenCommand = 28694;
    static constexpr UINT kAttachmentList = 10389;
    static constexpr UINT kAddAttachment = 10392;
    static constexpr UINT kDeleteAttachments = 10391;
    static constexpr UINT kDeleteAllAttachments = 10394;
    static constexpr UINT kTitleCombo = 10405;
    static constexpr UINT kCategoryCombo = 10042;
    static constexpr UINT kStarCombo = 10045;
    static constexpr UINT kRoleCombo = 10044;
    static constexpr UINT kNameEdit = 10040;

    CInfoSend(CWnd* parent, CInfoSend** ownerSlot);
    ~CInfoSend() override;

    CHtmlEditor* GetEditor() const { return m_editor.get(); }
    CHyperToolBar& GetToolBar() { return m_toolBar; }
    const std::vector<InfoAttachment>& Attachments() const { return m_attachments; }

    BOOL OnInitDialog() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override {}
    void OnCancel() override;
    void PostNcDestroy() override;

    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg LRESULT OnCommData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void SetupFields();
    void SetupLists();
    void OnAddAttachment();
    // Adds the file as an attachment, with the messages of the limits.
    void AddAttachmentFile(const CString& path);
    void OnDeleteAttachments();
    void ClearAttachments();
    void RefillAttachmentList();
    void OnTitleKillFocus();
    void OnSubmitCommand();
    void OnSubmit();
    void ClearForm();
    // The formatting bar across the top of the editor's place, wrapped to
    // its width, and the editor below it.
    void LayoutEditor();
    // The editor in its place: below the bar, or in the bar's place too
    // while the bar is hidden.
    void PlaceEditor();
    void OnToggleToolBar();

    CInfoSend** m_ownerSlot = nullptr;
    bool m_registered = false;
    CHyperToolBar m_toolBar;
    std::unique_ptr<CHtmlEditor> m_editor;
    CStatic m_placeholder;
    CPymListCtrlBase m_attachmentList;
    CRect m_editorArea;  // the placeholder's place in the dialog
    CRect m_toolBarRect;
    CRect m_editorRect;
    bool m_toolBarHidden = false;
    std::unique_ptr<CMenuBar> m_menuBar;  // the template's menu, across the top
    int m_menuBarHeight = 0;
    std::vector<InfoAttachment> m_attachments;
    std::vector<CString> m_titles;
    CString m_title;
    uint32_t m_rights = 0;
    int32_t m_userId = 0;
};

// Opens the program's publishing dialog over the parent (the main window),
// or brings it back; a user without any information rights gets them all.
CInfoSend* OpenInfoSendDialog(CWnd* parent);
// The dialog while it exists.
CInfoSend* GetInfoSendDialog();
// The information menu's command opens it.
void InstallInfoSendCommand();
