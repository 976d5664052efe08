#pragma once
// The research reports of a set of stocks as a local page: the server's
// report list (a line of column names, then one line of values per
// report, values separated by ",") is laid out in a table with the page
// templates of "Style_HTML.dat" (named blocks such as "[HTML_BODY]",
// each ending before the next "[END]").

#include <functional>
#include <vector>

#include "platform/base/CString.h"

struct ResearchPageTemplates {
    CString body;        // [HTML_BODY]: @@@TITLE@@@, @@@CODE@@@
    CString table;       // [BODY_TABLE]: @@@CODE@@@
    CString row;         // [TABLE_TR]: @@@CLASS@@@, @@@CODE@@@
    CString titleCell;   // [TABLE_TITLETD]: @@@CODE@@@
    CString codeCell;    // [TABLE_CODETD]: @@@CODE@@@
    CString hrefCell;    // [TABLE_HREFTD]: @@@CODE@@@, @@@HREFADDRESS@@@

    // From the text of a template file; a missing block is empty.
    static ResearchPageTemplates FromText(const CString& text);
    // From a file; a missing file gives empty templates.
    static ResearchPageTemplates Load(const CString& path);
};

// The block that follows the marker, up to the next "[END]" or the end of
// the text; empty when the marker is missing.
CString ReadStyleBlock(const CString& text, const char* marker);

// One line of the list split at ","; a value in double quotes may hold
// commas, and a doubled double quote inside it stands for one.
std::vector<CString> SplitReportValues(const CString& line);

// What the table builder reports as it goes, and asks whether to stop.
struct ResearchTableProgress {
    std::function<void(const CString& status)> status;
    std::function<bool()> stopped;
};

// The table of the reports: a header row, then a row per report. Empty
// (with its status said) when the list has no reports or lacks the title
// ("BT") or file ("WJ") column, or when a stop was asked. fileAddress is
// the address of one report, "[WJ]" standing for its file id.
CString BuildResearchReportTable(const CString& list, const ResearchPageTemplates& templates,
                                 const CString& fileAddress, const ResearchTableProgress& progress);

// The whole page around a table.
CString BuildResearchReportPage(const CString& table, const CString& title, const ResearchPageTemplates& templates);

// Text put into the page as text: markup characters written as references.
CString EscapePageText(const CString& text);
