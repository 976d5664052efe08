// Fuzz entry of the HTML editor's clean-up alone: any markup is read into a
// document tree in memory (MarkupTree.h, shaped as the engine's reader
// shapes it) and the editor's clean-up walks it through the same element
// wrappers it uses on the engine, with no page to wait for. Afterwards the
// tree is whole, no removed kind of element, heading or refreshing META is
// left, every element left is one the editor supports, no element but a
// META keeps a class, a stripped handler or a style it may not have, the
// report names each removed tag once, and cleaning again removes nothing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <cstdio>
#include <cstdlib>

#include "tests/apps/fuzz/MarkupTree.h"
#include "tests/support/FuzzCheck.h"
#include "web/editor/HtmlDocument.h"

namespace {

using markup_tree::Node;

constexpr const char* kGoneTags = "<COLGROUP><SCRIPT><NOSCRIPT><FRAMESET><IFRAME><LAYER><SELECT><OBJECT><APPLET>"
                                  "<CAPTION><MAP><STYLE><TH><H1><H2><H3><H4><H5><H6>";
constexpr const char* kSupportedTags = "<HTML><BODY><HEAD><DIV><BR><TABLE><TBODY><TR><TD><OL><UL><LI><HR><IMG><WBR><P>"
                                       "<A><SPAN><FONT><EM><I><STRONG><B><U><NOBR><THEAD><TFOOT><TITLE><META>";
constexpr const char* kStyledTags = "<FONT><TABLE><IMG><P>";
constexpr const char* kInlineTags = "<A><SPAN><FONT><EM><I><STRONG><B><U><NOBR><THEAD><TFOOT><TR><TITLE>";
constexpr const char* kStrippedAttributes[] = {"class", "classname", "onmousedown", "onmouseover", "onmouseout",
                                               "onclick", "onload"};

std::string Narrow(const std::u16string& text) { return tidemark::com::Utf16ToUtf8(text); }

bool Listed(const char* list, const std::string& tag) { return std::string(list).find("<" + tag + ">") != std::string::npos; }

// The element's inner markup is blank: only blank text in it (any element
// or comment writes a tag, a no-break space a reference).
bool Blank(const Node& element)
{
    for (const Node* child : element.children()) {
        if (child->kind() != Node::Kind::kText)
            return false;
        for (char16_t c : child->text())
            if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
                return false;
    }
    return true;
}

// Inside the <P><FONT size=N><B>...</B></FONT></P> a heading becomes. That
// paragraph is made after the walk, from the heading's cleaned content: an
// empty heading leaves its FONT and B empty, and a block in the heading (a
// paragraph, a table) ends the new paragraph where it begins, which leaves
// the inline elements around it empty as well.
bool InHeadingParagraph(const Node& element)
{
    // At the depth limit the paragraph's FONT and B are read as its siblings.
    size_t depth = 0;
    for (const Node* up = &element; up; up = up->parent())
        ++depth;
    if (depth >= markup_tree::kMaxDepth)
        return true;
    for (const Node* font = &element; font; font = font->parent())
        if (font->tag() == u"FONT" && font->FindAttribute(u"size") && font->parent() && font->parent()->tag() == u"P")
            return true;
    return false;
}

void CheckElement(const Node& element)
{
    const std::string tag = Narrow(element.tag());
    FUZZ_CHECK(!Listed(kGoneTags, tag));
    FUZZ_CHECK(Listed(kSupportedTags, tag));
    if (tag == "META") {
        std::string outer = Narrow(element.Markup(true));
        for (char& c : outer)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        FUZZ_CHECK(outer.find("REFRESH", 1) == std::string::npos);
        return;  // the clean-up leaves a META's attributes as they are: it shows nothing
    }
    for (const char* name : kStrippedAttributes)
        FUZZ_CHECK(!element.FindAttribute(tidemark::com::Utf8ToUtf16(name)));
    if (!Listed(kStyledTags, tag))
        FUZZ_CHECK(!element.FindAttribute(u"style"));
    // An inline element left blank by the clean-up goes.
    if (Listed(kInlineTags, tag) && !InHeadingParagraph(element))
        FUZZ_CHECK(!Blank(element));
}

void CheckReport(const CString& report)
{
    // " <TAG>" for each removed kind, once.
    const std::string& text = report.str();
    size_t at = 0;
    while (at < text.size()) {
        FUZZ_CHECK(text.compare(at, 2, " <") == 0);
        const size_t end = text.find('>', at);
        FUZZ_CHECK(end != std::string::npos);
        const std::string key = text.substr(at + 1, end - at);
        FUZZ_CHECK(text.find(key) == at + 1);
        at = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 14))
        return 0;
    const std::string markup(reinterpret_cast<const char*>(data), size);
    markup_tree::Document document(tidemark::com::Utf8ToUtf16(markup));
    const CHtmlElement root(static_cast<IHTMLElement*>(document.Html()));

    CString report;
    CleanElement(root, report);
    // TIDEMARK_SHOW_CLEANED=1 prints what a finding left, to read it.
    if (std::getenv("TIDEMARK_SHOW_CLEANED"))
        std::fprintf(stderr, "%s\n", Narrow(document.Html()->Markup(true)).c_str());
    const std::string fault = document.Fault();
    FUZZ_CHECK(fault.empty());
    for (const Node* element : document.Elements())
        CheckElement(*element);
    CheckReport(report);

    CString again;
    CleanElement(root, again);
    FUZZ_CHECK(again.IsEmpty());
    return 0;
}
