// Fuzz entry of the research server's report list as the research search
// lays it out: whatever the list holds, the page is built, each report's
// text stands in it as text (no markup of the server's own), and the table
// has at most one row per line of the list, the header row included.

#include <cstddef>
#include <cstdint>
#include <string>

#include "info/ResearchReportPage.h"
#include "tests/support/FuzzCheck.h"

namespace {

int Count(const CString& text, const char* what)
{
    int count = 0;
    for (int at = text.Find(what); at >= 0; at = text.Find(what, at + 1))
        ++count;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const CString list(reinterpret_cast<const char*>(data), static_cast<int>(size));
    ResearchPageTemplates templates;
    templates.body = "<html>@@@TITLE@@@|@@@CODE@@@</html>";
    templates.table = "<table>@@@CODE@@@</table>";
    templates.row = "<tr class=@@@CLASS@@@>@@@CODE@@@</tr>";
    templates.titleCell = "<th>@@@CODE@@@</th>";
    templates.codeCell = "<td>@@@CODE@@@</td>";
    templates.hrefCell = "<td><a href=\"@@@HREFADDRESS@@@\">@@@CODE@@@</a></td>";
    bool stop = false;
    ResearchTableProgress progress;
    progress.stopped = [&stop] { return stop; };
    const CString table = BuildResearchReportTable(list, templates, "http://127.0.0.1/r?wj=[WJ]", progress);
    const CString page = BuildResearchReportPage(table, "研报检索", templates);
    // The only markup is the templates': every "<" opens one of theirs.
    FUZZ_CHECK(Count(page, "<") == Count(page, "<html>") + Count(page, "</html>") + Count(page, "<table>") +
                                       Count(page, "</table>") + 2 * Count(page, "<tr ") + 2 * Count(page, "<th>") +
                                       2 * Count(page, "<td>") + 2 * Count(page, "<a href="));
    FUZZ_CHECK(Count(table, "<tr ") <= Count(list, "\n") + 1);
    stop = true;
    FUZZ_CHECK(BuildResearchReportTable(list, templates, "", progress).IsEmpty());
    return 0;
}
