// The research reports' page: template blocks, the list's values, the
// table's header and rows (links to the reports, alternating classes), the
// lists that give no table, and server text kept as text.

#include "info/ResearchReportPage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* kStyle =
    "[HTML_BODY]<html><title>@@@TITLE@@@</title>@@@CODE@@@</html>[END]\r\n"
    "[BODY_TABLE]<table>@@@CODE@@@</table>[END]\r\n"
    "[TABLE_TR]<tr class=\"@@@CLASS@@@\">@@@CODE@@@</tr>[END]\r\n"
    "[TABLE_TITLETD]<th>@@@CODE@@@</th>[END]\r\n"
    "[TABLE_CODETD]<td>@@@CODE@@@</td>[END]\r\n"
    "[TABLE_HREFTD]<td><a href=\"@@@HREFADDRESS@@@\">@@@CODE@@@</a></td>";

// Keeps the status texts a build reports. The callback holds a pointer to this object, so the
// object must stay in place while the progress is used.
struct Said {
    std::vector<CString> texts;
    ResearchTableProgress Progress()
    {
        ResearchTableProgress p;
        p.status = [this](const CString& text) { texts.push_back(text); };
        return p;
    }
};

}  // namespace

TEST(ResearchReportPageTest, BlocksEndBeforeTheNextEndMarkOrAtTheEndOfTheText)
{
    const ResearchPageTemplates t = ResearchPageTemplates::FromText(kStyle);
    EXPECT_EQ(t.table, "<table>@@@CODE@@@</table>");
    EXPECT_EQ(t.hrefCell, "<td><a href=\"@@@HREFADDRESS@@@\">@@@CODE@@@</a></td>") << "the last block runs to the end";
    EXPECT_EQ(ReadStyleBlock(kStyle, "[NO_SUCH]"), "");
    // A style file that cannot be read gives an empty body block instead of a failure.
    EXPECT_EQ(ResearchPageTemplates::Load("/no/such/Style_HTML.dat").body, "");
}

TEST(ResearchReportPageTest, ValuesInQuotesKeepTheirCommasAndDoubledQuotes)
{
    // A comma at the end of a line opens one more, empty value, and an empty line still counts as
    // one value. Inside quotes, two quotes stand for one.
    struct Row {
        const char* line;
        std::vector<CString> values;
    } rows[] = {
        {"a,b,,c", {"a", "b", "", "c"}},
        {"\"年报, 点评\",x", {"年报, 点评", "x"}},
        {"\"say \"\"hi\"\"\",", {"say \"hi\"", ""}},
        {"", {""}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SplitReportValues(row.line), row.values) << row.line;
}

TEST(ResearchReportPageTest, TheTableHasAHeaderRowAndALinkedRowPerReportInAlternatingClasses)
{
    const ResearchPageTemplates t = ResearchPageTemplates::FromText(kStyle);
    // The title of report 103 has a line break inside its quotes, so one report spans two lines of
    // the list. The empty lx value of report 102 becomes 0 at the end of its link. Extra does not
    // reach the table.
    const CString list =
        "WJ,BT,BBRQ,lx,Extra,CODE\r\n"
        "101,\"年报, 点评\",20240301,2,z,600000\r\n"
        "102,季报,20240302,,z,000001\r\n"
        "103,\"多行\r\n标题\",20240303,4,z,600036";
    Said said;
    const CString table = BuildResearchReportTable(list, t, "http://h/MBTQ/MBTQYW.aspx?wjs=[WJ]", said.Progress());
    // The header row keeps its class mark unfilled; report rows take lb5 and lb6 in turn. The WJ
    // value replaces [WJ] in the address and appears again behind it, with the ampersands escaped.
    const CString expected =
        "<tr class=\"@@@CLASS@@@\"><th>标题</th>\r\n<th>日期</th>\r\n<th>代码</th>\r\n</tr>"
        "<tr class=\"lb5\"><td><a href=\"http://h/MBTQ/MBTQYW.aspx?wjs=101&amp;QUENLORQKURL&amp;101&amp;2\">年报, 点评</a></td>\r\n"
        "<td>20240301</td>\r\n<td>600000</td>\r\n</tr>"
        "<tr class=\"lb6\"><td><a href=\"http://h/MBTQ/MBTQYW.aspx?wjs=102&amp;QUENLORQKURL&amp;102&amp;0\">季报</a></td>\r\n"
        "<td>20240302</td>\r\n<td>000001</td>\r\n</tr>"
        "<tr class=\"lb5\"><td><a href=\"http://h/MBTQ/MBTQYW.aspx?wjs=103&amp;QUENLORQKURL&amp;103&amp;4\">多行\r\n标题</a></td>\r\n"
        "<td>20240303</td>\r\n<td>600036</td>\r\n</tr>";
    EXPECT_EQ(table, expected);
    EXPECT_EQ(said.texts.front(), "获取标题数据0%...");
    EXPECT_EQ(said.texts.back(), "获取标题数据60%...") << "line 3 of 5";

    const CString page = BuildResearchReportPage(table, "研报检索", t);
    EXPECT_EQ(page, "<html><title>研报检索</title><table>" + expected + "</table></html>");
}

TEST(ResearchReportPageTest, ListsWithoutReportsOrWithoutTheTitleAndFileColumnsGiveNoTable)
{
    const ResearchPageTemplates t = ResearchPageTemplates::FromText(kStyle);
    // In turn: a header without reports, a list of three columns, one without WJ and one without
    // BT. Four columns that include both are enough.
    struct Row {
        const char* list;
        const char* lastSaid;
    } rows[] = {
        {"WJ,BT,CODE,JC", "没有相应的标题数据！"},
        {"WJ,BT,CODE\r\n1,t,600000", "没有相应的标题数据！"},
        {"BT,CODE,JC,ZZ\r\nt,600000,x,y", "没有相应的标题数据！"},
        {"WJ,CODE,JC,ZZ\r\n1,600000,x,y", "没有相应的标题数据！"},
    };
    for (const Row& row : rows) {
        Said said;
        EXPECT_EQ(BuildResearchReportTable(row.list, t, "", said.Progress()), "") << row.list;
        EXPECT_EQ(said.texts.back(), row.lastSaid) << row.list;
    }
    ResearchTableProgress stopped;
    // This list would otherwise give a table, so the empty result comes from the stop. status is
    // left unset, and the builder has to manage without it.
    stopped.stopped = [] { return true; };
    EXPECT_EQ(BuildResearchReportTable("WJ,BT,CODE,JC\r\n1,t,600000,x", t, "", stopped), "") << "a stop asked";
}

TEST(ResearchReportPageTest, TheServersTextStandsInThePageAsTextNeverAsMarkup)
{
    const ResearchPageTemplates t = ResearchPageTemplates::FromText(kStyle);
    // The doubled quote in the file id is read as one quote and then escaped. The CC value looks
    // like a template mark and must survive the later filling of row and table.
    const CString table = BuildResearchReportTable(
        "WJ,BT,CC,JC\r\n\"1\"\"><script>x()</script>\",<img src=x onerror=y>,@@@CODE@@@,n", t, "u?[WJ]",
        ResearchTableProgress());
    EXPECT_EQ(table.Find("<script"), -1);
    EXPECT_EQ(table.Find("<img"), -1);
    EXPECT_NE(table.Find("&lt;img src=x onerror=y&gt;"), -1);
    EXPECT_NE(table.Find("href=\"u?1&quot;&gt;&lt;script&gt;"), -1) << "the file id cannot leave the address";
    EXPECT_NE(table.Find("<td>@@@CODE@@@</td>"), -1) << "a value is not filled in again";
}
