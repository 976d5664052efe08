#pragma once
// CFunExpresion: one entry of the built-in function table, with its id, name,
// argument count, category, help texts and evaluation routine.

#include <cstdint>
#include <optional>

#include "formula/engine/CalcValue.h"
#include "formula/engine/Value.h"

class CalcArgList;

// The calling convention of the built-in routines: the formula whose
// evaluation reached the call, its argument nodes, the call's result record
// and the status word (preset to -1; 0 when the arguments are missing).
using BuiltinRoutine = CalcValue (*)(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status);

class CFunExpresion : public CValue {
    DECLARE_DYNCREATE(CFunExpresion)
public:
    // The value as a built-in function by its class flag, else null (see CExpValue::FromValue).
    static CFunExpresion* FromValue(CValue* value)
    {
        return value && value->TestFlags(kValueIsFunction) ? static_cast<CFunExpresion*>(value) : nullptr;
    }
    CFunExpresion() : CFunExpresion(0, CString(), 0, nullptr) {}
    CFunExpresion(uint16_t id, const CString& name, int16_t argc, BuiltinRoutine routine);
    ~CFunExpresion() override = default;

    CString GetHelpText() override;
    int Search(const CString& text, CString* out, uint32_t fields) override;

    // Runs the routine; the status (-1 success, 0 refused) or 0 without routine.
    int Call(CExpression* formula, CalcArgList* args, ExprResult* result, double* out);
    CString GetName() const { return m_name.value_or(CString()); }
    CString GetSyntaxText();
    // The text the editor inserts for the function; returns the cursor position.
    int GetInsertText(CString* out);
    void LoadHelpText();
    int SetArgCount(int16_t n)
    {
        m_argc = n;
        return 0;
    }
    int SetName(const CString* text);

    uint16_t GetId() const { return m_id; }
    int32_t GetCategory() const { return m_category; }
    int16_t GetArgCount() const { return m_argc; }
    BuiltinRoutine GetRoutine() const { return m_routine; }

    // Category of a function id (0 when the id is in no range).
    static int32_t CategoryOf(uint16_t id);

private:
    uint16_t m_id = 0;
    int32_t m_category = 0;
    std::optional<CString> m_name;
    int16_t m_argc = 0;
    std::optional<CString> m_helpText;
    std::optional<CString> m_syntaxText;
    BuiltinRoutine m_routine = nullptr;
};

// Path of the built-in help file ("FunctionHelp.cfg" in the settings folder).
CString FunctionHelpFilePath();
