#pragma once
// CPymNewsPreView: the preview view of the program's own preview frame. Its
// tool bar (template 26100) edits the margins and the print title of
// PrintOptions; every change renders the pages again.

#include "platform/frame/PreviewView.h"
#include "platform/window/MessageMap.h"

class CPymNewsPreView : public CPreviewView {
    DECLARE_DYNCREATE(CPymNewsPreView)
public:
    // Tool bar template, bar id and edit ids.
    static constexpr UINT kToolBarTemplate = 26100;
    static constexpr UINT kToolBarId = 59394;
    static constexpr UINT kTitleEdit = 26101;
    static constexpr UINT kLeftEdit = 26102;
    static constexpr UINT kTopEdit = 26103;
    static constexpr UINT kRightEdit = 26104;
    static constexpr UINT kBottomEdit = 26105;
    static constexpr UINT kCloseCommand = 58112;
    static constexpr UINT kPrintCommand = 58116;
    static constexpr UINT kFramePrintCommand = 57607;

    CPymNewsPreView();
    ~CPymNewsPreView() override;

    // Whether the margins and the title may be edited; set before the window is made.
    void SetEditable(BOOL editable) { m_editable = editable; }
    BOOL IsEditable() const { return m_editable; }

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnClosePreview();
    afx_msg void OnPrintPreview();
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()

private:
    // Reads an edit of the tool bar into PrintOptions.
    void TakeEdit(UINT id);
    void ClosePreview();

    BOOL m_editable = FALSE;
};
