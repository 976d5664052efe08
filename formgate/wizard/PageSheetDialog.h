#pragma once
// CPageSheetDialog: a wizard-style sheet that shows one of its pages
// (CTitleDialog) at a time in the rectangle of a frame control, with back,
// next and execute buttons. Pages may refuse to be left, cancelled or
// applied; the sheet then stays where it is. The sheet owns its pages.

#include <vector>

#include "controls/PymBaseDialog.h"

class CTitleDialog;

class CPageSheetDialog : public CPymBaseDialog {
    DECLARE_DYNAMIC(CPageSheetDialog)
public:
    // The standard wizard button ids of the sheet's template.
    static constexpr UINT kBackId = 12323;
    static constexpr UINT kNextId = 12324;
    static constexpr UINT kExecuteId = 12325;

    CPageSheetDialog(UINT templateId, CWnd* parent);
    ~CPageSheetDialog() override;

    virtual void OnExecute();
    virtual void OnWizardBack();
    virtual void OnWizardNext();
    BOOL OnInitDialog() override;

    // Takes the page (owned from now on) and gives it the id.
    void AddPage(CTitleDialog* page, int id);
    // Takes the page out of the list and deletes it (its window first).
    void RemovePage(CTitleDialog* page);
    void SetPageFrameId(int id) { m_pageFrameId = id; }
    void EnableExecute(BOOL enable) { EnableButton(kExecuteId, enable); }
    void EnableBack(BOOL enable) { EnableButton(kBackId, enable); }
    void EnableNext(BOOL enable) { EnableButton(kNextId, enable); }
    void SetExecuteText(const CString& text);

    CTitleDialog* GetActivePage() const;
    int GetActiveIndex() const;
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CTitleDialog* GetPageAt(int index) const;
    CTitleDialog* FindPageById(int id) const;

    BOOL ActivatePage(CTitleDialog* page, int direction);
    void SetActivePageById(int id);
    void ShowFirstPage();
    void ShowLastPage();

protected:
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    BOOL DeactivateActivePage(int direction);
    void EnableButton(UINT id, BOOL enable);
    int IndexOf(const CTitleDialog* page) const;

    std::vector<CTitleDialog*> m_pages;  // owned, in display order
    int m_pageFrameId = 0;
};
