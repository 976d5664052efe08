#pragma once
// CTidemarkDoc: the one document class of every page template. A page keeps
// no title of its own (captions come from the page records).

#include "pages/QKDoc.h"

class CTidemarkDoc : public CQKDoc {
    DECLARE_DYNCREATE(CTidemarkDoc)
public:
    CTidemarkDoc();
    ~CTidemarkDoc() override;

    void SetTitle(LPCSTR lpszTitle) override;
    BOOL OnNewDocument() override;
    // Refused (FALSE) for an arbitrage page, and for a page of no template
    // whose view is not in a state that can be kept (4 or 5).
    BOOL DoSave(LPCSTR lpszPathName, BOOL bReplace = TRUE) override;
};
