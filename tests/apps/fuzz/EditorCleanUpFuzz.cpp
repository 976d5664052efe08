// Fuzz entry of the HTML editor's clean-up, as a loaded or pasted document
// reaches it: any markup is loaded into an editor on the engine and cleaned
// once it has settled. Afterwards no unsupported element and no heading is
// left, no element carries an event handler or a script address, and the
// editor stays usable for the next document.

#include <cstddef>
#include <cstdint>
#include <cctype>
#include <string>

#include "tests/support/FuzzCheck.h"
#include "tests/web/editor/EditorHost.h"

namespace {

constexpr const char* kGoneTags[] = {"SCRIPT", "NOSCRIPT", "IFRAME", "FRAMESET", "OBJECT", "APPLET", "SELECT", "MAP",
                                     "CAPTION", "COLGROUP", "LAYER", "STYLE", "TH", "H1", "H2", "H3", "H4", "H5", "H6"};

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// An address as a link follows it: without tabs and line breaks, without
// controls and blanks in front.
std::string Followed(const std::string& value)
{
    std::string out;
    for (char c : value)
        if (c != '\t' && c != '\n' && c != '\r' && (!out.empty() || static_cast<unsigned char>(c) > 0x20))
            out += c;
    return Lower(out);
}

// The attributes of the element's start tag as the engine writes it:
// name="value" (quotes inside written as &quot;) or a bare name.
void CheckStartTag(const std::string& outer)
{
    size_t at = outer.find_first_of(" \t\n/>");
    while (at < outer.size() && outer[at] != '>') {
        while (at < outer.size() && (outer[at] == ' ' || outer[at] == '/'))
            ++at;
        const size_t nameEnd = outer.find_first_of("= >", at);
        if (nameEnd == std::string::npos)
            return;
        const std::string name = Lower(outer.substr(at, nameEnd - at));
        std::string value;
        at = nameEnd;
        if (at < outer.size() && outer[at] == '=' && at + 1 < outer.size() && outer[at + 1] == '"') {
            const size_t close = outer.find('"', at + 2);
            if (close == std::string::npos)
                return;
            value = outer.substr(at + 2, close - at - 2);
            at = close + 1;
        }
        FUZZ_CHECK(name.rfind("on", 0) != 0);
        if (name == "href" || name == "xlink:href" || name == "src" || name == "data" || name == "action" ||
            name == "formaction" || name == "background" || name == "dynsrc" || name == "lowsrc") {
            // Entities the serialiser writes are not script addresses' letters.
            const std::string followed = Followed(value);
            FUZZ_CHECK(followed.rfind("javascript:", 0) != 0 && followed.rfind("vbscript:", 0) != 0);
        }
    }
}

editor_test::EditorHost& Host()
{
    // One editor for the whole run, as the publishing dialog keeps one.
    static auto* host = new editor_test::EditorHost;
    return *host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 14))
        return 0;
    editor_test::EditorHost& host = Host();
    FUZZ_CHECK(host.created);
    const std::string markup(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(host.Load("<HTML><BODY>" + markup + "</BODY></HTML>"));

    CHtmlDocument& document = host.Doc();
    ComRef<IHTMLElementCollection> found;
    for (const char* tag : kGoneTags) {
        FUZZ_CHECK(document.CountElementsByTag(tag, found) == 0);
        FUZZ_CHECK(document.CountElementsByTag(Lower(tag).c_str(), found) == 0);
    }
    const int count = document.CountElementsByTag("*", found);
    for (int i = 0; i < count; ++i) {
        const CHtmlElement element = CHtmlElement::GetChild(found.get(), i);
        if (element.IsValid())
            CheckStartTag(element.GetOuterHtml().str());
    }
    FUZZ_CHECK(document.GetBody(FALSE).IsValid());
    return 0;
}
