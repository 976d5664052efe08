#pragma once
// CDlgCompileResult: the formula editor's compile-result pane, a child of
// the editor under the source view. The engine sends it every compile
// error as it is found; the first error's place is selected in the view.

#include "platform/controls/ListCtrl.h"
#include "platform/gdi/ImageList.h"
#include "controls/PymBaseDialog.h"

class CCompileEditView;

class CDlgCompileResult : public CPymBaseDialog {
public:
    static constexpr UINT IDD = 141;
    static constexpr int IDC_LIST = 1104;

    explicit CDlgCompileResult(CWnd* parent);
    ~CDlgCompileResult() override;

    void SetView(CCompileEditView* view) { m_view = view; }
    CListCtrl& List() { return m_list; }

    // The character positions of the rich edit for byte offsets of the
    // source as compiled (UTF-8, line breaks as CR LF).
    static int CharPosition(const CString& source, int byteOffset);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    afx_msg LRESULT OnCompileResult(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    CListCtrl m_list;
    CImageList m_images;
    CCompileEditView* m_view = nullptr;
};
