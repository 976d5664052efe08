/*
 * Looks a numeric property kind up in one table and uses the names found there to read or write
 * styles through the browser's COM interfaces. A CHtmlStyle works on its inline style when it has
 * one, else on its rule style. A CHtmlStyleSheet fetches its rules once, when constructed, and
 * SetRule then searches them to choose between changing a rule and adding one. Failures come back
 * as FALSE or an empty text.
 */
#include "web/editor/HtmlStyle.h"

#include <string>

#include "platform/base/BStr.h"
#include "web/editor/HtmlText.h"

namespace {

struct KindName {
    const char* property;  // script name; null: no property
    const char* ruleText;  // for added rules
    bool inRules;
};

// The kind is the index here, so the order must stay that of the list in the header: kind 7 gives
// "width". An entry put in the middle would shift every kind after it.
constexpr KindName kKinds[] = {
    {"backgroundColor", "background-color:", true}, {"color", "color:", true},
    {"border", "border:", true},                     {"borderWidth", "border-width:", true},
    {"borderStyle", "border-style:", true},          {"fontSize", "font-size:", true},
    {"fontFamily", "font-family:", true},            {"width", "width:", true},
    {"height", "height:", true},                     {"textDecoration", "text-decoration:", true},
    {nullptr, "border-collapse:", false},            {"margin", "margin:", false},
    {"marginTop", "margin-top:", false},             {"marginLeft", "margin-left:", false},
    {"marginBottom", "margin-bottom:", false},       {"marginRight", "margin-right:", false},
    {"textIndent", "text-indent:", false},           {"lineHeight", "line-height:", false},
    {"letterSpacing", "letter-spacing:", false},     {"textAlign", "text-align:", false},
};

const KindName* Kind(int kind) { return kind >= 0 && kind < static_cast<int>(std::size(kKinds)) ? &kKinds[kind] : nullptr; }

BSTR Wide(const char* text)
{
    // Null is treated as "". The caller owns the returned string and must free it, directly or
    // through VariantClear.
    const std::u16string units = tidemark::com::Utf8ToUtf16(text ? text : "");
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(units.data()), static_cast<UINT>(units.size()));
}

}  // namespace

BOOL CHtmlStyle::SetProperty(int kind, const CString& text) const
{
    const KindName* name = Kind(kind);
    // An inline style takes each kind that has a property name; a rule style also needs inRules.
    // Kind 10 is refused for both.
    if (!name || !name->property || (!m_inline && !(m_rule && name->inRules)))
        return FALSE;
    BSTR property = Wide(name->property);
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    // The variant owns this string, so VariantClear frees it below, while the property name needs
    // its own SysFreeString.
    value.bstrVal = Wide(text);
    const HRESULT hr = m_inline ? m_inline->setAttribute(property, value, 0) : m_rule->setAttribute(property, value, 0);
    VariantClear(&value);
    SysFreeString(property);
    return SUCCEEDED(hr);
}

CString CHtmlStyle::GetProperty(int kind) const
{
    const KindName* name = Kind(kind);
    if (!name || !name->property || (!m_inline && !(m_rule && name->inRules)))
        return CString();
    BSTR property = Wide(name->property);
    VARIANT value;
    VariantInit(&value);
    const HRESULT hr = m_inline ? m_inline->getAttribute(property, 0, &value) : m_rule->getAttribute(property, 0, &value);
    SysFreeString(property);
    // The text is copied out before VariantClear releases what the variant holds.
    CString text = SUCCEEDED(hr) ? VariantToText(value) : CString();
    VariantClear(&value);
    return text;
}

CHtmlStyleSheet::CHtmlStyleSheet(ComRef<IHTMLStyleSheet> sheet) : m_sheet(std::move(sheet))
{
    // A null sheet leaves m_rules null too, so IsValid gives FALSE and the lookups and additions
    // stop early.
    if (m_sheet)
        m_sheet->get_rules(m_rules.out());
}

CHtmlStyle CHtmlStyleSheet::FindRuleStyle(const char* selector) const
{
    if (!IsValid())
        return CHtmlStyle();
    LONG count = 0;
    m_rules->get_length(&count);
    for (LONG i = 0; i < count; ++i) {
        ComRef<IHTMLStyleSheetRule> rule;
        if (FAILED(m_rules->item(i, rule.out())) || !rule)
            continue;
        BSTR text = nullptr;
        rule->get_selectorText(&text);
        // Wrapping the selector in a variant reuses VariantToText for the conversion and lets
        // VariantClear free the string.
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = text;
        const CString found = VariantToText(v);
        VariantClear(&v);
        if (found.CompareNoCase(selector) == 0) {
            ComRef<IHTMLRuleStyle> style;
            rule->get_style(style.out());
            return CHtmlStyle(style);
        }
    }
    return CHtmlStyle();
}

BOOL CHtmlStyleSheet::AddRule(const char* selector, int kind, const CString& text) const
{
    const KindName* name = Kind(kind);
    if (!IsValid() || !name)
        return FALSE;
    BSTR wideSelector = Wide(selector);
    // The rule text ends in a colon, so "color:" and "red" make "color:red". Kind 10 works here,
    // as no property name is needed.
    BSTR style = Wide(CString(name->ruleText) + text);
    LONG at = -1;
    // Index -1 appends the rule at the end of the sheet.
    const HRESULT hr = m_sheet->addRule(wideSelector, style, -1, &at);
    SysFreeString(wideSelector);
    SysFreeString(style);
    return SUCCEEDED(hr);
}

BOOL CHtmlStyleSheet::SetRule(const char* selector, int kind, const CString& text) const
{
    // An existing rule limits the kinds: kind 12 goes into a newly added rule but returns FALSE
    // when the selector already has one.
    const CHtmlStyle style = FindRuleStyle(selector);
    if (style.IsValid())
        return style.SetProperty(kind, text);
    return AddRule(selector, kind, text);
}
