// The clean-up of edited HTML: unsupported elements go (reported), scripting
// and class attributes are stripped, headings become bold FONT paragraphs,
// and paragraphs and tables get one fixed look.

#include "web/editor/HtmlDocument.h"

namespace {

// Elements removed at once, before their children are visited.
constexpr const char* kRemovedTags =
    "<COLGROUP><SCRIPT><NOSCRIPT><FRAMESET><IFRAME><LAYER><SELECT><OBJECT><APPLET><CAPTION><MAP>";
// Elements removed when nothing is left in them. This list is tested before the kept tags, so an
// empty TR goes too.
constexpr const char* kInlineTags = "<A><SPAN><FONT><EM><I><STRONG><B><U><NOBR><THEAD><TFOOT><TR><TITLE>";
constexpr const char* kKeptTags = "<HTML><BODY><HEAD><DIV><BR><TABLE><TBODY><TR><TD><OL><UL><LI><HR><IMG><WBR><P>";
constexpr const char* kHeadingTags = "<H1><H2><H3><H4><H5><H6>";
// Elements that keep their style attribute.
constexpr const char* kStyledTags = "<FONT><TABLE><IMG><P>";
// Scripting and class attributes (the style attribute goes separately).
constexpr const char* kStrippedAttributes[] = {"className", "onMousedown", "onMouseover", "onMouseout", "onClick", "onLoad"};

// The angle brackets make the substring search exact: "<B>" does not match "<BODY>" or "<BR>". The
// lists are in upper case, so the key must be as well.
bool Listed(const char* list, const CString& key) { return CString(list).Find(key) >= 0; }

void Report(CString& report, const CString& key)
{
    // Each tag is reported once, and a key such as "</X>" is left out.
    if (report.Find(key) >= 0 || key.GetAt(1) == '/')
        return;
    report += " " + key;
}

}  // namespace

// Cleans a subtree depth first: the element's own attributes, then its children, then the element
// itself according to its list. Elements that are removed outright return early.
void CleanElement(const CHtmlElement& element, CString& report)
{
    if (!element.IsValid())
        return;
    const CString tag = element.GetTagName();
    if (tag.IsEmpty())
        return;
    const CString key = "<" + tag + ">";
    if (Listed(kRemovedTags, key)) {
        element.RemoveNode();
        Report(report, key);
        return;
    }
    if (key == "<STYLE>") {
        element.RemoveNode();
        return;
    }
    if (key == "<META>") {
        CString outer = element.GetOuterHtml();
        outer.MakeUpper();
        // Upper case makes the search independent of how the page wrote it. Other META elements
        // stay, with their attributes untouched.
        if (outer.Find("REFRESH", 1) > 0)
            element.RemoveNode();
        return;
    }
    if (key == "<TH>") {
        // A header cell takes its whole row with it, data cells included.
        CHtmlTableRow(element.GetParent()).RemoveNode();
        Report(report, key);
        return;
    }
    if (!Listed(kStyledTags, key))
        element.RemoveAttribute("Style");
    // The class attribute's name in the document is "class".
    element.RemoveAttribute("class");
    for (const char* name : kStrippedAttributes)
        element.RemoveAttribute(name);
    ComRef<IHTMLElementCollection> children;
    // Backwards, because removing or unwrapping child i shifts only the indexes after it. Children
    // come before the parent's own treatment, so a SPAN that held just a SCRIPT is already empty
    // when it is tested below.
    for (int i = element.GetChildCount(children) - 1; i >= 0; --i)
        CleanElement(CHtmlElement::GetChild(children.get(), i), report);
    if (Listed(kHeadingTags, key))
        ReplaceHeading(key, element);
    else if (key == "<P>")
        NormalizeParagraph(element);
    else if (key == "<TABLE>")
        FormatTable(element);
    else if (Listed(kInlineTags, key)) {
        if (element.IsEmpty())
            element.RemoveNode();
    } else if (!Listed(kKeptTags, key)) {
        // A tag on none of the lists loses only its own element; its contents were cleaned by the
        // loop above.
        element.Unwrap();
        Report(report, key);
    }
}

BOOL ReplaceHeading(const CString& key, const CHtmlElement& element)
{
    // The heading's paragraphs are unwrapped first: a paragraph inside the
    // new paragraph would split it and leave the FONT and B empty.
    ComRef<IHTMLElementCollection> children;
    for (int i = element.GetChildCount(children) - 1; i >= 0; --i) {
        const CHtmlElement child = CHtmlElement::GetChild(children.get(), i);
        if (child.IsValid() && child.GetTagName() == "P")
            child.Unwrap();
    }
    int size = 2;
    // H1 gives 7 - 1 = 6, the largest font size, and H6 gives 1.
    if (key.GetLength() == 4 && key[1] == 'H' && key[2] >= '1' && key[2] <= '6')
        size = 7 - (key[2] - '0');
    CString html;
    html.Format("<P><FONT size=%d><B>%s</B></FONT></P>", size, element.GetInnerHtml().GetString());
    // The heading is removed only after its replacement is in place, so a failed insertion loses
    // no text.
    if (!element.InsertHtml(html, FALSE, FALSE))
        return FALSE;
    return element.RemoveNode();
}

// Overwrites the spacing properties one by one; other declarations in the paragraph's style
// remain, since CleanElement keeps that attribute for P.
BOOL NormalizeParagraph(const CHtmlElement& element)
{
    const CHtmlParagraph paragraph(element.FindAncestor("P"));
    if (!paragraph.IsValid())
        return FALSE;
    const CHtmlStyle style = paragraph.GetStyle();
    style.SetProperty(kStyleMarginTop, "1");
    style.SetProperty(kStyleMarginBottom, "1");
    style.SetProperty(kStyleMarginLeft, "1");
    style.SetProperty(kStyleMarginRight, "1");
    style.SetProperty(kStyleTextIndent, "20");
    style.SetProperty(kStyleLineHeight, "1");
    style.SetProperty(kStyleLetterSpacing, "0");
    // A paragraph the user aligned keeps its alignment; only one without
    // any gets the fixed left alignment.
    if (paragraph.GetAlign() <= 0 && style.GetProperty(19).IsEmpty())
        return paragraph.SetAlign(1);
    return TRUE;
}

// The result tells only whether the border collapse was set; the outcome of the attribute calls
// before it is not looked at.
BOOL FormatTable(const CHtmlElement& element)
{
    const CHtmlTable table(element);
    if (!table.IsValid())
        return FALSE;
    table.SetRules(0);
    table.SetBgColor("#FFFFFF");
    table.SetBorderColor("#000000");
    table.SetCellSpacing("1");
    table.SetCellPadding("1");
    table.SetBorder("1");
    // Through the table's own style, so the declaration joins the style
    // attribute whatever else the tag carries.
    ComRef<IHTMLStyle> style;
    // GetElement hands over a counted reference, so it is adopted; adding another would leak one.
    ComRef<IHTMLElement> raw = ComRef<IHTMLElement>::Adopt(table.GetElement());
    if (!raw || FAILED(raw->get_style(style.out())) || !style)
        return FALSE;
    BSTR name = SysAllocString(u"borderCollapse");
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(u"collapse");
    const HRESULT hr = style->setAttribute(name, value, 0);
    // Clearing the variant also frees its string; the name is a separate string and is freed by
    // itself.
    VariantClear(&value);
    SysFreeString(name);
    return SUCCEEDED(hr);
}

// Climbs past inline elements and DIV to the first other container and wraps that container's
// whole content in one paragraph, unless it is a P already.
CHtmlElement EnsureParagraph(const CHtmlElement& element)
{
    const CHtmlElement reached = element.SkipAncestors("<FONT><A><B><U><I><EM><STRONG><NOBR><DIV>");
    if (!reached.IsValid())
        return CHtmlElement();
    const CString tag = reached.GetTagName();
    if (tag == "P")
        return reached;
    // Setting the inner HTML rebuilds the children, so elements obtained from inside before this
    // call no longer belong to the document.
    reached.SetInnerHtml("<P>" + reached.GetInnerHtml() + "</P>");
    // An invalid result here does not mean that nothing changed: the content has already been
    // rewritten. Otherwise the container is returned, not the new P.
    if (tag == "BODY" || tag == "TBODY")
        return CHtmlElement();
    return reached;
}
