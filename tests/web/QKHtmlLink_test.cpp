// The link words of embedded pages: each link address to the command the
// view must carry out instead of loading it (or to plain loading).

#include "web/QKHtmlLink.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Kind = HtmlLinkCommand::Kind;

// One row of the table. The columns are filled by position, so a new field belongs at the end or
// every row shifts; the defaults let a row that expects plain loading stop after its kind.
struct LinkCase {
    const char* name;
    const char* address;
    Kind kind;
    int pageKind = 0;      // Chart, Report: the record's action
    int param = 0;         // its parameter
    uint16_t market = 0;   // its market type
    const char* code = "";  // its code
    const char* text = "";  // page name, file, address, command text
    int frameKind = 0;
};

class LinkVocabularyTest : public ::testing::TestWithParam<LinkCase> {};

// The classification gets an empty start page and no host here, so the table tests the address
// alone.
TEST_P(LinkVocabularyTest, ReachesItsCommand)
{
    const LinkCase& c = GetParam();
    const HtmlLinkCommand link = ClassifyHtmlLink(c.address, "", false);
    EXPECT_EQ(link.kind, c.kind);
    // The record is compared for charts and reports alone, since rows of other kinds say nothing
    // about it.
    if (c.kind == Kind::Chart || c.kind == Kind::Report) {
        EXPECT_EQ(link.record.m_nPageKind, c.pageKind);
        EXPECT_EQ(link.record.m_nParam, c.param);
        EXPECT_EQ(link.record.m_code.m_wMarket, c.market);
        EXPECT_EQ(std::string(link.record.m_code.GetCode()), c.code);
    }
    // A report carries its block name in the record, already decoded: %E9%93%B6%E8%A1%8C must
    // arrive as 银行. For the other kinds the words are in the link's text, which has to be empty
    // where a row names none, as for a chart.
    if (c.kind == Kind::Report)
        EXPECT_EQ(std::string(link.record.GetName()), c.text);
    else
        EXPECT_EQ(std::string(link.text), c.text);
    // Checked for each row: 1 for a file, 2 for urlie, 3 for txt and 0 for the rest.
    EXPECT_EQ(link.frameKind, c.frameKind);
    // A refused link is cancelled too: Ignored means that nothing is loaded, and Navigate alone
    // lets the browser go on.
    EXPECT_EQ(link.Cancels(), c.kind != Kind::Navigate);
}

// A command is cut at '&': what stands before the first one is free, then come the word, the code,
// the market in hexadecimal and a parameter. So x&tECH&000001&1201&9 gives market 0x1201 and
// parameter 9, while without the last piece Tech takes 6 and Fenshi 48. A report has its market in
// the second place, and a block name turns its parameter from 0x8100 into 0x8300. A full-width ？
// in a file or address becomes a plain one.
INSTANTIATE_TEST_SUITE_P(
    Links, LinkVocabularyTest,
    ::testing::Values(
        LinkCase{"TechWithMarket", "file:///r/SelfMenu/x&Tech&600000&1101", Kind::Chart, 105, 6, 0x1101, "600000"},
        LinkCase{"FenshiWithoutMarket", "x&Fenshi&600000", Kind::Chart, 96, 48, 0, "600000"},
        LinkCase{"WordsInAnyCase", "x&tECH&000001&1201&9", Kind::Chart, 105, 9, 0x1201, "000001"},
        LinkCase{"ShortCodeLeavesZeros", "x&Tech&6000", Kind::Chart, 105, 6, 0, "6000"},
        LinkCase{"ReportOfAMarket", "x&report&1101", Kind::Report, 130, 0x8100, 0x1101},
        LinkCase{"ReportOfABlock", "x&report&1101&银行板块", Kind::Report, 130, 0x8300, 0x1101, "", "银行板块"},
        LinkCase{"EncodedBlockName", "x&report&1101&%E9%93%B6%E8%A1%8C", Kind::Report, 130, 0x8300, 0x1101, "",
                 "银行"},
        LinkCase{"PageByName", "x&page&我的页面", Kind::Page, 0, 0, 0, "", "我的页面"},
        LinkCase{"FileUnderTheProgram", "x&file&help/a？b.htm", Kind::OpenFile, 0, 0, 0, "", "help/a?b.htm", 1},
        LinkCase{"FileClimbingOutIsRefused", "x&file&../../etc/passwd", Kind::Ignored},
        LinkCase{"FileOnARootIsRefused", "x&file&/etc/passwd", Kind::Ignored},
        LinkCase{"UrlieKind", "x&urlie&h.com/a？q=1", Kind::OpenFile, 0, 0, 0, "", "http://h.com/a?q=1", 2},
        LinkCase{"TxtKind", "x&TXT&h.com/n.txt", Kind::OpenFile, 0, 0, 0, "", "http://h.com/n.txt", 3},
        LinkCase{"TwoPiecesAreNoCommand", "x&Tech", Kind::Navigate},
        LinkCase{"EmptyWordIsNoCommand", "x&&Tech&600000", Kind::Navigate},
        LinkCase{"UnknownWordLoads", "http://h/a?x=1&y=2&z=3", Kind::Navigate},
        LinkCase{"LocalPage", "local:全景图", Kind::LocalPage, 0, 0, 0, "", "全景图"},
        LinkCase{"LocalInTheMiddle", "file:///r/local:全景图", Kind::LocalPage, 0, 0, 0, "", "全景图"},
        LinkCase{"LocalIsCaseExact", "LOCAL:x", Kind::Navigate},
        LinkCase{"HttpConnect", "http://h/a?PymHttpConnectCommandX&1", Kind::HttpConnect},
        LinkCase{"DownIndexIsCancelled", "http://h/a?PymDownIndexCommandX&1", Kind::Ignored},
        LinkCase{"DownIndexWithoutFurtherPieceLoads", "http://h/a?PymDownIndexCommandX", Kind::Navigate},
        LinkCase{"ExpressCommand", "http://h/a?PymExpressCommandABCD&EFGH", Kind::Express, 0, 0, 0, "", "ABCD&EFGH"},
        LinkCase{"AddUserForm", "file:///r/f.htm?PymAddUsrCommand=2&user=u&password=p", Kind::AddUser, 0, 0, 0, "",
                 "PymAddUsrCommand=2&user=u&password=p"},
        LinkCase{"PlainPageLoads", "http://127.0.0.1:8080/news.htm", Kind::Navigate}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST(LinkTextTest, UrlArgumentAndPageCommand)
{
    // The key is matched without case against what follows the separator, and the rest is the
    // value: Key=v with key= leaves v.
    EXPECT_EQ(std::string(ExtractUrlArgument("http://h/p?Key=v", "key=", '?')), "v");
    EXPECT_EQ(std::string(ExtractUrlArgument("http://h/p?Ke", "Key", '?')), "") << "tail shorter than the key";
    EXPECT_EQ(std::string(ExtractUrlArgument("http://h/p/x", "", '-')), "x") << "'-' falls back to the last '/'";
    EXPECT_EQ(std::string(ExtractUrlArgument("none", "", '?')), "");
    // The word is what lies between the '?' and the next '&', less its last character:
    // PymHttpConnectCommand! loses the '!'. Without that '&' there is no command, whatever the
    // word.
    EXPECT_EQ(std::string(ExtractPageCommand("a?PymHttpConnectCommand!&b")), "PymHttpConnectCommand");
    EXPECT_EQ(std::string(ExtractPageCommand("a?Word!")), "") << "no further piece";
    EXPECT_EQ(std::string(ExtractPageCommand("a?&b")), "") << "nothing after the '?'";
}

TEST(LinkHostTest, LinksOtherThanTheStartPageAreReportedToTheHost)
{
    // The last argument says whether a host is there. A report needs a host, an address other than
    // the start page, and a link that is loaded rather than carried out.
    EXPECT_TRUE(ClassifyHtmlLink("http://h/other.htm", "http://h/start.htm", true).reportToHost);
    EXPECT_FALSE(ClassifyHtmlLink("HTTP://H/START.HTM", "http://h/start.htm", true).reportToHost)
        << "the start page, compared without case";
    EXPECT_FALSE(ClassifyHtmlLink("http://h/other.htm", "http://h/start.htm", false).reportToHost)
        << "no host to report to";
    EXPECT_FALSE(ClassifyHtmlLink("x&Tech&600000", "", true).reportToHost) << "a command is carried out instead";
}

}  // namespace
