#pragma once
// CTidemarkDoc: the one document class of every page template. A page keeps
// no title of its own (captions come from the page records).

#include "ui/pages/QKDoc.h"

class CTidemarkDoc : public CQKDoc {
    DECLARE_DYNCREATE(CTidemarkDoc)
public:
    CTidemarkDoc();
    ~CTidemarkDoc() override;

    void SetTitle(LPCSTR lpszTitle) override;
    BOOL OnNewDocument() override;
};
