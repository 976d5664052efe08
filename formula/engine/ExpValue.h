#pragma once
// CExpValue: a value holding a formula (a formula-table entry, an output line,
// a variable, a bound argument) or, with kValueConditionList, a list of
// screening conditions.

#include "formula/engine/CalcValue.h"
#include "formula/engine/Value.h"

class CSymbolMap;
struct ConditionUnionList;
struct ExternalFormulaRecord;

// The last calculated series of a line and its extent; the series belongs to
// the output line it was calculated into.
struct LineRange {
    CalcValue* series = nullptr;
    int32_t begin = 0;
    int32_t count = 0;
};

// Results of CExpValue::Rename.
enum RenameResult : int {
    kRenameRefused = 0,
    kRenameSameName = 1,
    kRenameKeyTaken = 2,
    kRenameChangedShared = 3,
    kRenameNotInTable = 4,
    kRenameChanged = 5,
};

class CExpValue : public CValue {
    DECLARE_DYNCREATE(CExpValue)
public:
    // The value as a CExpValue by its class flag, else null. The flag, not
    // the run-time class, tells the class: entries made by the formula
    // library carry that module's class records.
    static CExpValue* FromValue(CValue* value)
    {
        return value && value->TestFlags(kValueIsExpValue | kValueConditionList) ? static_cast<CExpValue*>(value)
                                                                                  : nullptr;
    }
    CExpValue();
    ~CExpValue() override;

    void Serialize(CArchive& ar) override;
    // Takes ownership of a CExpression (a condition list with kValueConditionList).
    void SetData(void* data) override;
    double GetValue(ExprResult* result) override;
    int CalculateLine(IndicatorLine* line, int32_t begin, int32_t end, ExprResult* copyTo, void* reserved) override;
    int Compile() override;
    CExpression* GetFormula() override;
    CExpression* GetCompiledFormula() override;
    void* GetData() override;
    void ResetCompiled() override;
    void Clear() override;
    CString GetKey() const override;
    int Search(const CString& text, CString* out, uint32_t fields) override;

    void CopyFormulaFrom(const CExpression* source);
    void ImportFormula(const ExternalFormulaRecord* record);

    bool IsConditionList() const { return (m_flags & kValueConditionList) != 0; }
    ConditionUnionList* GetConditionList() const { return m_conditions; }
    LineRange& GetRange() { return m_range; }
    BOOL HasRangeSeries() const { return m_range.series && m_range.count > 0; }
    CSymbolMap* GetAttributes() const { return m_attributes; }
    void AddAttribute(CValue* value);
    int Rename(const CString& newName, CSymbolMap* table);

private:
    void DeleteContents();

    CExpression* m_formula = nullptr;           // owned
    ConditionUnionList* m_conditions = nullptr; // owned, with kValueConditionList
    LineRange m_range;
    CSymbolMap* m_attributes = nullptr;         // owned
};
