#pragma once
// CInfoSend: the modeless publishing dialog (资讯录入) in which a publisher
// writes an information item in the HTML editor under its formatting tool
// bar, attaches up to four files and submits the item for audit (0x0C06).
// There is one in the program; closing it only hides it, and it goes with
// its owner, the main window.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "info/InfoItemText.h"
#include "info/InfoPublishing.h"
#include "info/ServiceGradeTables.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/Static.h"
#include "platform/frame/MenuBar.h"
#include "controls/PymBaseDialog.h"
#include "controls/PymListCtrlBase.h"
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
    static constexpr UINT kDepartmentCombo = 10043;
    static constexpr UINT kNoteEdit = 10037;
    static constexpr UINT kServerList = 10395;
    static constexpr UINT kRefreshButton = 10396;
    static constexpr UINT kVoidButton = 10398;
    static constexpr UINT kReturnedText = 10399;
    static constexpr UINT kAutoRefresh = 10418;
    static constexpr UINT kAutoLoad = 10420;

    CInfoSend(CWnd* parent, CInfoSend** ownerSlot);
    ~CInfoSend() override;

    CHtmlEditor* GetEditor() const { return m_editor.get(); }
    CHyperToolBar& GetToolBar() { return m_toolBar; }
    const std::vector<InfoAttachment>& Attachments() const { return m_attachments; }
    const std::vector<ServerItemEntry>& ServerItems() const { return m_serverItems; }
    // The key the dialog's requests carry and its answers echo.
    uint32_t OwnerKey() const { return m_ownerKey; }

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
    afx_msg LRESULT OnListNotify(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnServerColumnClick(NMHDR* header, LRESULT* result);
    afx_msg void OnServerCustomDraw(NMHDR* header, LRESULT* result);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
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

    // The publisher's items on the server (InfoSendServerItems.cpp).
    void SetupServerList();
    void OnRefresh();
    void OnAutoRefresh();
    void RequestItemLists();
    // Asks the service for its columns ("Action=getservicedetail"), whose
    // answer fills the category list the item lists are asked by.
    void RequestServiceDetail();
    void OnVoidItem();
    void RefillServerList();
    void UpdateReturnedCount();
    void SortServerList(int column, bool descending);
    CString ServerColumnText(const ServerItemEntry& entry, int column) const;
    void LoadServerItem(const ServerItemEntry& entry);
    void RequestItemText(const ServerItemEntry& entry);
    void DownloadAllAttachments();
    int OpenAttachment(int row);
    LRESULT TakeItemList(const uint8_t* packet, int length);
    LRESULT TakeItemText(const uint8_t* packet, int length);
    LRESULT TakeAttachment(const uint8_t* packet, int length);
    LRESULT TakeActionAnswer(const uint8_t* packet, int length);
    // The item-text or attachment request of the current item through the
    // active page frame; false when none could be sent.
    bool SendItemRequest(uint16_t type, const InfoTitleRecord& record, int32_t serviceNumber);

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
    int32_t m_departmentId = 0;
    uint32_t m_ownerKey = 0;

    CPymListCtrlBase m_serverList;
    std::vector<ServerItemEntry> m_serverItems;
    std::vector<uint8_t> m_sortDescending = std::vector<uint8_t>(5, 0);
    std::optional<ServerItemEntry> m_selected;
    std::optional<InfoTitleRecord> m_currentItem;  // kept only when it has attachments
    bool m_downloadAll = false;
    int m_downloadIndex = 0;
    int m_requestedRow = -1;  // the attachment row whose data were asked for last
    InfoRequestHeader m_blockA{};
    InfoRequestHeader m_blockB{};
    UINT_PTR m_timerId = 0;
    COLORREF m_returnedColour = RGB(63, 127, 255);  // of the returned count
    bool m_noteReturned = false;                     // the note is a returned item's
    CMapIntToTextItem m_categories;     // category id to its text
    CMapIntToTextItem m_services;       // category id to name: the category combo and ServiceTree.ini
    std::map<int32_t, int32_t> m_serviceCategory;
    CMapIntToTextItem m_departments;
    CMapIntToTextItem m_ranks;
    TextGrid m_rankGridA;
    TextGrid m_rankGridB;
};

// Opens the program's publishing dialog over the parent (the main window),
// or brings it back; a user without any information rights gets them all.
CInfoSend* OpenInfoSendDialog(CWnd* parent);
// The dialog while it exists.
CInfoSend* GetInfoSendDialog();
// The information menu's command opens it.
void InstallInfoSendCommand();
