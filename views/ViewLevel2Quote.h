#pragma once
// CViewLevel2Quote: the level-2 quote page ("LEVEL2走势", template 30112), a
// chart page whose frame shows the level-2 side panel. F5 there goes to the
// stock's technical-analysis page rather than switching the chart kind.

#include "views/ViewQuote.h"

class CViewLevel2Quote : public CViewQuote {
    DECLARE_DYNCREATE(CViewLevel2Quote)
public:
    int HandleKeyDown(UINT key, UINT repeat, UINT flags) override;
};
