/*
 * Turns the address of a link into one HtmlLinkCommand. ClassifyHtmlLink decodes the address and
 * tries the forms in a fixed order: command words between "&", a "local:" page, an express text,
 * then a page command behind "?". The first form that fits decides, so the order is part of the
 * meaning. The two Extract functions cut the address for the later steps, and nothing here acts on
 * the result.
 */
#include "web/QKHtmlLink.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/SplitString.h"
#include "platform/base/PercentDecode.h"
#include "pages/PymCoolTab.h"

namespace {

// Page kinds written into a link's PageStockRecord, one for each of the words Fenshi, Tech and
// report.
constexpr int kIntradayAction = 96;
constexpr int kTechnicalAction = 105;
constexpr int kReportAction = 130;

// Full-width question marks stand for "?" in link texts, which could not
// hold a real one.
CString WithQuestionMarks(CString text)
{
    text.Replace("？", "?");
    return text;
}

// A link's file lies under the program folder: a piece that climbs out of
// it, or names a drive or root, is no file of the program's.
bool StaysInProgramFolder(const CString& path)
{
    // Backslashes become slashes first, so that "a\..\b" is split and caught like "a/../b".
    std::string text = path.GetString();
    for (char& c : text)
        if (c == '\\')
            c = '/';
    // The colon refuses "C:x" as well as full drive paths. An empty path is refused too.
    if (text.empty() || text[0] == '/' || text.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('/', start);
        // Whole pieces are compared: "a/../b" is refused, while a name such as "..x" passes.
        if (text.substr(start, end == std::string::npos ? std::string::npos : end - start) == "..")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

// Step one of the filter: the "&"-separated command words.
bool ClassifyPieces(const CStringArray& pieces, HtmlLinkCommand& out)
{
    // The first piece is whatever precedes the first "&" and is not looked at.
    // "p&Tech&600000&11&7" gives page kind 105, code 600000, market 0x11 and parameter 7.
    if (pieces.GetSize() < 3)
        return false;
    const CString& word = pieces[1];
    const CString& arg = pieces[2];
    const bool intraday = word.CompareNoCase("Fenshi") == 0;
    if (intraday || word.CompareNoCase("Tech") == 0) {
        PageStockRecord& r = out.record;
        r = PageStockRecord{};
        r.m_nPageKind = intraday ? kIntradayAction : kTechnicalAction;
        // Without a fifth piece the parameter is 48 for Fenshi and 6 for Tech.
        const int param = pieces.GetSize() >= 5 ? std::atoi(pieces[4].GetString()) : (intraday ? 48 : 6);
        r.m_nParam = static_cast<int16_t>(param);
        // Copies six bytes at most and adds no terminator; after a shorter code the fresh record's
        // own contents remain.
        std::memcpy(r.m_code.m_szCode, arg.GetString(), std::min<size_t>(6, std::strlen(arg.GetString())));
        // The market is read as hexadecimal, so "11" means 17.
        if (pieces.GetSize() >= 4)
            r.m_code.m_wMarket = static_cast<uint16_t>(std::strtoul(pieces[3].GetString(), nullptr, 16));
        out.kind = HtmlLinkCommand::Chart;
        return true;
    }
    if (word.CompareNoCase("report") == 0) {
        PageStockRecord& r = out.record;
        r = PageStockRecord{};
        r.m_nPageKind = kReportAction;
        r.m_nParam = 0x8100;
        r.m_code.m_wMarket = static_cast<uint16_t>(std::strtoul(arg.GetString(), nullptr, 16));
        // A fourth piece supplies a name and adds bit 0x200 to the parameter: 0x8100 becomes
        // 0x8300.
        if (pieces.GetSize() >= 4) {
            r.SetName(pieces[3].GetString());
            r.m_nParam = 0x8300;
        }
        out.kind = HtmlLinkCommand::Report;
        return true;
    }
    if (word.CompareNoCase("page") == 0) {
        out.kind = HtmlLinkCommand::Page;
        out.text = arg;
        return true;
    }
    if (word.CompareNoCase("file") == 0) {
        const CString path = WithQuestionMarks(arg);
        // A page must not send the program outside its own folder.
        if (!StaysInProgramFolder(path)) {
            // Returning true with Ignored ends the classification here, so the refused link is not
            // tried as one of the later forms.
            out.kind = HtmlLinkCommand::Ignored;
            return true;
        }
        out.kind = HtmlLinkCommand::OpenFile;
        out.frameKind = 1;
        out.text = path;
        return true;
    }
    // Tested after the fixed words, so those win over a frame kind of the same name. The link
    // gives its address without a scheme, which is added below.
    if (const int kind = ParseFrameKind(word); kind > 0) {
        out.kind = HtmlLinkCommand::OpenFile;
        out.frameKind = kind;
        out.text = "http://" + WithQuestionMarks(arg);
        return true;
    }
    return false;
}

}  // namespace

// Returns what follows the last separator, without the key. "-" is a special value: it means the
// last "?" or, if there is none, the last "/". With it and the key PymExpressCommand,
// "a.htm?PymExpressCommandBE" gives "BE". The key matches in either case, and another text in its
// place gives an empty result.
CString ExtractUrlArgument(const CString& address, const CString& key, char separator)
{
    const std::string text = address.GetString();
    size_t at = std::string::npos;
    if (separator == '-') {
        at = text.rfind('?');
        if (at == std::string::npos)
            at = text.rfind('/');
    } else {
        at = text.rfind(separator);
    }
    if (at == std::string::npos)
        return CString();
    const CString tail = text.substr(at + 1).c_str();
    if (key.IsEmpty())
        return tail;
    if (tail.GetLength() < key.GetLength() || tail.Left(key.GetLength()).CompareNoCase(key) != 0)
        return CString();
    return tail.Mid(key.GetLength());
}

CString ExtractPageCommand(const CString& address)
{
    const std::string text = address.GetString();
    // strtok's view: empty pieces between separators do not count.
    const size_t firstStart = text.find_first_not_of('&');
    if (firstStart == std::string::npos)
        return CString();
    const size_t firstEnd = text.find('&', firstStart);
    // The command counts only if another non-empty piece follows it.
    if (firstEnd == std::string::npos || text.find_first_not_of('&', firstEnd) == std::string::npos)
        return CString();
    const std::string first = text.substr(firstStart, firstEnd - firstStart);
    const size_t query = first.find('?');
    if (query == std::string::npos || query + 1 >= first.size())
        return CString();
    // The last character is left out because a download-index address has its serial there:
    // "x?PymDownIndexCommand5&data" gives "PymDownIndexCommand".
    return CString(first.substr(query + 1, first.size() - query - 2).c_str());
}

HtmlLinkCommand ClassifyHtmlLink(const CString& rawAddress, const CString& startUrl, bool hasHost)
{
    HtmlLinkCommand out;
    // The browser hands links over percent-encoded; page and block names are
    // Chinese.
    const CString address = PercentDecode(rawAddress.GetString()).c_str();
    CStringArray pieces;
    SplitString(address, "&", pieces);
    if (ClassifyPieces(pieces, out))
        return out;

    // The page name is what follows the word: a page's relative link has
    // the page's own folder in front of it.
    if (const size_t local = std::string(address.GetString()).rfind("local:"); local != std::string::npos) {
        // The last "local:" counts, and 6 is its length: "dir/local:name" gives "name".
        out.kind = HtmlLinkCommand::LocalPage;
        out.text = address.GetString() + local + 6;
        return out;
    }
    // Reached only when neither command words nor "local:" matched. Loading the start page itself
    // is not reported, but the form's submission is, as the fields after "?" make its address
    // differ.
    out.reportToHost = hasHost && rawAddress.CompareNoCase(startUrl) != 0;
    const CString express = ExtractUrlArgument(address, "PymExpressCommand", '-');
    if (!express.IsEmpty()) {
        out.kind = HtmlLinkCommand::Express;
        out.text = express;
        return out;
    }
    const CString word = ExtractPageCommand(address);
    // Only 16 letters are compared because the form's value follows the word:
    // "account.htm?PymAddUsrCommand=2&user=u" leaves "PymAddUsrCommand=" once the last character
    // is cut. The text handed on is everything after "?", the form BuildAddUserRequest takes.
    if (word.Left(16).CompareNoCase("PymAddUsrCommand") == 0) {
        out.kind = HtmlLinkCommand::AddUser;
        out.text = ExtractUrlArgument(address, "", '?');
    } else if (word.CompareNoCase("PymHttpConnectCommand") == 0) {
        out.kind = HtmlLinkCommand::HttpConnect;
    } else if (word.CompareNoCase("PymDownIndexCommand") == 0) {
        // RunTabAction builds addresses with this word for its own navigation, so they are not
        // treated as a command from the page.
        out.kind = HtmlLinkCommand::Ignored;
    }
    return out;
}
