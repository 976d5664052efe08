/*
 * Registers the document class for dynamic creation and makes setting a title do nothing.
 */
#include "ui/shell/TidemarkDoc.h"

IMPLEMENT_DYNCREATE(CTidemarkDoc, CQKDoc)

CTidemarkDoc::CTidemarkDoc() = default;
CTidemarkDoc::~CTidemarkDoc() = default;

void CTidemarkDoc::SetTitle(LPCSTR) {}

BOOL CTidemarkDoc::OnNewDocument() { return CQKDoc::OnNewDocument() ? TRUE : FALSE; }
