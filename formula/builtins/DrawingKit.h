#pragma once
// The common frame of the drawing functions: they do not draw, they fill the
// call's series and attach a drawing record to each element where something
// is to be drawn. Internal to the built-in library.

#include <memory>
#include <optional>
#include <vector>

#include "formula/builtins/RoutineKit.h"

namespace builtin {

// Record kinds the chart reads from the elements.
enum : uint8_t {
    kDrawIcon = 1,
    kDrawSegment = 2,
    kDrawText = 3,
    kDrawPolyline = 4,
    kDrawStick = 5,
    kDrawBackground = 14,
    kDrawRegion = 16,
    kDrawPartLine = 21,
    kDrawBand = 22,
    kDrawVertical = 23,
    kDrawHorizontal = 24,
    kDrawTextAbsolute = 25,
    kDrawTextRelative = 26,
    kDrawTextComposed = 27,
    kDrawWebLink = 28,
};

// How a drawing call starts and what it answers when it cannot.
struct DrawingFrame {
    int32_t minimum;     // fewer arguments: status 0
    int32_t required;    // fewer argument nodes: no drawing (status untouched)
    int32_t arguments;   // evaluated; those past the list read as the number 0
    bool invalidOnFail;  // answer invalid instead of 0.0 for the two cases above
};

// The arguments of one drawing call, each evaluated into a record of its own
// that shares the call's data source and stock.
class DrawingCall {
public:
    DrawingCall(CExpression* formula, CalcArgList* args, ExprResult* result, int32_t* status,
                const DrawingFrame& frame);

    // nullopt when the call may draw; otherwise the value to answer.
    const std::optional<CalcValue>& Refusal() const { return m_refusal; }
    Operand& operator[](int32_t i) { return *m_operands[static_cast<size_t>(i)]; }
    ExprNode* Node(int32_t i) const { return ArgumentAt(m_args, i); }
    CQKDataSource* Source() const { return m_source; }

    // Sizes the result to count invalid elements without records and marks it
    // as a drawing; false when nothing could be sized.
    bool Start(ExprResult* result, int64_t count) const;

private:
    CalcArgList* m_args = nullptr;
    CQKDataSource* m_source = nullptr;
    std::optional<CalcValue> m_refusal;
    std::vector<std::unique_ptr<Operand>> m_operands;
};

// Attaches a fresh record of the kind to the element and sets its text (none
// for a null text); nullptr when the host gives no record.
CalcExtra* AttachDrawing(CalcValue& element, uint8_t kind, const CString* text = nullptr);

}  // namespace builtin
