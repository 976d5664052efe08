#pragma once
// The private messages between the formula library's own windows that the
// editor sends or answers.

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "platform/window/TypedMessage.h"

class CExpression;
class CExpValue;

// A compile error (or null: "passed") to the compile-result pane.
inline constexpr UINT WM_COMPILE_RESULT = 0x465;
// A tree, the browser or the completion list asks the editor to insert a
// text or a formula body.
inline constexpr UINT WM_INSERT_FORMULA = 0x467;
// The formula notice of trees, manager and editor: open a formula.
inline constexpr UINT WM_FORMULA_OPEN = 0x468;
// A tree asks the editor view to check a formula's password (and remove it).
inline constexpr UINT WM_FORMULA_PASSWORD = 0x469;

// What WM_INSERT_FORMULA carries from the view's callers: a caret offset
// (or 0) and a text or, with kInsertFormulaBody, a formula whose body goes in
// (the view clears the field once it has taken it).
struct InsertFormulaRecord {
    short offset = 0;
    const CString* text = nullptr;
    CExpression* formula = nullptr;
};
inline constexpr WPARAM kInsertFormulaBody = 0x800000;
// Kinds the insert tree sends to the dialog.
inline constexpr WPARAM kInsertFunctionItem = 4;
inline constexpr WPARAM kInsertFormulaItem = 5;

// WM_INSERT_FORMULA's payloads, by wParam.
namespace insert_formula {
using tidemark::window::Payload;
using Text = Payload<InsertFormulaRecord, 0>;                     // to the view
using Body = Payload<InsertFormulaRecord, kInsertFormulaBody>;    // to the view
using FunctionItem = Payload<const CString, kInsertFunctionItem>;  // a function's tree text, to the dialog
using FormulaItem = Payload<CExpValue, kInsertFormulaItem>;        // a formula's entry, to the dialog
}  // namespace insert_formula
