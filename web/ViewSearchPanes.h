#pragma once
// The two web panes of the data search page: the result index above and
// the result content below. Everything they do (home page, link commands,
// forwarded commands) is CQKHtmlView's; the page frame makes them by name.

#include "web/QKHtmlView.h"

class CViewSearchIndex : public CQKHtmlView {
    DECLARE_DYNCREATE(CViewSearchIndex)
public:
    CViewSearchIndex() = default;
};

class CViewSearchContent : public CQKHtmlView {
    DECLARE_DYNCREATE(CViewSearchContent)
public:
    CViewSearchContent() = default;
};
