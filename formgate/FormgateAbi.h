#pragma once
// The eight functions libformgate.so exports, as the program binds them by
// name after LoadLibraryA("Formgate.dll"), and the identity value both sides
// compare before the manager is opened from a menu command.

#include <cstdint>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CExpression;
struct ControlColorScheme;
struct ExpressRequest;

// What PymcedifExpress answers for this build of the library.
inline constexpr uint32_t kFormgateIdentity = 0x464D4701u;

// The manager's window, or the manager object itself when the open mode is not 0.
using PymOpenCompileFn = void* (*)(HWND host, int** showFlag, int openMode, int reserved);
using PymCloseCompileFn = int (*)(int reserved);
using PymOpenExpressFn = LRESULT (*)(int command, ExpressRequest* request);
using PymOnMessageFn = int (*)(UINT message, WPARAM wParam, LPARAM lParam);
using PymcedifExpressFn = uint32_t (*)();
using QKFindExpressionFn = CExpression* (*)(CString name);
using QKShowExpressionFn = CExpression* (*)(CString name);
using SetControlColorFn = void (*)(int mode, ControlColorScheme* scheme);

// The record of "PYM WINDOW DATA EXCHANGE": the message for the focus window,
// which is written back into target.
struct WindowDataExchange {
    HWND target;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
