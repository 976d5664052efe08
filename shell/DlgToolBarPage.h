#pragma once
// CDlgToolBarPage: a bottom bar hosting a page-tab strip.

#include "frames/DlgToolBarBase.h"

class CPymCoolTab;

class CDlgToolBarPage : public CDlgToolBarBase {
    DECLARE_DYNAMIC(CDlgToolBarPage)
public:
    CDlgToolBarPage();
    ~CDlgToolBarPage() override;

    // The strip, made on the first request.
    CPymCoolTab* GetTabStrip();

    void LayoutContent() override;
    void ReleaseContent() override;
    CSize GetDefaultSize() const override { return CSize(20, 20); }

protected:
    afx_msg BOOL OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
    DECLARE_MESSAGE_MAP()

private:
    CPymCoolTab* m_strip = nullptr;
};
