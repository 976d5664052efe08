#pragma once
// The twenty page templates of the program, registered at start-up.

class CString;
class CWinApp;
class CFrameWnd;
class CWnd;
class CQKMultiDocTemplate;

// Adds the twenty page templates to the application in their fixed order
// (creating the program's document manager first) and registers each under
// its template id. Frame and view classes are found by their run-time class
// names; a class that is not part of the program yet is replaced by the page
// frame base or the empty page view, so every page opens. Returns the
// technical-analysis template (id -1).
CQKMultiDocTemplate* RegisterPageTemplates(CWinApp& app);

// The main menu's web view ("CQKHtmlView") serves its template only once
// installed here, and while `available` says so (it needs a home page to
// show; without one the text menu takes its place). Asked when the
// templates are registered.
void SetPageViewCondition(const char* className, bool (*available)());

// Sends the main-menu page's view to an address when the view is a browser
// (installed by the browser's library; without one the page stays as it is).
using MainMenuPageNavigator = void (*)(CWnd* view, const CString& address);
void SetMainMenuPageNavigator(MainMenuPageNavigator navigator);
// The page's view, also while a page just made has no active view yet.
void NavigateMainMenuPage(CFrameWnd* page, const CString& address);
// Readies the main-menu page the keyboard wizard opened: its title, and the
// keys to the browser so the arrows walk its links at once.
using MainMenuPagePresenter = void (*)(CWnd* view);
void SetMainMenuPagePresenter(MainMenuPagePresenter presenter);
void PresentMainMenuPage(CFrameWnd* page);
