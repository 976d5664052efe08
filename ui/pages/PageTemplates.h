#pragma once
// The twenty page templates of the program, registered at start-up.

class CWinApp;
class CQKMultiDocTemplate;

// Adds the twenty page templates to the application in their fixed order
// (creating the program's document manager first) and registers each under
// its template id. Frame and view classes are found by their run-time class
// names; a class that is not part of the program yet is replaced by the page
// frame base or the empty page view, so every page opens. Returns the
// technical-analysis template (id -1).
CQKMultiDocTemplate* RegisterPageTemplates(CWinApp& app);
