#pragma once
// The work-area manager dialog "设置/打开工作区...": creates, renames and
// deletes work areas, adds pages to a work area or removes them, renames
// pages, and opens a work area through the page-tab manager.

#include "platform/controls/ListCtrl.h"
#include "platform/gdi/ImageList.h"
#include "controls/PymBaseDialog.h"

class CWorkMan : public CPymBaseDialog {
public:
    static constexpr UINT kTemplateId = 406;
    explicit CWorkMan(CWnd* parent = nullptr);

    CListCtrl& AreaList() { return m_areas; }
    CListCtrl& PageList() { return m_pages; }
    void FillPageList(const CString& area);

    // Asks for a new work area's name; FALSE when none was given. The text
    // input of the page frames serves here.
    virtual BOOL PromptWorkAreaName(CString& name);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    CString SelectedArea() const;

    afx_msg void OnAddArea();
    afx_msg void OnDeleteArea();
    afx_msg void OnRenameArea();
    afx_msg void OnAddPage();
    afx_msg void OnRemovePage();
    afx_msg void OnAreaChanged(NMHDR* header, LRESULT* result);
    afx_msg void OnBeginLabelEdit(NMHDR* header, LRESULT* result);
    afx_msg void OnAreaLabelEdited(NMHDR* header, LRESULT* result);
    afx_msg void OnPageLabelEdited(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

    CListCtrl m_areas;
    CListCtrl m_pages;
    CImageList m_images;
};
