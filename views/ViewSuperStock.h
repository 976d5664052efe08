#pragma once
// CViewSuperStock: the stock-pool page (沃澜股票池), a split page whose cells
// the page file lays out.

#include "pages/ChildFrameSplit.h"

class CViewSuperStock : public CViewNewSplit {
    DECLARE_DYNCREATE(CViewSuperStock)
};
