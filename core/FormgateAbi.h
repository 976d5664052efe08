#pragma once
// The eight functions libformgate.so exports, as the program binds them by
// name after LoadLibraryA("Formgate.dll"), and the identity value both sides
// compare before the manager is opened from a menu command.

#include <cstdint>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "platform/gdi/WinGdi.h"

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

// The library's control colour scheme as both sides lay it out: nine colour
// groups (the first of two colours, the others of three), a solid brush per
// group made from its first colour, and a slot for the host's own scheme.
// The host owns an object of this layout and hands it over with
// SetControlColor; the library defines the members.
struct ControlColorScheme {
    COLORREF firstGroup[2] = {};
    COLORREF groups[8][3] = {};
    HBRUSH brushes[9] = {};
    ControlColorScheme* hostScheme = nullptr;

    // Copies the nine groups of another scheme and remakes every brush.
    void CopyColoursFrom(const ControlColorScheme& other);
    void DeleteBrushes();
    // The first colour of group i (0 to 8).
    COLORREF GroupColour(int i) const { return i == 0 ? firstGroup[0] : groups[i - 1][0]; }
};
