/*
 * Fills, binds and queries a formula object. Its contents come from an archive, another formula, a
 * foreign record or a reference with arguments; these paths empty the old tables first and then
 * add parameters one by one. Binding turns an object into the expression of a line or argument: it
 * owns its tree but borrows the tables of its parent, which must therefore outlive it. Name lookup
 * climbs the same parent chain. The remaining functions turn parameters, output lines and texts
 * into forms for display and searching.
 */
#include "formula/engine/Expression.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "formula/engine/ExpValue.h"
#include "formula/engine/FormulaText.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/NumericValue.h"
#include "formula/engine/SymbolMap.h"
#include "platform/base/Archive.h"
#include "platform/base/TextEncoding.h"

IMPLEMENT_DYNCREATE(CExpressionBase, CObject)
IMPLEMENT_DYNCREATE(CExpression, CExpressionBase)

namespace {

// Parent chains are a line expression and its formula, or an argument bound
// to a caller; far shorter than this.
constexpr int kMaxParentDepth = 64;

// A double truncated toward zero into a 32-bit integer; values outside the
// range (and not-a-number) give the nearest end instead of undefined results.
int32_t TruncateToInt(double v)
{
    // Not-a-number fails both range tests below and would reach the cast, so it is caught first.
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// A text of a foreign formula file: a 32-bit length, then GBK characters.
CString LengthPrefixedText(const uint8_t* record, size_t offset = 0)
{
    int32_t length = 0;
    // Copied byte by byte because the length need not be aligned: with offset 9 it lies in bytes 9
    // to 12 and the characters start at byte 13.
    std::memcpy(&length, record + offset, sizeof length);
    if (length <= 0)
        return CString();
    return CString(GbkToUtf8(std::string_view(reinterpret_cast<const char*>(record + offset + 4),
                                              static_cast<size_t>(length))));
}

// Loaded texts lose the NUL characters older versions kept after the source.
void StripTrailingNuls(CString& text)
{
    std::string s = text.str();
    while (!s.empty() && s.back() == '\0')
        s.pop_back();
    if (s.size() != text.str().size())
        text = CString(std::move(s));
}

}  // namespace

CExpression::CExpression() = default;

CExpression::CExpression(CSymbolMap*, CSymbolMap*, CSymbolMap*) {}

CExpression::~CExpression()
{
    // The tree, the locals and the parameters are owned and deleted; the parent and its tables
    // belong to others and are just forgotten.
    FreeTree();
    m_locals = CSymbolMap::DeleteAll(m_locals, true);
    m_params = CSymbolMap::DeleteAll(m_params, true);
    m_parentLocals = nullptr;
    m_reserved = nullptr;
    m_parentParams = nullptr;
    m_parent = nullptr;
}

void CExpression::FreeTree()
{
    ::FreeTree(m_root);
    m_root = nullptr;
}

// Load, copy and import fill a fresh object; one that was compiled or had
// parameters is emptied first so nothing it held is lost track of.
void CExpression::ClearForFill()
{
    // The texts, type, flags and parent links stay, so each caller must set those it wants
    // changed. Without a tree and with the scan position at 0 the object no longer counts as
    // compiled.
    FreeTree();
    m_locals = CSymbolMap::DeleteAll(m_locals, true);
    m_params = CSymbolMap::DeleteAll(m_params, true);
    m_sourceSlot = nullptr;
    m_scanPos = 0;
}

CQKDataSource* CExpression::GetDataSource()
{
    // Reads through the slot on each call, so a source switched by the slot's owner takes effect
    // here at once.
    return m_sourceSlot ? *m_sourceSlot : nullptr;
}

CString CExpression::GetKey() const
{
    return FormulaKey(m_name, m_type);
}

int FormulaTypeIcon(uint8_t type)
{
    switch (type) {
    case 1: return 7;
    case 2: return 3;
    case 4: return 4;
    case 8: return 8;
    case 16: return 27;
    case 17: return 9;
    // An unlisted type gets the same icon as type 1.
    default: return 7;
    }
}

// ---- archive form ----

void CExpression::Serialize(CArchive& ar)
{
    // Both branches must keep the same field order, since the archive form carries no field names.
    // A field added to one side alone would shift everything read after it.
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(1);
        ar << m_type;
        ar << m_name << m_password << m_source << m_fullName << m_description << m_notes << m_extraText;
        ar << m_reserved16 << m_periods << m_flags;
        // Counts the formula's own parameters; those borrowed from a parent are not stored. The
        // count is written even when it is 0, because loading expects it.
        const int32_t count = m_params ? m_params->GetOrderSize() : 0;
        ar << count;
        for (int32_t i = 0; i < count; ++i) {
            CValue* value = m_params->GetOrderAt(i);
            ar << m_params->FindKeyOf(value);
            if (auto* numeric = CNumericValue::FromValue(value)) {
                numeric->Serialize(ar);
            } else {
                // A bound argument has no numeric form: keep the count true.
                CNumericValue empty;
                empty.Serialize(ar);
            }
        }
        return;
    }
    int32_t version = 0;
    ar >> version;  // not tested
    // Emptied before the parameters are read, as AddParameter would otherwise mix them with those
    // already in the table.
    ClearForFill();
    ar >> m_type;
    ar >> m_name >> m_password >> m_source >> m_fullName >> m_description >> m_notes >> m_extraText;
    ar >> m_reserved16 >> m_periods >> m_flags;
    StripTrailingNuls(m_source);
    int32_t count = 0;
    ar >> count;
    for (int32_t i = 0; i < count; ++i) {
        // The holder frees the value if reading throws before the table has taken it.
        auto value = std::make_unique<CNumericValue>();
        CString key;
        ar >> key;
        value->Serialize(ar);
        AddParameter(key, value.release());
    }
}

// ---- copies ----

void CExpression::CopyParametersFrom(const CSymbolMap* table)
{
    if (!table)
        return;
    for (int32_t i = 0; i < table->GetOrderSize(); ++i) {
        CValue* entry = table->GetOrderAt(i);
        const CString key = table->FindKeyOf(entry);
        // An entry whose key cannot be found is left out, since a parameter is reached by its
        // name.
        if (key.IsEmpty())
            continue;
        auto copy = std::make_unique<CNumericValue>();
        copy->CopyFrom(entry);
        AddParameter(key, copy.release());
    }
}

void CExpression::CopyFrom(const CExpression* source)
{
    // A source without a name is ignored, and this object then stays wholly unchanged.
    if (!source || source == this || source->m_name.IsEmpty())
        return;
    m_type = source->m_type;
    m_flags = source->m_flags;
    m_password = source->m_password;
    const CString text = source->m_source;
    // A name already given survives the copy, so a formula can take over the contents of another
    // and keep its own key name.
    if (m_name.IsEmpty())
        m_name = source->m_name;
    m_fullName = source->m_fullName;
    m_description = source->m_description;
    m_notes = source->m_notes;
    m_extraText = source->m_extraText;
    m_reserved16 = source->m_reserved16;
    m_periods = source->m_periods;
    // A bound expression may have no parameters of its own; the borrowed ones then stand in, and
    // the copy receives them as its own.
    const CSymbolMap* table = source->m_params ? source->m_params : source->m_parentParams;
    // The source's parameters may be this object's own parent's: copy the
    // table before emptying anything of ours.
    ClearForFill();
    m_source = text;
    CopyParametersFrom(table);
}

void CExpression::ImportExternal(const ExternalFormulaRecord* record)
{
    if (!record || !record->head)
        return;
    try {
        ClearForFill();
        // Removes the own-pane default of a new object, so that just the external kinds 3 and 4
        // carry a placement flag. Kind 3, for example, becomes a technical formula over the main
        // chart, while kind 1 becomes a trading system with no flags.
        m_flags = 0;
        switch (record->head[1]) {
        case 3: m_type = kFormulaTechnical; m_flags = kFormulaMainChart; break;
        case 4: m_type = kFormulaTechnical; m_flags = kFormulaOwnPane; break;
        case 5: m_type = kFormulaColourKLine; break;
        case 1: m_type = kFormulaTradingSystem; break;
        case 0: m_type = kFormulaScreening; break;
        default: m_type = 0; break;
        }
        m_password.Empty();
        // A text the record lacks leaves the present one in place. The name is not set here at
        // all, so the caller has to supply it.
        if (record->source)
            m_source = LengthPrefixedText(record->source);
        if (record->fullName)
            m_fullName = LengthPrefixedText(record->fullName);
        if (record->description)
            m_description = LengthPrefixedText(record->description);
        if (record->notesRecord)
            m_notes = LengthPrefixedText(record->notesRecord, 9);
        m_extraText.Empty();
        m_reserved16 = 0;
        m_periods = 0;
        if (record->params) {
            for (int i = 0; i < record->params->GetSize(); ++i) {
                const auto* item = static_cast<const uint8_t*>(record->params->GetAt(i));
                if (!item)
                    continue;
                const CString name(GbkToUtf8(reinterpret_cast<const char*>(item + 16)));
                if (name.IsEmpty())
                    continue;
                float floats[3];
                // The floats fill bytes 0 to 11 of the item. The name starts at byte 16 and must
                // end with a NUL, because no length is passed with it.
                std::memcpy(floats, item, sizeof floats);
                auto value = std::make_unique<CNumericValue>();
                value->SetFromFloats(floats);
                AddParameter(name, value.release());
            }
        }
    } catch (...) {
        // Keeps what was filled in before the failure.
    }
}

// Makes this object a private copy of the referenced formula, with arguments matched to parameters
// by position. With parameters N and M and the single argument CLOSE, N becomes an expression
// bound to the caller and M a numeric copy of its current value.
void CExpression::CopyFromReference(CExpression* caller, FormulaReferenceRecord* reference)
{
    if (!caller || !reference || !reference->value)
        return;
    CExpression* referenced = reference->value->GetFormula();
    if (!referenced)
        return;
    m_type = referenced->m_type;
    m_flags = referenced->m_flags;
    const CString text = referenced->m_source;
    const CSymbolMap* table = referenced->m_params ? referenced->m_params : referenced->m_parentParams;
    ClearForFill();
    m_source = text;
    m_password.Empty();
    m_fullName.Empty();
    m_description.Empty();
    m_notes.Empty();
    m_extraText.Empty();
    m_reserved16 = 0;
    m_periods = 0;
    if (!table || !table->HasOrder())
        return;
    const bool hasArguments = reference->args.GetSize() > 0;
    for (int32_t i = 0; i < table->GetOrderSize(); ++i) {
        CValue* entry = table->GetOrderAt(i);
        const CString key = table->FindKeyOf(entry);
        // GetAt answers nullptr past the end of the list, so a short argument list needs no test
        // of its own.
        ExprNode* argument = hasArguments ? reference->args.GetAt(i) : nullptr;
        if (!argument) {
            // A missing argument falls back to the parameter's current value.
            auto copy = std::make_unique<CNumericValue>();
            copy->CopyFrom(entry);
            AddParameter(key, copy.release());
            continue;
        }
        // The bound expression frees its root, while the argument nodes still belong to the
        // caller's tree, so it needs nodes of its own. The copy shares the call, reference and
        // source records, which means the caller's tree must outlive it.
        NodePtr tree(CopyTree(argument));
        if (!tree)
            continue;
        auto expression = std::make_unique<CExpression>();
        expression->SetFlags(kFormulaBoundArgument);
        // The caller becomes the parent, so names inside the argument mean the caller's variables
        // and parameters, not those of the referenced formula.
        expression->BindSubExpression(caller, tree.release());
        auto value = std::make_unique<CExpValue>();
        value->SetFlags(kValueBoundArgument);
        value->SetData(expression.release());
        AddParameter(key, value.release());
    }
}

// ---- compiled state ----

int CExpression::EvaluateRoot(double* out, ExprResult* result)
{
    // Answers -1 and leaves out untouched. IsCompiled can be true even here, since a scan position
    // of -1 is enough for it.
    if (!m_root)
        return -1;
    const double v = Evaluate(m_root, result);
    if (out)
        *out = v;
    return 0;
}

void CExpression::ResetCompiled()
{
    FreeTree();
    m_locals = CSymbolMap::DeleteAll(m_locals, true);
    // IsCompiled also looks at the scan position; a leftover -1 would make the emptied formula
    // still count as compiled.
    m_scanPos = 0;
}

void CExpression::BindSubExpression(CExpression* parent, ExprNode* root)
{
    // Takes ownership of root, which must not be the tree already held, because that one is freed
    // first.
    FreeTree();
    m_locals = CSymbolMap::DeleteAll(m_locals, true);
    m_params = CSymbolMap::DeleteAll(m_params, true);
    if (parent) {
        m_sourceSlot = parent->m_sourceSlot;
        // These are the parent's table pointers of this moment. A table the parent creates later
        // is not seen through them, but Resolve still finds it by way of m_parent.
        m_parentLocals = parent->m_locals;
        m_parentParams = parent->m_params;
        m_type = parent->m_type;
    }
    m_parent = parent;
    m_root = root;
}

// ---- names ----

CValue* CExpression::Resolve(const CString& name, int16_t& kind, int32_t type)
{
    // Names from the lexer are upper case already; copy only when needed.
    const std::string& raw = name.str();
    // Tests just the ASCII letters a to z. A name without them is used as it is, which saves a
    // string copy on each lookup.
    const bool lower = std::any_of(raw.begin(), raw.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    CString upper;
    if (lower) {
        upper = name;
        upper.MakeUpper();
    }
    const CString& key = lower ? upper : name;
    CValue* value = nullptr;
    // A given type restricts the search to the formula table. On a miss kind keeps the caller's
    // old value, so the returned pointer is what must be tested.
    if (type != -1) {
        if (LookupFormula(GetFormulaTable(), key, static_cast<uint8_t>(type), value)) {
            kind = kResolveFormula;
            return value;
        }
        return nullptr;
    }
    // Shared values and built-ins first: no variable or parameter can hide
    // them; a formula's own variables hide its parameters; then the parent's.
    if (CSymbolMap* shared = GetSharedTable(); shared && shared->Lookup(key, value)) {
        kind = kResolveShared;
        return value;
    }
    if (CSymbolMap* builtins = GetBuiltinTable(); builtins && builtins->Lookup(key, value)) {
        kind = kResolveBuiltin;
        return value;
    }
    int depth = 0;
    // The nearest expression wins, and within one expression the variables come before the
    // parameters. A freshly bound argument has no tables, so its names are first found one step
    // up, in the caller. The depth limit also ends the walk should the chain ever form a loop.
    for (CExpression* f = this; f && depth < kMaxParentDepth; f = f->m_parent, ++depth) {
        if (f->m_locals && f->m_locals->Lookup(key, value)) {
            kind = kResolveLocal;
            return value;
        }
        if (f->m_params && f->m_params->Lookup(key, value)) {
            kind = kResolveParameter;
            return value;
        }
    }
    kind = kResolveNone;
    return nullptr;
}

void CExpression::AddVariable(const CString& name, CValue* value)
{
    if (!m_locals)
        m_locals = new CSymbolMap;
    // Resolve looks up upper-case keys, so a key stored with lower-case letters would never be
    // found. The table takes over the value, which is deleted along with the locals.
    CString key = FoldFullWidthName(name);
    key.MakeUpper();
    m_locals->SetAt(key, value);
}

void CExpression::AddParameter(const CString& name, CValue* value)
{
    if (!m_params)
        m_params = new CSymbolMap;
    // Folded in the same way as a variable name, so that both tables answer to the same spelling.
    CString key = FoldFullWidthName(name);
    key.MakeUpper();
    m_params->SetAt(key, value);
}

// ---- texts for the manager and the tools ----

CStringArray& CExpression::GetParamPrompts()
{
    // One array serves all formulas: the next call empties it, even through another object, so a
    // caller that needs the prompts longer must copy them.
    static CStringArray prompts;
    prompts.RemoveAll();
    CSymbolMap* table = GetSymbols();
    if (!table)
        return prompts;
    // The heading takes index 0, so the parameter prompts start at index 1. Without a table the
    // array stays empty and has no heading either.
    prompts.Add(" 请设置计算参数：");
    for (int32_t i = 0; i < table->GetOrderSize(); ++i) {
        CValue* entry = table->GetOrderAt(i);
        auto* numeric = CNumericValue::FromValue(entry);
        if (!numeric || !numeric->TestFlags(kValueIsNumeric))
            continue;
        CString key;
        key.Format("%s:", table->FindKeyOf(entry));
        CString minimum;
        minimum.Format("%f", numeric->GetMinimum());
        CString maximum;
        maximum.Format("%f", numeric->GetMaximum());
        CString line;
        // The number is the position in the table, not the count of prompts. If the second of
        // three entries is not numeric, the prompts show Param#1 and Param#3.
        line.Format("%sParam#%i(%s-%s)", key, i + 1, TrimNumberText(minimum), TrimNumberText(maximum));
        prompts.Add(line);
    }
    return prompts;
}

// Joins the values in table order, cut to whole numbers: 12.9, 26 and -3.7 give "12,26,-3".
CString CExpression::ParameterValuesText(const CExpression* formula)
{
    if (!formula)
        return CString();
    const CSymbolMap* table = formula->m_params ? formula->m_params : formula->m_parentParams;
    if (!table)
        return CString();
    CString text;
    for (int32_t i = 0; i < table->GetOrderSize(); ++i) {
        CValue* entry = table->GetOrderAt(i);
        if (!entry)
            continue;
        CString number;
        number.Format("%d", TruncateToInt(entry->GetValue(nullptr)));
        if (!text.IsEmpty())
            text += ",";
        text += number;
    }
    return text;
}

CString CExpression::FirstLineParameterText()
{
    static CString text;
    text.Empty();
    if (!m_locals)
        return text;
    int16_t outputs = 0;
    m_locals->CountOutputs(outputs);
    if (outputs < 1)
        return text;
    // Looks at the first entry in table order, whether or not that entry is itself an output; the
    // count above just makes sure that some output exists.
    if (CValue* first = m_locals->GetOrderAt(0)) {
        if (CExpression* formula = first->GetFormula())
            text = ParameterValuesText(formula);
    }
    return text;
}

int CExpression::GetOutputLines(CString* paramText, CArray<OutputLineRecord>& records)
{
    try {
        if (!m_locals)
            return 0;
        // New lines are appended to records, which is not emptied first, so the size returned here
        // and at the end includes what the caller already had in it.
        if (!m_locals->HasOrder())
            return records.GetSize();
        int16_t outputs = 0;
        m_locals->CountOutputs(outputs);
        if (outputs < 1)
            return 0;
        for (int32_t i = 0; i < m_locals->GetOrderSize(); ++i) {
            CValue* entry = m_locals->GetOrderAt(i);
            if (!entry)
                continue;
            // Set from the first entry before the output test, so a plain variable in first place
            // can supply the text. Without a formula there, paramText keeps its old content.
            if (i == 0 && paramText) {
                if (CExpression* formula = entry->GetFormula())
                    *paramText = ParameterValuesText(formula);
            }
            if (!entry->IsOutputLine())
                continue;
            OutputLineRecord record;
            // Zeroing leaves the name empty for an unnamed line and the style values at 0 for a
            // line without attributes.
            std::memset(&record, 0, sizeof record);
            record.flags = kValueOutputLine;
            if (!entry->TestFlags(kValueUnnamedLine)) {
                CopyToGbkField(record.name, sizeof record.name, m_locals->FindKeyOf(entry).str(), true);
            }
            if (auto* line = CExpValue::FromValue(entry); line && line->GetAttributes()) {
                CSymbolMap* attributes = line->GetAttributes();
                int32_t styles[4] = {0, 0, 0, 0};
                // At most four attributes count, and missing ones stay 0. With the two attributes
                // 3 and 1, flags becomes kValueOutputLine | 3, style2 is 1, and style3 and style4
                // are 0.
                for (int32_t k = 0; k < 4 && k < attributes->GetOrderSize(); ++k) {
                    if (CValue* attribute = attributes->GetOrderAt(k))
                        styles[k] = TruncateToInt(attribute->GetValue(nullptr));
                }
                record.flags |= static_cast<uint32_t>(styles[0]);
                record.style2 = styles[1];
                record.style3 = styles[2];
                record.style4 = styles[3];
            }
            records.Add(record);
        }
        return records.GetSize();
    } catch (...) {
        // Lines added before the failure remain in records although the answer is 0.
        return 0;
    }
}

// Looks for text in the fields chosen by the bit mask. The fields are raised to upper case but
// text is not, so the caller must pass it in upper case: "macd" would not be found in a formula
// named MACD.
int CExpression::Search(const CString& text, CString* out, uint32_t fields)
{
    bool found = false;
    const struct {
        uint32_t bit;
        const CString* field;
    } places[] = {
        {kSearchName, &m_name},
        {kSearchFullName, &m_fullName},
        {kSearchDescription, &m_description},
        {kSearchNotes, &m_notes},
        {kSearchSource, &m_source},
    };
    for (const auto& place : places) {
        // After the first hit the other fields are skipped, which saves copying and raising the
        // often long source text that comes last.
        if (found || !(fields & place.bit))
            continue;
        CString upper = *place.field;
        upper.MakeUpper();
        if (upper.Find(text) >= 0)
            found = true;
    }
    // Filled whether or not anything matched, and with all the texts regardless of the mask.
    if (out)
        *out = GetKey() + "公式全名" + m_fullName + "公式描述" + m_description + "公式注释" + m_notes + "参数精灵" +
               m_source + "公式表达式";
    return found ? 1 : 0;
}
