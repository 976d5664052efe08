/*
 * Prepares a drawing call and its result: the constructor checks the arguments and evaluates them
 * into operands, Start sizes the series, and AttachDrawing then puts records on single elements.
 * Callers must test Refusal first, since a refused call holds no operands to index.
 */
#include "formula/builtins/DrawingKit.h"

namespace builtin {

DrawingCall::DrawingCall(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status,
                         const DrawingFrame& frame)
    : m_args(args)
{
    const CalcValue failed = frame.invalidOnFail ? CalcValue(X) : CalcValue(0.0);
    if (!GuardArguments(args, frame.minimum, status)) {
        m_refusal = failed;
        return;
    }
    for (int32_t i = 0; i < frame.required; ++i) {
        if (!args->GetAt(i)) {
            m_refusal = failed;
            return;
        }
    }
    m_source = ResolveDataSource(result, formula);
    // A missing source, formula or result answers invalid even where invalidOnFail is false.
    if (!m_source || !formula || !result) {
        m_refusal = CalcValue(X);
        return;
    }
    // With required 2, arguments 4 and three nodes present, operand 3 becomes 0.0.
    for (int32_t i = 0; i < frame.arguments; ++i) {
        auto operand = std::make_unique<Operand>(result);
        if (ExprNode* node = args->GetAt(i))
            operand->Evaluate(formula, node);
        else
            operand->SetNumber(0.0);
        m_operands.push_back(std::move(operand));
    }
}

bool DrawingCall::Start(ExprResult* result, int64_t count) const
{
    if (!MakeSeries(result, count))
        return false;
    // A kept array of the same size still carries the records of an earlier call.
    for (int32_t i = 0; i < result->count; ++i)
        result->series[i].Release();
    // Set only after sizing succeeded; a failed Start returns before this mark.
    result->SetFlags(kResultDrawing);
    return true;
}

CalcExtra* AttachDrawing(CalcValue& element, uint8_t kind, const CString* text)
{
    CalcExtra* record = AttachRecord(element, kind);
    if (record && text)
        record->SetText(text);
    return record;
}

}  // namespace builtin
