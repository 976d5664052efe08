#pragma once
// The private messages between the formula library's own windows that the
// editor sends or answers.

#include "platform/base/WinTypes.h"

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
// (or 0) and a text (CString*) or, with kInsertFormulaBody, a CExpression*.
struct InsertFormulaRecord {
    short offset = 0;
    void* data = nullptr;
};
inline constexpr WPARAM kInsertFormulaBody = 0x800000;
// Kinds the insert tree sends to the dialog.
inline constexpr WPARAM kInsertFunctionItem = 4;
inline constexpr WPARAM kInsertFormulaItem = 5;
