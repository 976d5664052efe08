/*
 * Builds the program's document templates from a constant table and passes main menu page requests
 * to functions installed by others. RegisterPageTemplates resolves each row's class names once, so
 * a view condition has to be set before it runs to have an effect. The condition and the two hooks
 * sit in function-local statics that start empty; a later setter call replaces the earlier value.
 */
#include "pages/PageTemplates.h"

#include "platform/base/CString.h"
#include "platform/frame/Frame.h"
#include "platform/frame/FrameDefs.h"
#include "platform/window/Window.h"
#include "pages/PageFrameBase.h"
#include "pages/PageViewBase.h"
#include "pages/QKDoc.h"
#include "pages/QKDocManager.h"
#include "pages/QKMultiDocTemplate.h"

namespace {

struct TemplateRow {
    int id;
    const char* frameClass;
    const char* viewClass;
};

// Row order is the order in which templates are added to the application. A viewClass may hold
// several names separated by '|', tried from left to right.
constexpr TemplateRow kTemplates[] = {
    {26043, "CChildFrame", "CQKSplitViewBase"},  {28497, "CChildFrameSplit", "CViewNewSplit"},
    {28495, "CChildFrameSuperStock", "CViewSuperStock"}, {-1, "CChildFrame", "CViewQuote"},
    {30066, "CChildFrame", "CViewMulti"},        {26201, "CChildFrame", "CViewReport"},
    {30331, "CChildFrame", "CQKHtmlView|CViewMenuPage"},       {28491, "CChildFrame", "CViewInfo"},
    {28691, "CChildFrame", "CViewInfo"},         {26040, "CChildFrame", "CViewSpecial"},
    {26023, "CChildFrame", "CViewDetail"},       {26024, "CChildFrame", "CViewReportAnalysis"},
    {26025, "CChildFrame", "CViewFinanceAnalysis"}, {26041, "CChildFrame", "CViewSearch"},
    {28791, "CChildFrame", "CFLHomeView"},       {28496, "CChildFrame", "CInfoTreeDisp"},
    {30859, "CChildFrame", "CQKGraphicFinanceView"}, {30109, "CChildFrame", "CViewCompare"},
    {30268, "CChildFrame", "CViewTLFX"},         {30112, "CChildFrame", "CViewLevel2Quote"},
};

struct ViewCondition {
    CString className;
    bool (*available)() = nullptr;
};

ViewCondition& Condition()
{
    static ViewCondition condition;
    return condition;
}

// The main menu's web view serves only where the program installs it (and
// has a page for it); test programs that link the view keep the text menu.
constexpr const char* kOptInViewClass = "CQKHtmlView";

// The opt-in view is refused until its name and a callback are installed and the callback answers
// true; other names pass unchecked.
bool Usable(const CString& name)
{
    if (name != kOptInViewClass)
        return true;
    const ViewCondition& c = Condition();
    return name == c.className && c.available && c.available();
}

// The first class of the '|'-separated names that the program has; the
// main menu's web page falls back to the text menu page while the program
// has no web view (or no page for it).
CRuntimeClass* ClassOr(const char* names, CRuntimeClass* base)
{
    CString rest = names;
    // "CQKHtmlView|CViewMenuPage" has its bar at 11, so the first pass tries the left 11
    // characters and keeps the rest from 12. The second pass finds no bar and empties rest, which
    // ends the loop.
    while (!rest.IsEmpty()) {
        const int bar = rest.Find('|');
        const CString name = bar < 0 ? rest : rest.Left(bar);
        rest = bar < 0 ? CString() : rest.Mid(bar + 1);
        CRuntimeClass* found = CRuntimeClass::FromName(name);
        // A class without a create function cannot be instantiated by a template, and one of the
        // wrong base would fail as frame or view. Usable comes last, so the callback runs just for
        // a class that exists.
        if (found && found->m_pfnCreateObject && found->IsDerivedFrom(base) && Usable(name))
            return found;
    }
    return base;
}

MainMenuPageNavigator& Navigator()
{
    static MainMenuPageNavigator navigator = nullptr;
    return navigator;
}

MainMenuPagePresenter& Presenter()
{
    static MainMenuPagePresenter presenter = nullptr;
    return presenter;
}

CWnd* MainMenuPageView(CFrameWnd* page)
{
    if (!page || !::IsWindow(page->m_hWnd))
        return nullptr;
    CWnd* view = page->GetActiveView();
    return view ? view : page->GetDlgItem(AFX_IDW_PANE_FIRST);
}

}  // namespace

void SetMainMenuPageNavigator(MainMenuPageNavigator navigator) { Navigator() = navigator; }

void NavigateMainMenuPage(CFrameWnd* page, const CString& address)
{
    if (!Navigator())
        return;
    if (CWnd* view = MainMenuPageView(page))
        Navigator()(view, address);
}

void SetMainMenuPagePresenter(MainMenuPagePresenter presenter) { Presenter() = presenter; }

void PresentMainMenuPage(CFrameWnd* page)
{
    if (!Presenter())
        return;
    if (CWnd* view = MainMenuPageView(page))
        Presenter()(view);
}

void SetPageViewCondition(const char* className, bool (*available)())
{
    // A null name is stored as empty text, which matches no view and so withdraws the condition.
    Condition() = ViewCondition{className ? className : "", available};
}

CQKMultiDocTemplate* RegisterPageTemplates(CWinApp& app)
{
    // In MFC, AddDocTemplate makes a plain CDocManager when none is set, so the program's own has
    // to be in place before the loop.
    if (!app.m_pDocManager)
        app.m_pDocManager = new CQKDocManager;
    CRuntimeClass* docClass = ClassOr("CTidemarkDoc", RUNTIME_CLASS(CQKDoc));
    CQKMultiDocTemplate* analysis = nullptr;
    for (const TemplateRow& row : kTemplates) {
        auto* tmpl = new CQKMultiDocTemplate(129, docClass, ClassOr(row.frameClass, RUNTIME_CLASS(CPageFrameBase)),
                                             ClassOr(row.viewClass, RUNTIME_CLASS(CView)));
        // Getting CView back means no listed class qualified. CView is abstract and cannot be
        // created, so the drawable empty page view stands in.
        if (tmpl->m_pViewClass == RUNTIME_CLASS(CView))
            tmpl->m_pViewClass = RUNTIME_CLASS(CPageViewBase);
        app.AddDocTemplate(tmpl);
        RegisterTemplateId(row.id, tmpl);
        if (row.id == -1)
            analysis = tmpl;
    }
    return analysis;
}
