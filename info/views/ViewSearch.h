#pragma once
// CViewSearch: the view class of the data search page (template 26041). The
// page frame shows the page as two web panes instead (the result index above
// the result content), so this view has nothing of its own to show.

#include "views/ViewCutPage.h"

class CViewSearch : public CViewCutPage {
    DECLARE_DYNCREATE(CViewSearch)
public:
    CViewSearch() = default;

    void OnInitialUpdate() override;
    // The panes cover the page.
    void OnDraw(CDC*) override {}
};
