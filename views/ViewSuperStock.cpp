/*
 * Makes the split page creatable at run time, adding nothing else.
 */
#include "views/ViewSuperStock.h"

IMPLEMENT_DYNCREATE(CViewSuperStock, CViewNewSplit)
