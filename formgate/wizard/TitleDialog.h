#pragma once
// CTitleDialog: the base of the pages of a CPageSheetDialog. A page is
// created when it is first shown and lives hidden while another page is
// shown; its hooks let it refuse to be left, cancelled or applied and pick
// the page that back or next goes to.

#include "platform/gdi/GdiObject.h"
#include "controls/PymBaseDialog.h"

class CPageSheetDialog;

class CTitleDialog : public CPymBaseDialog {
    DECLARE_DYNAMIC(CTitleDialog)
public:
    // The page id starts as the template id.
    CTitleDialog(UINT templateId, CWnd* parent);
    ~CTitleDialog() override = default;

    // FALSE makes the page's first activation fail.
    virtual BOOL OnInitPage() { return TRUE; }
    // Before the page window goes with the sheet.
    virtual void OnDestroyPage() {}
    // May the page be left: direction 1 next, 0 back, -1 any other change.
    virtual BOOL OnKillActive(int direction) { return TRUE; }
    virtual void OnSetActive(CTitleDialog* previous, int direction) {}
    // After the page is shown, before OnSetActive.
    virtual void OnShowPage() {}
    virtual BOOL QueryCancel() { return TRUE; }
    // -1 stay, 0 the neighbour in the list, else the id of the page to go to.
    virtual int GetBackPageId() { return 0; }
    virtual int GetNextPageId() { return 0; }
    // Asked of every created page before the sheet ends by execute.
    virtual BOOL OnApply() { return TRUE; }

    BOOL OnInitDialog() override;

    CFont& GetTitleFont() { return m_titleFont; }
    CPageSheetDialog* GetSheet() const { return m_sheet; }
    bool IsCreated() const { return m_created != 0; }
    bool IsActive() const { return m_active != 0; }
    int GetPageId() const { return m_pageId; }

private:
    friend class CPageSheetDialog;

    CFont m_titleFont;
    CPageSheetDialog* m_sheet = nullptr;
    int m_created = 0;
    int m_active = 0;
    int m_pageId = 0;
};
