/*
 * Gives the search page's view a fixed 100 by 100 pixel scroll area.
 */
#include "info/views/ViewSearch.h"

IMPLEMENT_DYNCREATE(CViewSearch, CViewCutPage)

void CViewSearch::OnInitialUpdate()
{
    CViewCutPage::OnInitialUpdate();
    SetScrollSizes(MM_TEXT, CSize(100, 100));
}
