#pragma once
// The page of the main dialog bar under the menu ("top.htm" of the first
// face folder): a row of the program's everyday tools as links the bar runs.

#include <string>

// Writes the page into the current data root unless it already holds one
// (a user's own page is kept). False with a reason when it cannot be written.
bool WriteTopPage(std::string* error);
