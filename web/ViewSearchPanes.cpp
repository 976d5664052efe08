/*
 * Supplies the runtime class data through which both panes can be created dynamically.
 */
#include "web/ViewSearchPanes.h"

IMPLEMENT_DYNCREATE(CViewSearchIndex, CQKHtmlView)
IMPLEMENT_DYNCREATE(CViewSearchContent, CQKHtmlView)
