/*
 * Models an HTML document as a tree of reference-counted nodes behind COM DOM interfaces, and
 * reads and writes its markup. Markup goes through ParseFragment, which runs a TreeBuilder over a
 * scratch element and hands loose nodes to its caller to insert. A parent holds one reference on
 * each child while the pointer back holds none, so Detach passes that reference to its caller.
 * Collections are snapshots, whereas a style object reads and rewrites its element's style
 * attribute on each call. Tags are kept in upper case and attribute names in lower case, which the
 * comparisons rely on.
 */
#include "tests/apps/fuzz/MarkupTree.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace markup_tree {

namespace {

// The match is exact, so a tag must already be in upper case. The empty tag of a text or comment
// node matches none of the lists in use here.
bool OneOf(std::u16string_view tag, std::initializer_list<std::u16string_view> tags)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// StartTag does not leave these open, so what follows becomes a sibling, and AppendMarkup writes
// neither children nor an end tag for them.
bool IsVoid(std::u16string_view tag)
{
    return OneOf(tag, {u"AREA", u"BASE", u"BR", u"COL", u"EMBED", u"HR", u"IMG", u"INPUT", u"LINK", u"META", u"PARAM",
                       u"SOURCE", u"TRACK", u"WBR", u"KEYGEN", u"BASEFONT", u"BGSOUND", u"FRAME"});
}

// Elements whose content is text up to their own end tag.
bool IsRawText(std::u16string_view tag)
{
    return OneOf(tag, {u"SCRIPT", u"STYLE", u"XMP", u"IFRAME", u"NOEMBED", u"NOFRAMES", u"TEXTAREA", u"TITLE"});
}

bool IsHeading(std::u16string_view tag) { return tag.size() == 2 && tag[0] == u'H' && tag[1] >= u'1' && tag[1] <= u'6'; }

// Start tags that end an open paragraph.
bool ClosesParagraph(std::u16string_view tag)
{
    return IsHeading(tag) ||
           OneOf(tag, {u"ADDRESS", u"ARTICLE", u"ASIDE", u"BLOCKQUOTE", u"CENTER", u"DETAILS", u"DIR", u"DIV", u"DL",
                       u"FIELDSET", u"FIGCAPTION", u"FIGURE", u"FOOTER", u"FORM", u"HEADER", u"HR", u"MAIN", u"MENU",
                       u"NAV", u"OL", u"P", u"SECTION", u"SUMMARY", u"UL", u"PRE", u"LISTING", u"TABLE", u"XMP"});
}

// Elements that hide what is open outside them. FindOpen and the list item search in StartTag stop
// here, so an LI inside a TD does not close the LI that holds the table.
bool IsScopeBoundary(std::u16string_view tag)
{
    return OneOf(tag, {u"TABLE", u"TD", u"TH", u"CAPTION", u"HTML", u"MARQUEE", u"OBJECT", u"APPLET", u"TEMPLATE"});
}

bool IsSection(std::u16string_view tag) { return OneOf(tag, {u"TBODY", u"THEAD", u"TFOOT"}); }
// Elements that may not hold loose content: Insert and AddText send it in front of the table
// instead. TD, TH and CAPTION are left out because ordinary content belongs in them.
bool IsTablePart(std::u16string_view tag) { return tag == u"TABLE" || IsSection(tag) || tag == u"TR"; }

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

std::u16string Lowered(std::u16string_view text)
{
    std::u16string out(text);
    std::transform(out.begin(), out.end(), out.begin(), Lower);
    return out;
}

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// Zero, lone surrogates and values past U+10FFFF become U+FFFD. Code points from 0x10000 up need
// two units: 0x1F600 less 0x10000 is 0xF600, whose upper bits give 0xD83D and whose lower ten bits
// give 0xDE00.
void AppendCodePoint(std::u16string& out, uint32_t code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    if (code >= 0x10000) {
        code -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (code >> 10));
        out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
        out += static_cast<char16_t>(code);
    }
}

// Character references: numeric ones and the few names markup written by
// the editor and its serialiser use; anything else stays as written.
std::u16string DecodeReferences(std::u16string_view text)
{
    static const std::pair<std::u16string_view, char16_t> kNames[] = {
        {u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''}, {u"nbsp", 0xA0}};
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out += text[i];
            continue;
        }
        size_t at = i + 1;
        if (at < text.size() && text[at] == u'#') {
            const bool hex = at + 1 < text.size() && (text[at + 1] == u'x' || text[at + 1] == u'X');
            // Digits start after "#", or after "#x" in the hexadecimal form. For "&#65;" the loop
            // builds 6, then 65, which is "A".
            size_t digits = at + (hex ? 2 : 1);
            uint32_t code = 0;
            size_t end = digits;
            for (; end < text.size(); ++end) {
                const char16_t c = text[end];
                int value = c >= u'0' && c <= u'9'                 ? c - u'0'
                            : hex && (c | 0x20) >= u'a' && (c | 0x20) <= u'f' ? (c | 0x20) - u'a' + 10
                                                                   : -1;
                if (value < 0)
                    break;
                // Held at 0x110000, one past the last code point, so that a long run of digits
                // cannot wrap round to a valid character. Even 0x110000 * 16 + 15 fits in 32 bits,
                // and AppendCodePoint turns the held value into U+FFFD.
                code = std::min<uint32_t>(code * (hex ? 16 : 10) + static_cast<uint32_t>(value), 0x110000);
            }
            // Without digits it is no reference: the ampersand is kept and the "#" after it is
            // read as ordinary text.
            if (end == digits) {
                out += text[i];
                continue;
            }
            AppendCodePoint(out, code);
            // The semicolon is optional. The index is left on the last unit consumed because the
            // outer loop steps past it.
            i = end < text.size() && text[end] == u';' ? end : end - 1;
            continue;
        }
        bool named = false;
        for (const auto& [name, value] : kNames) {
            // A prefix is enough, so "&ampx" gives "&x". No name in the table begins with another
            // one, so their order does not affect the result.
            if (text.substr(at, name.size()) == name) {
                out += value;
                i = at + name.size() - 1;
                if (i + 1 < text.size() && text[i + 1] == u';')
                    ++i;
                named = true;
                break;
            }
        }
        if (!named)
            out += text[i];
    }
    return out;
}

// Writes what DecodeReferences can read back. A quote is escaped only in attributes, which
// AppendMarkup puts in double quotes, and the angle brackets only in text. The ampersand is
// escaped in both, or text such as "&lt;" would come back as "<".
void AppendEscaped(std::u16string& out, std::u16string_view text, bool inAttribute)
{
    for (char16_t c : text) {
        if (c == u'&')
            out += u"&amp;";
        else if (c == 0xA0)
            out += u"&nbsp;";
        else if (inAttribute && c == u'"')
            out += u"&quot;";
        else if (!inAttribute && c == u'<')
            out += u"&lt;";
        else if (!inAttribute && c == u'>')
            out += u"&gt;";
        else
            out += c;
    }
}

// A null BSTR reads as empty text. The length comes from the BSTR itself, not from a terminator.
// The view borrows the string, so it must not outlive it.
std::u16string_view View(BSTR text) { return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view(); }

// Returns a new BSTR that whoever receives it must free.
BSTR Alloc(std::u16string_view text) { return SysAllocStringLen(text.data(), static_cast<UINT>(text.size())); }

// Strings are taken as they are and 32-bit integers in decimal, so 12 gives "12". Other variant
// types give empty text, which Style::Put treats as a request to remove the property.
std::u16string TextOfVariant(const VARIANT& v)
{
    if (v.vt == VT_BSTR)
        return std::u16string(View(v.bstrVal));
    if (v.vt == VT_I4) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", static_cast<int>(v.lVal));
        return std::u16string(digits, digits + std::char_traits<char>::length(digits));
    }
    return {};
}

// Counts the node itself, so a node without a parent has depth 1.
size_t Depth(const Node* node)
{
    size_t depth = 0;
    for (; node; node = node->parent())
        ++depth;
    return depth;
}

// Also true when both are the same node, which lets appendChild refuse to put an element into
// itself.
bool IsAncestorOrSelf(const Node* candidate, const Node* node)
{
    for (; node; node = node->parent())
        if (node == candidate)
            return true;
    return false;
}

// Reference counting, the one interface it answers and the IDispatch
// members the clean-up never calls, for the tree's collections and styles.
template <typename Interface>
class DispatchObject : public Interface {
public:
    explicit DispatchObject(const IID& own) : m_own(own) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // IUnknown, IDispatch and the object's own interface share one pointer, which also keeps
        // the identity COM asks of IUnknown.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == m_own) {
            *ppv = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }

protected:
    // Protected, so that outside code cannot delete an object directly and has to give up its
    // reference through Release.
    virtual ~DispatchObject() = default;

private:
    // Kept by reference, so the identifier passed in must outlive the object.
    const IID& m_own;
    // Starts at 1 for the creator. A getter that hands out a new object passes on this reference
    // and calls no AddRef.
    ULONG m_refs = 1;
};

// A snapshot of elements, each with a reference of the collection's.
class Collection final : public DispatchObject<IHTMLElementCollection> {
public:
    explicit Collection(std::vector<Node*> elements)
        : DispatchObject(IID_IHTMLElementCollection), m_elements(std::move(elements))
    {
        // The references keep the elements alive even if they leave the tree while the collection
        // is in use. Later changes to the tree do not alter the list.
        for (Node* e : m_elements)
            e->AddRef();
    }
    HRESULT get_length(LONG* p) override
    {
        if (!p)
            return E_POINTER;
        *p = static_cast<LONG>(m_elements.size());
        return S_OK;
    }
    HRESULT item(VARIANT name, VARIANT, IDispatch** p) override
    {
        if (!p)
            return E_POINTER;
        *p = nullptr;
        if (name.vt != VT_I4)
            return S_OK;  // names are not kept
        // An index out of range is not an error: the result stays null with S_OK. The cast to
        // IHTMLElement picks one of the node's several interface bases before the pointer narrows
        // to IDispatch.
        if (name.lVal >= 0 && static_cast<size_t>(name.lVal) < m_elements.size()) {
            *p = static_cast<IHTMLElement*>(m_elements[static_cast<size_t>(name.lVal)]);
            (*p)->AddRef();
        }
        return S_OK;
    }
    HRESULT tags(VARIANT tagName, IDispatch** p) override
    {
        if (!p)
            return E_POINTER;
        std::u16string wanted = TextOfVariant(tagName);
        // The stored tags are in upper case, so "td" has to become "TD" before the comparison.
        std::transform(wanted.begin(), wanted.end(), wanted.begin(), Upper);
        std::vector<Node*> found;
        for (Node* e : m_elements)
            if (e->tag() == wanted)
                found.push_back(e);
        *p = new Collection(std::move(found));
        return S_OK;
    }

private:
    ~Collection() override
    {
        for (Node* e : m_elements)
            e->Release();
    }
    std::vector<Node*> m_elements;
};

// The element's inline style, kept in its style attribute as
// "name: value; ..." with the properties' names as the attribute writes them.
class Style final : public DispatchObject<IHTMLStyle> {
public:
    // Holds the element for as long as the style lives, since the caller may drop the element
    // first. No declarations are cached, so two style objects of one element see each other's
    // changes.
    explicit Style(Node* owner) : DispatchObject(IID_IHTMLStyle), m_owner(owner) { m_owner->AddRef(); }

    HRESULT get_color(VARIANT* p) override { return GetVariant(u"color", p); }
    HRESULT put_color(VARIANT v) override { return Put(u"color", TextOfVariant(v)); }
    HRESULT get_backgroundColor(VARIANT* p) override { return GetVariant(u"backgroundColor", p); }
    HRESULT put_backgroundColor(VARIANT v) override { return Put(u"backgroundColor", TextOfVariant(v)); }
    HRESULT get_fontFamily(BSTR* p) override { return GetText(u"fontFamily", p); }
    HRESULT put_fontFamily(BSTR v) override { return Put(u"fontFamily", View(v)); }
    HRESULT get_fontSize(VARIANT* p) override { return GetVariant(u"fontSize", p); }
    HRESULT put_fontSize(VARIANT v) override { return Put(u"fontSize", TextOfVariant(v)); }
    HRESULT get_fontWeight(BSTR* p) override { return GetText(u"fontWeight", p); }
    HRESULT put_fontWeight(BSTR v) override { return Put(u"fontWeight", View(v)); }
    HRESULT get_display(BSTR* p) override { return GetText(u"display", p); }
    HRESULT put_display(BSTR v) override { return Put(u"display", View(v)); }
    HRESULT get_width(VARIANT* p) override { return GetVariant(u"width", p); }
    HRESULT put_width(VARIANT v) override { return Put(u"width", TextOfVariant(v)); }
    HRESULT get_height(VARIANT* p) override { return GetVariant(u"height", p); }
    HRESULT put_height(VARIANT v) override { return Put(u"height", TextOfVariant(v)); }
    HRESULT get_cssText(BSTR* p) override
    {
        if (!p)
            return E_POINTER;
        const std::u16string* text = m_owner->FindAttribute(u"style");
        *p = Alloc(text ? *text : std::u16string());
        return S_OK;
    }
    // Stores the text as given, without parsing it. The next Put rewrites it in the form "name:
    // value;".
    HRESULT put_cssText(BSTR v) override
    {
        m_owner->PutAttribute(u"style", std::u16string(View(v)));
        return S_OK;
    }
    HRESULT getAttribute(BSTR name, LONG, VARIANT* value) override
    {
        if (!value)
            return E_POINTER;
        VariantInit(value);
        value->vt = VT_BSTR;
        // A property that is not set gives an empty string with S_OK, not a null variant.
        value->bstrVal = Alloc(Find(View(name)));
        return S_OK;
    }
    HRESULT setAttribute(BSTR name, VARIANT value, LONG) override { return Put(View(name), TextOfVariant(value)); }

private:
    ~Style() override { m_owner->Release(); }

    // "marginTop" as "margin-top".
    static std::u16string CssName(std::u16string_view property)
    {
        std::u16string out;
        for (char16_t c : property) {
            if (c >= u'A' && c <= u'Z') {
                out += u'-';
                out += Lower(c);
            } else {
                out += c;
            }
        }
        return out;
    }

    // Splits the style attribute anew on each call, keeping the order of the declarations.
    // "color:red; WIDTH : 5px" gives ("color", "red") and ("width", "5px"): names are lowered and
    // trimmed, values only trimmed. Parts without a colon or without a name are dropped.
    std::vector<std::pair<std::u16string, std::u16string>> Declarations() const
    {
        std::vector<std::pair<std::u16string, std::u16string>> out;
        const std::u16string* text = m_owner->FindAttribute(u"style");
        if (!text)
            return out;
        size_t at = 0;
        while (at < text->size()) {
            size_t end = text->find(u';', at);
            if (end == std::u16string::npos)
                end = text->size();
            const std::u16string_view part = std::u16string_view(*text).substr(at, end - at);
            const size_t colon = part.find(u':');
            if (colon != std::u16string_view::npos) {
                auto trim = [](std::u16string_view s) {
                    while (!s.empty() && IsSpace(s.front()))
                        s.remove_prefix(1);
                    while (!s.empty() && IsSpace(s.back()))
                        s.remove_suffix(1);
                    return std::u16string(s);
                };
                std::u16string name = Lowered(trim(part.substr(0, colon)));
                // The split is at the first colon, so later colons stay in the value.
                std::u16string value = trim(part.substr(colon + 1));
                if (!name.empty())
                    out.emplace_back(std::move(name), std::move(value));
            }
            at = end + 1;
        }
        return out;
    }

    std::u16string Find(std::u16string_view property) const
    {
        const std::u16string name = CssName(property);
        for (const auto& [key, value] : Declarations())
            if (key == name)
                return value;
        return {};
    }

    // Changes one declaration and writes the whole attribute back. An existing name keeps its
    // place, a new one goes to the end, and an empty value removes the declaration. With
    // "color:red", setting width to "5px" gives "color: red; width: 5px;".
    HRESULT Put(std::u16string_view property, std::u16string_view value)
    {
        const std::u16string name = CssName(property);
        auto declarations = Declarations();
        auto found = std::find_if(declarations.begin(), declarations.end(), [&](const auto& d) { return d.first == name; });
        if (value.empty()) {
            if (found != declarations.end())
                declarations.erase(found);
        } else if (found != declarations.end()) {
            found->second = value;
        } else {
            declarations.emplace_back(name, value);
        }
        std::u16string text;
        for (const auto& [key, v] : declarations) {
            if (!text.empty())
                text += u' ';
            text += key + u": " + v + u";";
        }
        // When the last declaration goes, the attribute goes too, so the markup does not keep an
        // empty style.
        if (text.empty())
            m_owner->EraseAttribute(u"style");
        else
            m_owner->PutAttribute(u"style", text);
        return S_OK;
    }

    HRESULT GetText(std::u16string_view property, BSTR* p) const
    {
        if (!p)
            return E_POINTER;
        *p = Alloc(Find(property));
        return S_OK;
    }
    HRESULT GetVariant(std::u16string_view property, VARIANT* p) const
    {
        if (!p)
            return E_POINTER;
        VariantInit(p);
        p->vt = VT_BSTR;
        p->bstrVal = Alloc(Find(property));
        return S_OK;
    }

    Node* m_owner;
};

// --- the reader ---------------------------------------------------------------

class TreeBuilder {
public:
    // The context sits at index 0 of m_open and is never popped: the searches stop above it and
    // return 0 for "not found". baseDepth counts the nodes above the context, so m_baseDepth +
    // m_open.size() is the depth the next element is measured from.
    TreeBuilder(Node* context, size_t baseDepth) : m_baseDepth(baseDepth) { m_open.push_back(context); }

    void Run(std::u16string_view markup)
    {
        // The engine's reader never passes a NUL on: it reads U+FFFD.
        m_text.assign(markup);
        std::replace(m_text.begin(), m_text.end(), u'\0', u'\uFFFD');
        m_in = m_text;
        m_at = 0;
        while (m_at < m_in.size()) {
            // ReadMarkup moves m_at forward whenever it returns true, so the loop makes progress
            // on either path.
            if (m_in[m_at] == u'<' && ReadMarkup())
                continue;
            // The search starts one further on, so a "<" that ReadMarkup refused is taken as text.
            // "a < b" arrives as "a " and "< b", which AddText joins into one node.
            const size_t next = m_in.find(u'<', m_at + 1);
            const size_t end = next == std::u16string_view::npos ? m_in.size() : next;
            AddText(DecodeReferences(m_in.substr(m_at, end - m_at)));
            m_at = end;
        }
    }

private:
    Node* Current() const { return m_open.back(); }

    // A tag, comment or declaration at m_at; false when '<' is plain text.
    bool ReadMarkup()
    {
        const std::u16string_view rest = m_in.substr(m_at);
        if (rest.substr(0, 4) == u"<!--") {
            // A comment without its end mark runs to the end of the input.
            size_t end = m_in.find(u"-->", m_at + 4);
            const size_t stop = end == std::u16string_view::npos ? m_in.size() : end;
            Insert(new Node(Node::Kind::kComment, std::u16string(m_in.substr(m_at + 4, stop - m_at - 4))), false);
            m_at = end == std::u16string_view::npos ? m_in.size() : end + 3;
            return true;
        }
        // Declarations and processing instructions are skipped up to the next ">" and leave no
        // node behind.
        if (rest.size() >= 2 && (rest[1] == u'!' || rest[1] == u'?')) {
            const size_t end = m_in.find(u'>', m_at);
            m_at = end == std::u16string_view::npos ? m_in.size() : end + 1;
            return true;
        }
        const bool closing = rest.size() >= 2 && rest[1] == u'/';
        const size_t nameAt = m_at + (closing ? 2 : 1);
        // A name must begin with a letter, so the "<" in "1 <2" stays text. Nothing has been
        // consumed at this point, which is what returning false requires.
        if (nameAt >= m_in.size() || !IsLetter(m_in[nameAt]))
            return false;
        size_t at = nameAt;
        std::u16string tag;
        while (at < m_in.size() && !IsSpace(m_in[at]) && m_in[at] != u'/' && m_in[at] != u'>')
            tag += Upper(m_in[at++]);
        std::vector<Node::Attribute> attributes;
        while (at < m_in.size() && m_in[at] != u'>') {
            if (IsSpace(m_in[at]) || m_in[at] == u'/') {
                ++at;
                continue;
            }
            std::u16string name;
            // The first character is taken without a test. A stray "=" therefore starts a name,
            // and the loop moves on instead of standing still on it.
            do
                name += Lower(m_in[at++]);
            while (at < m_in.size() && !IsSpace(m_in[at]) && m_in[at] != u'/' && m_in[at] != u'>' && m_in[at] != u'=');
            while (at < m_in.size() && IsSpace(m_in[at]))
                ++at;
            std::u16string value;
            if (at < m_in.size() && m_in[at] == u'=') {
                ++at;
                while (at < m_in.size() && IsSpace(m_in[at]))
                    ++at;
                if (at < m_in.size() && (m_in[at] == u'"' || m_in[at] == u'\'')) {
                    const char16_t quote = m_in[at++];
                    const size_t end = m_in.find(quote, at);
                    const size_t stop = end == std::u16string_view::npos ? m_in.size() : end;
                    value = DecodeReferences(m_in.substr(at, stop - at));
                    at = end == std::u16string_view::npos ? m_in.size() : end + 1;
                } else {
                    const size_t start = at;
                    // A slash does not end an unquoted value, so href=a/b keeps its whole path.
                    while (at < m_in.size() && !IsSpace(m_in[at]) && m_in[at] != u'>')
                        ++at;
                    value = DecodeReferences(m_in.substr(start, at - start));
                }
            }
            // When a name is repeated in one tag, the first value counts. PutAttribute would let
            // the last one win, so the repeats have to be dropped here.
            const bool seen = std::any_of(attributes.begin(), attributes.end(), [&](const auto& a) { return a.first == name; });
            if (!seen)
                attributes.emplace_back(std::move(name), std::move(value));
        }
        // A tag cut off by the end of the input still takes effect. For an end tag the attributes
        // were read only to get past them.
        m_at = at < m_in.size() ? at + 1 : m_in.size();
        if (closing)
            EndTag(tag);
        else
            StartTag(tag, std::move(attributes));
        return true;
    }

    // The open element's index in m_open with the tag, searched from the top
    // and not past a scope boundary (unless the tag is one); 0 when none.
    size_t FindOpen(std::u16string_view tag, bool buttonScope = false) const
    {
        // The name is compared before the boundary test, so an end tag for a TD finds that TD
        // itself. With buttonScope a BUTTON also ends the search, so a paragraph started inside a
        // button leaves one outside it open.
        for (size_t i = m_open.size() - 1; i > 0; --i) {
            const std::u16string& open = m_open[i]->tag();
            if (open == tag)
                return i;
            if (IsScopeBoundary(open) || (buttonScope && open == u"BUTTON"))
                return 0;
        }
        return 0;
    }

    // Drops the element at the index as well as those above it. The index must be at least 1, or
    // the context would go too. The nodes stay in the tree; they merely take no more content.
    void PopTo(size_t index) { m_open.resize(index); }

    void StartTag(const std::u16string& tag, std::vector<Node::Attribute> attributes)
    {
        // The tree is parsed in pieces below a context and Document makes these three itself, so
        // their tags are dropped while their content is kept.
        if (OneOf(tag, {u"HTML", u"HEAD", u"BODY"}))
            return;
        // For "<p>a<div>b" the P is closed first, so the DIV becomes its sibling and not its
        // child.
        if (ClosesParagraph(tag))
            if (const size_t p = FindOpen(u"P", true))
                PopTo(p);
        // A heading directly inside another one ends it. The size test protects the context, which
        // may be a heading itself.
        if (IsHeading(tag) && IsHeading(Current()->tag()) && m_open.size() > 1)
            m_open.pop_back();
        if (tag == u"LI" || tag == u"DD" || tag == u"DT") {
            // An item ends the open item of the same list, and DD and DT end each other. The
            // search stops at a list element, so in "<ul><li>a<ul><li>b" the inner item leaves the
            // outer one open.
            for (size_t i = m_open.size() - 1; i > 0; --i) {
                const std::u16string& open = m_open[i]->tag();
                if (open == tag || (tag != u"LI" && (open == u"DD" || open == u"DT"))) {
                    PopTo(i);
                    break;
                }
                if (IsScopeBoundary(open) || open == u"OL" || open == u"UL" || open == u"DL")
                    break;
            }
        }
        // Asked before the element is created, so a refused tag leaves no node to free. It may
        // also open an implied TBODY or TR, which then becomes the parent.
        if (!PlaceTablePart(tag))
            return;
        auto* element = new Node(Node::Kind::kElement, tag);
        for (auto& [name, value] : attributes)
            element->PutAttribute(name, std::move(value));
        const bool open = !IsVoid(tag);
        Insert(element, open);
        if (open && IsRawText(tag)) {
            // Its text runs to the first end tag of its own name.
            const std::u16string end = u"</" + Lowered(tag);
            size_t stop = m_at;
            // If the end tag never comes, the content runs to the end of the input. Markup inside
            // is not read as tags.
            for (; stop < m_in.size(); ++stop)
                if (Lowered(m_in.substr(stop, end.size())) == end)
                    break;
            if (stop > m_at)
                element->AppendChild(new Node(Node::Kind::kText, DecodeReferences(m_in.substr(m_at, stop - m_at))));
            // Stops in front of the end tag, which Run then reads in the ordinary way, so EndTag
            // closes the element.
            m_at = stop;
        }
    }

    // Table parts go only where a table takes them, with the parts the
    // engine implies; false drops the tag.
    bool PlaceTablePart(const std::u16string& tag)
    {
        const bool cell = tag == u"TD" || tag == u"TH";
        if (!cell && tag != u"TR" && !IsSection(tag) && tag != u"CAPTION" && tag != u"COLGROUP" && tag != u"COL")
            return true;
        // Close the cell or row in hand when a new one begins.
        if (cell || tag == u"TR" || IsSection(tag)) {
            // The walk goes from the innermost open element outwards and ends at the nearest
            // TABLE, so a nested table leaves the rows of the outer one alone. A match closes that
            // element and those inside it.
            for (size_t i = m_open.size() - 1; i > 0; --i) {
                const std::u16string& open = m_open[i]->tag();
                if (open == u"TABLE")
                    break;
                if (open == u"TD" || open == u"TH" || (!cell && open == u"TR") || (IsSection(tag) && IsSection(open)) ||
                    open == u"CAPTION" || open == u"COLGROUP") {
                    PopTo(i);
                    break;
                }
                if (IsScopeBoundary(open))
                    return false;
            }
        }
        // Bound to the element on top at this point. An implied TBODY or TR changes the top, so
        // the later tests ask Current() again.
        const std::u16string& current = Current()->tag();
        if (tag == u"COL")
            return current == u"TABLE" || current == u"COLGROUP";
        if (tag == u"CAPTION" || tag == u"COLGROUP" || IsSection(tag))
            return current == u"TABLE";
        if (tag == u"TR") {
            if (current == u"TABLE")
                Insert(new Node(Node::Kind::kElement, u"TBODY"), true);
            return IsSection(Current()->tag());
        }
        // A cell.
        if (current == u"TABLE")
            Insert(new Node(Node::Kind::kElement, u"TBODY"), true);
        // "<table><td>x" meets both implied steps: TABLE gets a TBODY, the TBODY gets a TR, and
        // the cell goes there. If the top is still no TR, as for a TD directly in a DIV, the tag
        // is dropped.
        if (IsSection(Current()->tag()))
            Insert(new Node(Node::Kind::kElement, u"TR"), true);
        return Current()->tag() == u"TR";
    }

    void EndTag(const std::u16string& tag)
    {
        if (IsHeading(tag)) {
            for (size_t i = m_open.size() - 1; i > 0; --i) {
                // An end tag of one heading level closes an open heading of another, so
                // "<h1>a</h2>" ends the H1.
                if (IsHeading(m_open[i]->tag())) {
                    PopTo(i);
                    return;
                }
                if (IsScopeBoundary(m_open[i]->tag()))
                    return;
            }
            return;
        }
        // Elements opened inside the match close with it: in "<b><i>x</b>y" the "y" is outside
        // both. An end tag with no match is ignored.
        if (const size_t at = FindOpen(tag))
            PopTo(at);
    }

    void AddText(std::u16string text)
    {
        if (text.empty())
            return;
        Node* parent = Current();
        // White space between table parts stays where it is; text with anything else in it is
        // moved in front of the table.
        if (IsTablePart(parent->tag()) && !std::all_of(text.begin(), text.end(), IsSpace)) {
            FosterInsert(new Node(Node::Kind::kText, std::move(text)));
            return;
        }
        if (!parent->children().empty() && parent->children().back()->kind() == Node::Kind::kText) {
            Node* last = parent->children().back();
            // Adjacent texts become one node. The joined text is copied before the old node is
            // released, because it still reads from that node.
            Node* merged = new Node(Node::Kind::kText, last->text() + text);
            last->Detach()->Release();
            parent->AppendChild(merged);
            return;
        }
        parent->AppendChild(new Node(Node::Kind::kText, std::move(text)));
    }

    // Takes the node's reference; an element that stays open becomes the
    // current node, unless the depth limit is reached.
    void Insert(Node* node, bool open)
    {
        Node* parent = Current();
        // Table parts and comments may stand directly in a table's structure. Other nodes met
        // there, such as a DIV straight inside a TR, are moved out.
        const bool structural = node->kind() == Node::Kind::kElement &&
                                (IsTablePart(node->tag()) || node->tag() == u"TD" || node->tag() == u"TH" ||
                                 node->tag() == u"CAPTION" || node->tag() == u"COLGROUP" || node->tag() == u"COL");
        if (IsTablePart(parent->tag()) && !structural && node->kind() != Node::Kind::kComment) {
            FosterInsert(node);
        } else {
            parent->AppendChild(node);
        }
        // At the limit the element still goes into the tree but does not become current, so the
        // content after it lands beside it. This keeps nested markup from growing the open stack
        // without bound.
        if (open && m_baseDepth + m_open.size() < kMaxDepth)
            m_open.push_back(node);
    }

    // Content met inside a table's structure goes before the table.
    void FosterInsert(Node* node)
    {
        for (size_t i = m_open.size() - 1; i > 0; --i) {
            Node* table = m_open[i];
            if (table->tag() != u"TABLE")
                continue;
            if (Node* parent = table->parent()) {
                // Each node goes directly before the table, so several in a row keep their order:
                // "a" and then "b" end up as "a", "b", TABLE.
                parent->InsertChild(table->IndexInParent(), node);
                return;
            }
            break;
        }
        // Reached when the table is the context itself, which the loop does not visit; the content
        // then stays inside it.
        Current()->AppendChild(node);
    }

    std::vector<Node*> m_open;  // no references: the tree holds them
    size_t m_baseDepth;
    // Owns the characters that m_in views, so it must not change while Run is reading.
    std::u16string m_text;
    std::u16string_view m_in;
    size_t m_at = 0;
};

}  // namespace

// --- Node --------------------------------------------------------------------

Node::Node(Kind kind, std::u16string tagOrText) : m_kind(kind)
{
    // Texts and comments keep an empty tag, so the tag comparisons in Rows and Cells pass over
    // them without asking for the kind.
    if (kind != Kind::kElement) {
        m_text = std::move(tagOrText);
        return;
    }
    m_tag = std::move(tagOrText);
    m_name = Lowered(m_tag);
    m_void = IsVoid(m_tag);
    // Text inside is written as it stands (not TEXTAREA's or TITLE's).
    m_rawText = IsRawText(m_tag) && m_tag != u"TEXTAREA" && m_tag != u"TITLE";
}

// A child may live on through a reference held elsewhere, such as a collection's. Its parent
// pointer is cleared first so that it does not point at freed memory.
Node::~Node()
{
    for (Node* child : m_children) {
        child->m_parent = nullptr;
        child->Release();
    }
}

ULONG Node::Release()
{
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT Node::GetTypeInfoCount(UINT* count)
{
    if (count)
        *count = 0;
    return S_OK;
}

HRESULT Node::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // Elements answer IUnknown and IDispatch through IHTMLElement, other nodes through
    // IHTMLDOMNode. One node thus gives the same pointer each time. The table, row and paragraph
    // interfaces depend on the tag, so a DIV asked for IHTMLTable gets E_NOINTERFACE.
    const bool element = m_kind == Kind::kElement;
    if (riid == IID_IHTMLDOMNode)
        *ppv = static_cast<IHTMLDOMNode*>(this);
    else if (element && (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IHTMLElement))
        *ppv = static_cast<IHTMLElement*>(this);
    else if (!element && (riid == IID_IUnknown || riid == IID_IDispatch))
        *ppv = static_cast<IHTMLDOMNode*>(this);
    else if (element && riid == IID_IHTMLTable && m_tag == u"TABLE")
        *ppv = static_cast<IHTMLTable*>(this);
    else if (element && riid == IID_IHTMLTableRow && m_tag == u"TR")
        *ppv = static_cast<IHTMLTableRow*>(this);
    else if (element && riid == IID_IHTMLParaElement && m_tag == u"P")
        *ppv = static_cast<IHTMLParaElement*>(this);
    if (!*ppv)
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

// The pointer leads into m_attributes and holds only until the attributes change; null means
// absent, which differs from an empty value.
const std::u16string* Node::FindAttribute(std::u16string_view name) const
{
    const std::u16string lower = Lowered(name);
    for (const auto& [key, value] : m_attributes)
        if (key == lower)
            return &value;
    return nullptr;
}

// Replacing a value keeps the attribute's place, so the order in the written markup does not
// change.
void Node::PutAttribute(std::u16string_view name, std::u16string value)
{
    const std::u16string lower = Lowered(name);
    for (auto& [key, v] : m_attributes)
        if (key == lower) {
            v = std::move(value);
            return;
        }
    m_attributes.emplace_back(lower, std::move(value));
}

bool Node::EraseAttribute(std::u16string_view name)
{
    const std::u16string lower = Lowered(name);
    const auto found = std::find_if(m_attributes.begin(), m_attributes.end(), [&](const auto& a) { return a.first == lower; });
    if (found == m_attributes.end())
        return false;
    m_attributes.erase(found);
    return true;
}

std::u16string Node::Markup(bool outer) const
{
    std::u16string out;
    AppendMarkup(out, outer);
    return out;
}

// Into one text: a deep tree's markup is not copied once per level, and
// the clean-up asks for the inner markup of every inline element.
void Node::AppendMarkup(std::u16string& out, bool outer) const
{
    if (m_kind == Kind::kText) {
        // Text of a raw element such as SCRIPT is written unescaped, since the reader finds no
        // tags in there. Elsewhere the escaping keeps a "<" from being read back as a tag.
        if (m_parent && m_parent->m_rawText)
            out += m_text;
        else
            AppendEscaped(out, m_text, false);
        return;
    }
    if (m_kind == Kind::kComment) {
        out.append(u"<!--").append(m_text).append(u"-->");
        return;
    }
    // Without outer, the element's own tags are left out and only its children are written; the
    // children themselves are written in full.
    if (outer) {
        out.append(u"<").append(m_name);
        for (const auto& [key, value] : m_attributes) {
            out.append(u" ").append(key).append(u"=\"");
            AppendEscaped(out, value, true);
            out += u'"';
        }
        out += u'>';
        if (m_void)
            return;
    }
    for (const Node* child : m_children)
        child->AppendMarkup(out, true);
    if (outer)
        out.append(u"</").append(m_name).append(u">");
}

// Takes over the caller's reference and adds none. The child must not be in another child list at
// this point, as it is not removed from there. A position past the end appends.
void Node::InsertChild(size_t at, Node* child)
{
    child->m_parent = this;
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(std::min(at, m_children.size())), child);
}

// Needs a parent; callers check for one first.
size_t Node::IndexInParent() const
{
    const auto& siblings = m_parent->m_children;
    return static_cast<size_t>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

// The reference the parent held passes to the caller, who either releases it or gives it to a new
// parent. A node without a parent comes back unchanged, with no reference passed on.
Node* Node::Detach()
{
    if (m_parent) {
        auto& siblings = m_parent->m_children;
        // Must come before m_parent is cleared, as IndexInParent looks the node up through it.
        siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(IndexInParent()));
        m_parent = nullptr;
    }
    return this;
}

HRESULT Node::ReplaceChildren(std::u16string_view markup)
{
    // Detach hands over the tree's reference and Release gives it up, so a child nobody else holds
    // is destroyed. Working from the back means no siblings have to shift.
    while (!m_children.empty())
        m_children.back()->Detach()->Release();
    for (Node* node : ParseFragment(markup, *this))
        AppendChild(node);
    return S_OK;
}

HRESULT Node::get_tagName(BSTR* p)
{
    if (!p)
        return E_POINTER;
    *p = Alloc(m_tag);
    return S_OK;
}

HRESULT Node::get_id(BSTR* p)
{
    if (!p)
        return E_POINTER;
    const std::u16string* id = FindAttribute(u"id");
    *p = Alloc(id ? *id : std::u16string());
    return S_OK;
}

HRESULT Node::put_id(BSTR v)
{
    PutAttribute(u"id", std::u16string(View(v)));
    return S_OK;
}

HRESULT Node::get_className(BSTR* p)
{
    if (!p)
        return E_POINTER;
    const std::u16string* name = FindAttribute(u"class");
    *p = Alloc(name ? *name : std::u16string());
    return S_OK;
}

HRESULT Node::put_className(BSTR v)
{
    PutAttribute(u"class", std::u16string(View(v)));
    return S_OK;
}

HRESULT Node::get_innerHTML(BSTR* p)
{
    if (!p)
        return E_POINTER;
    *p = Alloc(Markup(false));
    return S_OK;
}

HRESULT Node::put_innerHTML(BSTR v) { return ReplaceChildren(View(v)); }

HRESULT Node::get_innerText(BSTR* p)
{
    if (!p)
        return E_POINTER;
    std::u16string text;
    std::vector<const Node*> pending{this};
    // Collects the text in document order with a stack of its own instead of recursion. Children
    // are pushed in reverse so that the first is taken next. Comments add nothing.
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        if (node->m_kind == Kind::kText)
            text += node->m_text;
        for (auto it = node->m_children.rbegin(); it != node->m_children.rend(); ++it)
            pending.push_back(*it);
    }
    *p = Alloc(text);
    return S_OK;
}

HRESULT Node::put_innerText(BSTR v)
{
    while (!m_children.empty())
        m_children.back()->Detach()->Release();
    // Empty text leaves the element without children, not with an empty text node.
    if (SysStringLen(v) > 0)
        AppendChild(new Node(Kind::kText, std::u16string(View(v))));
    return S_OK;
}

HRESULT Node::get_outerHTML(BSTR* p)
{
    if (!p)
        return E_POINTER;
    *p = Alloc(Markup(true));
    return S_OK;
}

HRESULT Node::put_outerHTML(BSTR v)
{
    if (!m_parent)
        return E_FAIL;  // the engine refuses it at the top
    Node* parent = m_parent;
    const size_t at = IndexInParent();
    // The parent is the context because the new nodes become its children; a TD's replacement is
    // thus read as content of a TR.
    std::vector<Node*> nodes = ParseFragment(View(v), *parent);
    for (size_t i = 0; i < nodes.size(); ++i)
        parent->InsertChild(at + i, nodes[i]);
    // With X at index 1 of A, X, B and two new nodes, the list is now A, n0, n1, X, B, and Detach
    // looks X up again at its new place. The extra reference keeps this node alive until the last
    // line, after which no member may be touched.
    AddRef();
    Detach()->Release();
    Release();
    return S_OK;
}

HRESULT Node::getAttribute(BSTR name, LONG, VARIANT* value)
{
    if (!value)
        return E_POINTER;
    VariantInit(value);
    // An absent attribute gives VT_NULL, while one that is present but empty gives an empty
    // string. The getters for id and class do not make this distinction.
    if (const std::u16string* found = FindAttribute(View(name))) {
        value->vt = VT_BSTR;
        value->bstrVal = Alloc(*found);
    } else {
        value->vt = VT_NULL;
    }
    return S_OK;
}

HRESULT Node::setAttribute(BSTR name, VARIANT value, LONG)
{
    if (SysStringLen(name) == 0)
        return E_INVALIDARG;  // the engine throws on an empty name
    PutAttribute(View(name), TextOfVariant(value));
    return S_OK;
}

HRESULT Node::removeAttribute(BSTR name, LONG, VARIANT_BOOL* had)
{
    const bool found = EraseAttribute(View(name));
    if (had)
        *had = found ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT Node::get_parentElement(IHTMLElement** p)
{
    if (!p)
        return E_POINTER;
    *p = m_parent ? static_cast<IHTMLElement*>(m_parent) : nullptr;
    if (*p)
        (*p)->AddRef();
    return S_OK;
}

HRESULT Node::get_children(IDispatch** p)
{
    if (!p)
        return E_POINTER;
    std::vector<Node*> elements;
    for (Node* child : m_children)
        if (child->m_kind == Kind::kElement)
            elements.push_back(child);
    *p = new Collection(std::move(elements));
    return S_OK;
}

HRESULT Node::get_all(IDispatch** p)
{
    if (!p)
        return E_POINTER;
    std::vector<Node*> elements;
    // The walk starts with the children, so the element itself is not in the result. The reversed
    // pushes keep the elements in document order.
    std::vector<Node*> pending(m_children.rbegin(), m_children.rend());
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        if (node->m_kind == Kind::kElement)
            elements.push_back(node);
        pending.insert(pending.end(), node->m_children.rbegin(), node->m_children.rend());
    }
    *p = new Collection(std::move(elements));
    return S_OK;
}

HRESULT Node::get_style(IHTMLStyle** p)
{
    if (!p)
        return E_POINTER;
    *p = new Style(this);
    return S_OK;
}

HRESULT Node::insertAdjacentHTML(BSTR where, BSTR html)
{
    const std::u16string place = Lowered(View(where));
    const bool outside = place == u"beforebegin" || place == u"afterend";
    if (!outside && place != u"afterbegin" && place != u"beforeend")
        return E_INVALIDARG;
    if (outside && !m_parent)
        return E_FAIL;  // nothing to insert beside at the top
    // The markup is read in the context of the element that will hold it: the parent for the two
    // outside places, this element for the two inside.
    Node* parent = outside ? m_parent : this;
    // For an element at index 2, "beforebegin" gives 2 and "afterend" gives 3. The increment in
    // the loop below keeps the new nodes in their order.
    size_t at = place == u"beforebegin" ? IndexInParent()
                : place == u"afterend"  ? IndexInParent() + 1
                : place == u"afterbegin" ? 0
                                         : m_children.size();
    for (Node* node : ParseFragment(View(html), *parent))
        parent->InsertChild(at++, node);
    return S_OK;
}

HRESULT Node::get_nodeType(LONG* p)
{
    if (!p)
        return E_POINTER;
    *p = m_kind == Kind::kElement ? 1 : m_kind == Kind::kText ? 3 : 8;
    return S_OK;
}

HRESULT Node::get_parentNode(IHTMLDOMNode** p)
{
    if (!p)
        return E_POINTER;
    *p = m_parent;
    if (m_parent)
        m_parent->AddRef();
    return S_OK;
}

HRESULT Node::get_previousSibling(IHTMLDOMNode** p)
{
    if (!p)
        return E_POINTER;
    *p = nullptr;
    // Siblings include texts and comments. The first child, or a node without a parent, gets null
    // with S_OK.
    if (m_parent) {
        const size_t at = IndexInParent();
        if (at > 0) {
            *p = m_parent->m_children[at - 1];
            (*p)->AddRef();
        }
    }
    return S_OK;
}

HRESULT Node::get_nextSibling(IHTMLDOMNode** p)
{
    if (!p)
        return E_POINTER;
    *p = nullptr;
    if (m_parent) {
        const size_t at = IndexInParent() + 1;
        if (at < m_parent->m_children.size()) {
            *p = m_parent->m_children[at];
            (*p)->AddRef();
        }
    }
    return S_OK;
}

HRESULT Node::removeNode(VARIANT_BOOL deep, IHTMLDOMNode** removed)
{
    if (removed)
        *removed = nullptr;
    if (!m_parent)
        return E_FAIL;  // "not in a document"
    Node* parent = m_parent;
    // Without deep, the children take this node's place: A, X(c0, c1), B becomes A, c0, c1, B. The
    // child list is cleared first so that the references move to the parent and the children are
    // in one list only.
    if (!deep) {
        const size_t at = IndexInParent();
        std::vector<Node*> moved = m_children;
        m_children.clear();
        for (size_t i = 0; i < moved.size(); ++i)
            parent->InsertChild(at + i, moved[i]);
    }
    Detach();
    if (removed)
        *removed = this;  // the parent's reference, now the caller's
    else
        Release();
    return S_OK;
}

HRESULT Node::appendChild(IHTMLDOMNode* child, IHTMLDOMNode** node)
{
    if (node)
        *node = nullptr;
    // Only nodes of this tree's own class can be taken in. A null child or another implementation
    // fails the cast and is refused.
    auto* other = dynamic_cast<Node*>(child);
    if (!other || m_kind != Kind::kElement)
        return E_INVALIDARG;
    if (IsAncestorOrSelf(other, this))
        return E_FAIL;  // the engine refuses to make a loop
    // The old parent's reference moves here; a node without one gets one.
    if (other->m_parent)
        other->Detach();
    else
        other->AddRef();
    AppendChild(other);
    if (node) {
        *node = other;
        other->AddRef();
    }
    return S_OK;
}

std::vector<Node*> Node::Rows()
{
    // The table's own rows: those of its sections and its direct ones, not
    // of tables inside it.
    std::vector<Node*> rows;
    for (Node* child : m_children) {
        if (child->m_tag == u"TR")
            rows.push_back(child);
        else if (IsSection(child->m_tag))
            for (Node* row : child->m_children)
                if (row->m_tag == u"TR")
                    rows.push_back(row);
    }
    return rows;
}

std::vector<Node*> Node::Cells()
{
    std::vector<Node*> cells;
    for (Node* child : m_children)
        if (child->m_tag == u"TD" || child->m_tag == u"TH")
            cells.push_back(child);
    return cells;
}

HRESULT Node::get_rows(IHTMLElementCollection** p)
{
    if (!p)
        return E_POINTER;
    *p = new Collection(Rows());
    return S_OK;
}

HRESULT Node::insertRow(LONG index, IDispatch** row)
{
    if (row)
        *row = nullptr;
    std::vector<Node*> rows = Rows();
    if (index < -1 || index > static_cast<LONG>(rows.size()))
        return E_INVALIDARG;  // the engine's IndexSizeError
    auto* made = new Node(Kind::kElement, u"TR");
    // With no rows yet, the new one goes into the last TBODY among the children, or into a TBODY
    // made for it.
    if (rows.empty()) {
        Node* section = nullptr;
        for (Node* child : m_children)
            if (child->m_tag == u"TBODY")
                section = child;
        if (!section) {
            section = new Node(Kind::kElement, u"TBODY");
            AppendChild(section);
        }
        section->AppendChild(made);
    } else if (index == -1 || index == static_cast<LONG>(rows.size())) {
        Node* last = rows.back();
        last->m_parent->InsertChild(last->IndexInParent() + 1, made);
    } else {
        // The row goes into the section of the row it precedes. With one row in THEAD and two in
        // TBODY, index 1 puts it first in the TBODY, while -1 or 3 puts it after the last one.
        Node* before = rows[static_cast<size_t>(index)];
        before->m_parent->InsertChild(before->IndexInParent(), made);
    }
    if (row) {
        made->AddRef();
        *row = static_cast<IHTMLElement*>(made);
    }
    return S_OK;
}

HRESULT Node::deleteRow(LONG index)
{
    std::vector<Node*> rows = Rows();
    // -1 stands for the last row. In a table without rows it stays -1 and is refused by the range
    // test.
    if (index == -1 && !rows.empty())
        index = static_cast<LONG>(rows.size()) - 1;
    if (index < 0 || index >= static_cast<LONG>(rows.size()))
        return E_INVALIDARG;
    rows[static_cast<size_t>(index)]->Detach()->Release();
    return S_OK;
}

HRESULT Node::get_rules(BSTR* p)
{
    if (!p)
        return E_POINTER;
    const std::u16string* rules = FindAttribute(u"rules");
    *p = Alloc(rules ? *rules : std::u16string());
    return S_OK;
}

HRESULT Node::put_rules(BSTR v)
{
    PutAttribute(u"rules", std::u16string(View(v)));
    return S_OK;
}

// An absent attribute reads as an empty string here, not as VT_NULL as in getAttribute.
HRESULT Node::GetText(std::u16string_view name, VARIANT* p) const
{
    if (!p)
        return E_POINTER;
    VariantInit(p);
    const std::u16string* value = FindAttribute(name);
    p->vt = VT_BSTR;
    p->bstrVal = Alloc(value ? *value : std::u16string());
    return S_OK;
}

HRESULT Node::PutText(std::u16string_view name, const VARIANT& v)
{
    PutAttribute(name, TextOfVariant(v));
    return S_OK;
}

HRESULT Node::get_rowIndex(LONG* p)
{
    if (!p)
        return E_POINTER;
    *p = -1;
    // The nearest TABLE above decides, and the walk ends there. A node that is not one of that
    // table's own rows, or has no table above it, gives -1.
    for (Node* up = m_parent; up; up = up->m_parent) {
        if (up->m_tag != u"TABLE")
            continue;
        const std::vector<Node*> rows = up->Rows();
        const auto found = std::find(rows.begin(), rows.end(), this);
        if (found != rows.end())
            *p = static_cast<LONG>(found - rows.begin());
        break;
    }
    return S_OK;
}

HRESULT Node::get_cells(IHTMLElementCollection** p)
{
    if (!p)
        return E_POINTER;
    *p = new Collection(Cells());
    return S_OK;
}

HRESULT Node::insertCell(LONG index, IDispatch** cell)
{
    if (cell)
        *cell = nullptr;
    std::vector<Node*> cells = Cells();
    if (index < -1 || index > static_cast<LONG>(cells.size()))
        return E_INVALIDARG;
    auto* made = new Node(Kind::kElement, u"TD");
    if (index == -1 || index == static_cast<LONG>(cells.size()))
        AppendChild(made);
    else
        InsertChild(cells[static_cast<size_t>(index)]->IndexInParent(), made);
    if (cell) {
        made->AddRef();
        *cell = static_cast<IHTMLElement*>(made);
    }
    return S_OK;
}

HRESULT Node::deleteCell(LONG index)
{
    std::vector<Node*> cells = Cells();
    if (index == -1 && !cells.empty())
        index = static_cast<LONG>(cells.size()) - 1;
    if (index < 0 || index >= static_cast<LONG>(cells.size()))
        return E_INVALIDARG;
    cells[static_cast<size_t>(index)]->Detach()->Release();
    return S_OK;
}

HRESULT Node::get_align(BSTR* p)
{
    if (!p)
        return E_POINTER;
    const std::u16string* align = FindAttribute(u"align");
    *p = align ? Alloc(*align) : nullptr;  // null without the attribute, as the engine answers
    return S_OK;
}

HRESULT Node::put_align(BSTR v)
{
    PutAttribute(u"align", std::u16string(View(v)));
    return S_OK;
}

// --- Document and the reader's entry --------------------------------------------

std::vector<Node*> ParseFragment(std::u16string_view markup, const Node& context)
{
    // The scratch element carries the context's tag, so that table rules work as they would in
    // place: cells are accepted for a TR and dropped for a DIV. The real context is left
    // untouched.
    auto* scratch = new Node(Node::Kind::kElement, context.tag());
    // Depth counts the context itself, which is already on the builder's stack, hence the
    // subtraction. Markup put in deep down thus still counts against the limit.
    TreeBuilder(scratch, Depth(&context) - 1).Run(markup);
    std::vector<Node*> nodes;
    // Detached from the front to keep their order. Each returned node has no parent, and its
    // reference now belongs to the caller, who must insert or release it.
    while (!scratch->children().empty())
        nodes.push_back(scratch->children().front()->Detach());
    scratch->Release();
    return nodes;
}

Document::Document(std::u16string_view bodyMarkup) : m_html(new Node(Node::Kind::kElement, u"HTML"))
{
    m_html->AppendChild(new Node(Node::Kind::kElement, u"HEAD"));
    auto* body = new Node(Node::Kind::kElement, u"BODY");
    m_html->AppendChild(body);
    // The body already hangs below HTML when this is read, so its depth counts as 2 and the limit
    // is measured from the real root.
    for (Node* node : ParseFragment(bodyMarkup, *body))
        body->AppendChild(node);
}

// Gives up only the document's own reference on the root. Nodes still held by others outlive it,
// with their parent pointers cleared as their parents go.
Document::~Document() { m_html->Release(); }

// In document order, beginning with the HTML element. The pointers carry no references, so they
// are good only while those nodes stay alive.
std::vector<const Node*> Document::Elements() const
{
    std::vector<const Node*> out;
    std::vector<const Node*> pending{m_html};
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        if (node->kind() == Node::Kind::kElement)
            out.push_back(node);
        pending.insert(pending.end(), node->children().rbegin(), node->children().rend());
    }
    return out;
}

// Gives an empty string when the tree is sound, otherwise the first broken rule met.
std::string Document::Fault() const
{
    std::set<const Node*> seen;
    std::vector<const Node*> pending{m_html};
    if (m_html->parent())
        return "the root has a parent";
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        // A node is tested before its children are followed, so even a loop in the tree ends here
        // instead of running for ever.
        if (!seen.insert(node).second)
            return "a node is in the tree twice";
        if (node->kind() != Node::Kind::kElement && !node->children().empty())
            return "a text or comment has children";
        for (const Node* child : node->children()) {
            if (child->parent() != node)
                return "a child names another parent";
            pending.push_back(child);
        }
    }
    return {};
}

}  // namespace markup_tree
