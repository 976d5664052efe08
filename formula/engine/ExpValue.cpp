/*
 * Keeps one of two owned payloads in use, with a single flag bit deciding which. Condition lists
 * take part in storage, data exchange and keys, while evaluation, line calculation, compiling,
 * searching and renaming turn them away early. Evaluation compiles on demand through
 * GetCompiledFormula, whereas line calculation hands the expression the stored range and then
 * trims it for later readers. Resetting the compiled state drops that range and the attributes but
 * leaves the expression in place.
 */
#include "formula/engine/ExpValue.h"

#include <algorithm>
#include <memory>

#include "formula/engine/CompileError.h"
#include "formula/engine/ConditionRecords.h"
#include "formula/engine/Expression.h"
#include "formula/engine/HostLink.h"
#include "formula/engine/SharedRecords.h"
#include "formula/engine/SymbolMap.h"
#include "platform/base/Archive.h"

IMPLEMENT_DYNCREATE(CExpValue, CValue)

CExpValue::CExpValue()
{
    m_flags = kValueIsExpValue;
}

CExpValue::~CExpValue()
{
    DeleteContents();
}

void CExpValue::DeleteContents()
{
    delete m_conditions;
    m_conditions = nullptr;
    delete m_formula;
    m_formula = nullptr;
    m_range = LineRange{};
    m_attributes = CSymbolMap::DeleteAll(m_attributes, true);
}

// Loading reads the payload straight away, so the caller must already have seen a nonzero marker,
// and the condition-list flag must be set beforehand because it selects the branch. The markers
// written are 0 for no payload, 1 for a formula and 2 for conditions.
void CExpValue::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        if (IsConditionList()) {
            if (m_conditions) {
                ar << static_cast<uint8_t>(2);
                m_conditions->Serialize(ar);
            } else {
                ar << static_cast<uint8_t>(0);
            }
            return;
        }
        if (!m_formula || m_formula->TestFlags(kFormulaNotStored)) {
            ar << static_cast<uint8_t>(0);
            return;
        }
        ar << static_cast<uint8_t>(1);
        m_formula->Serialize(ar);
        return;
    }
    // The marker byte was read by the reader of the enclosing record.
    if (IsConditionList()) {
        if (!m_conditions)
            m_conditions = new ConditionUnionList;
        m_conditions->Serialize(ar);
        return;
    }
    if (!m_formula)
        m_formula = new CExpression;
    m_formula->Serialize(ar);
}

void CExpValue::SetData(void* data)
{
    if (IsConditionList()) {
        auto* list = static_cast<ConditionUnionList*>(data);
        // Handing back the pointer already held must not free it, since it stays in use.
        if (list != m_conditions)
            delete m_conditions;
        m_conditions = list;
        return;
    }
    auto* formula = static_cast<CExpression*>(data);
    if (formula != m_formula)
        delete m_formula;
    m_formula = formula;
}

double CExpValue::GetValue(ExprResult* result)
{
    if (IsConditionList())
        return -1.0;
    double v = kInvalidValue;
    if (CExpression* formula = GetCompiledFormula())
        formula->EvaluateRoot(&v, result);
    return v;
}

int CExpValue::CalculateLine(IndicatorLine* line, int32_t begin, int32_t end, ExprResult* copyTo, void*)
{
    if (IsConditionList() || !m_formula)
        return 0;
    // The count starts out as the end argument, not as end minus begin. If it is 500 after the
    // call and the line holds 300, the clamp leaves 300; without a line or series it becomes 0.
    m_range.begin = begin;
    m_range.count = end;
    const int r = m_formula->CalculateLine(line, begin, end, copyTo, &m_range);
    m_range.series = line ? line->series : nullptr;
    // Later names borrow this extent of the line: never more than it holds.
    m_range.count = m_range.series ? std::clamp(m_range.count, 0, line->count) : 0;
    return r;
}

// A return of 0 also covers a condition list or an absent formula, so it does not prove that
// something was parsed.
int CExpValue::Compile()
{
    if (IsConditionList() || !m_formula)
        return 0;
    m_formula->ParseSource();
    return GetCompileErrorCount();
}

CExpression* CExpValue::GetFormula()
{
    return IsConditionList() ? nullptr : m_formula;
}

CExpression* CExpValue::GetCompiledFormula()
{
    if (IsConditionList() || !m_formula)
        return nullptr;
    if (m_formula->IsCompiled())
        return m_formula;
    // A formula that reaches itself through references is not compiled
    // again inside its own compilation.
    if (m_formula->IsCompiling())
        return nullptr;
    return m_formula->Compile() == 0 ? m_formula : nullptr;
}

void* CExpValue::GetData()
{
    return IsConditionList() ? static_cast<void*>(m_conditions) : static_cast<void*>(m_formula);
}

void CExpValue::ResetCompiled()
{
    if (IsConditionList())
        return;
    if (m_formula)
        m_formula->ResetCompiled();
    m_range = LineRange{};
    m_attributes = CSymbolMap::DeleteAll(m_attributes, true);
}

void CExpValue::Clear()
{
    const bool conditionList = IsConditionList();
    DeleteContents();
    // Assigning instead of masking discards the other flags, while the kind survives so the same
    // sort of payload can be set again.
    m_flags = conditionList ? kValueConditionList : kValueIsExpValue;
}

CString CExpValue::GetKey() const
{
    if (IsConditionList())
        return m_conditions ? CString('5') + m_conditions->name : CString();
    return m_formula ? m_formula->GetKey() : CString();
}

int CExpValue::Search(const CString& text, CString* out, uint32_t fields)
{
    if (IsConditionList() || !m_formula)
        return 0;
    return m_formula->Search(text, out, fields);
}

void CExpValue::CopyFormulaFrom(const CExpression* source)
{
    if (IsConditionList() || !source)
        return;
    // An existing expression object is refilled rather than replaced, so pointers obtained from
    // GetFormula stay valid, unlike after SetData with a different object.
    if (!m_formula)
        m_formula = new CExpression;
    m_formula->CopyFrom(source);
}

void CExpValue::ImportFormula(const ExternalFormulaRecord* record)
{
    if (IsConditionList() || !record)
        return;
    if (!m_formula)
        m_formula = new CExpression;
    m_formula->ImportExternal(record);
}

void CExpValue::AddAttribute(CValue* value)
{
    if (IsConditionList() || !value)
        return;
    if (!m_attributes)
        m_attributes = new CSymbolMap;
    CString key;
    // Keys are numbered by the current count, so the first three values added become PARAM0,
    // PARAM1 and PARAM2.
    key.Format("Param%i", m_attributes->GetCount());
    key.MakeUpper();
    m_attributes->InsertAt(key, value, 0);
}

// The checks all come before the first change, so a rename that is turned down leaves formula and
// table as they were. Case is ignored in the comparison, so going from abc to ABC counts as the
// same name.
int CExpValue::Rename(const CString& newName, CSymbolMap* table)
{
    if (IsConditionList() || !m_formula || newName.IsEmpty() || !table)
        return kRenameRefused;
    CString upper = newName;
    upper.MakeUpper();
    const CString oldName = m_formula->GetName();
    const uint8_t type = m_formula->GetType();
    if (upper.CompareNoCase(oldName) == 0)
        return kRenameSameName;
    CValue* existing = nullptr;
    if (LookupFormula(table, upper, type, existing))
        return kRenameKeyTaken;
    CValue* shared = nullptr;
    // If table is this same formula table, a hit was already turned down as a taken key.
    // kRenameChangedShared therefore reports a rename in another table whose new name also exists
    // here.
    const bool inSharedTable = LookupFormula(GetFormulaTable(), upper, type, shared) != FALSE;
    CValue* entry = nullptr;
    if (!LookupFormula(table, oldName, type, entry))
        return kRenameNotInTable;
    m_formula->SetName(upper);
    RemoveFormula(table, oldName, type);
    table->AddFormula(upper, entry);
    return inSharedTable ? kRenameChangedShared : kRenameChanged;
}
