#pragma once
// CValue: the base of the values stored in the symbol tables (formulas and
// their lines, numeric parameters, built-in functions). The compiler and the
// evaluator reach all of them through these virtual operations; a flag bit
// says which class a value is.

#include <cstdint>

#include "platform/base/CString.h"
#include "platform/base/Object.h"

class CArchive;
class CExpression;
class ExprResult;
struct IndicatorLine;

// Flags of values.
enum : uint32_t {
    kValueOutputLine = 0x200000,     // defines a line of its formula (":")
    kValueUnnamedLine = 0x400000,    // an unnamed output line (with kValueOutputLine)
    kValueIsExpValue = 0x800000,     // class CExpValue
    kValueIsNumeric = 0x1000000,     // class CNumericValue
    kValueIsFunction = 0x2000000,    // class CFunExpresion
    kValueBoundArgument = 0x4000000, // bound argument of a formula reference
    kValueConditionList = 0x8000000, // CExpValue holding a condition list
    kValueVariableArgs = 0x10000000, // CFunExpresion whose count is a minimum
};

// Fields a text search looks in.
enum : uint32_t {
    kSearchName = 0x200,
    kSearchFullName = 0x400,
    kSearchDescription = 0x800,
    kSearchNotes = 0x1000,
    kSearchSource = 0x2000,
};

class CValue : public CObject {
    DECLARE_DYNCREATE(CValue)
public:
    CValue() = default;
    ~CValue() override = default;

    virtual void SetData(void* data) { m_data = data; }
    virtual double GetValue(ExprResult* result) { return 0.0; }
    virtual int CalculateLine(IndicatorLine* line, int32_t begin, int32_t end, ExprResult* copyTo, void* reserved)
    {
        return 0;
    }
    // Compiles the value's formula; the number of errors (0 when nothing to do).
    virtual int Compile() { return 0; }
    virtual CExpression* GetFormula() { return nullptr; }
    virtual CExpression* GetCompiledFormula() { return nullptr; }
    virtual void* GetData() { return nullptr; }
    virtual void ResetCompiled() {}
    virtual void Clear() {}
    virtual CString GetKey() const { return CString(); }
    virtual CString GetHelpText() { return CString(); }
    virtual int Search(const CString& text, CString* out, uint32_t fields) { return 0; }

    uint32_t GetFlags() const { return m_flags; }
    uint32_t TestFlags(uint32_t mask) const { return m_flags & mask; }
    void SetFlags(uint32_t mask) { m_flags |= mask; }
    void ClearFlags(uint32_t mask) { m_flags &= ~mask; }
    bool IsOutputLine() const { return (m_flags & kValueOutputLine) != 0; }

protected:
    void* m_data = nullptr;  // class-specific; a bare CValue does not own it
    uint32_t m_flags = 0;
};
