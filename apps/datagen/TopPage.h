#pragma once
// The page of the main dialog bar under the menu ("top.htm" of the first
// face folder): a row of the program's everyday tools and analysis reports as
// links the bar runs.

#include <string>

// Writes the page, and the information tree bar's information menu page
// ("leftInfo.htm" of the same folder) with the title lists of its columns,
// into the current data root unless it already holds them
// (a user's own page is kept; a demo page without the analysis reports'
// links is replaced). False with a reason when it cannot be written.
bool WriteTopPage(std::string* error);

// The main menu's web page ("webmenu.htm" of the user menu folder): links
// that open charts, boards and pages. Kept like the top page when present.
bool WriteMainMenuPage(std::string* error);

// The demo web site ("WebSite" of the data root, which scripts/run serves)
// and the browser's local error page ("default.htm" of the settings
// folder). Pages already there are kept.
bool WriteDemoSite(std::string* error);
