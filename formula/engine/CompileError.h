#pragma once
// Compile and run-time errors of the formula engine: one library-wide queue
// that each compilation clears; each error also goes at once to the
// registered editor window (message 1125).

#include <cstdint>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// Window message that carries one queued error to the editor's error list.
inline constexpr UINT kCompileErrorMessage = 1125;

// Error codes (texts in FormulaErrorText).
enum : int {
    kErrUnknownNode = -1000,
    kErrDivideByZero = -1001,
    kErrUnknown = -1002,
    kErrUndefinedVariable = -1003,
    kErrLogArgument = -1004,
    kErrCopyFailed = -1007,
    kErrNoFunction = -1009,
    kErrNoSuchName = -1010,
    kErrBadOperator = -1011,
    kErrArguments = -1012,
    kErrLeftOver = -1013,
    kErrAfterPlus = -1014,
    kErrAfterMinus = -1015,
    kErrAfterTimes = -1016,
    kErrAfterDivide = -1017,
    kErrAfterPower = -1018,
    kErrCloseBracket = -1021,
    kErrCloseBar = -1023,
    kErrAfterComparison = -1024,
    kErrAfterComma = -1025,
    kErrAfterOr = -1026,
    kErrAfterAnd = -1027,
    kErrAfterAssign = -1028,
    kErrAfterColon = -1029,
    kErrAfterNot = -1030,
    kErrNameExists = -1031,
    kErrNoName = -1032,
    kErrComment = -1033,
    kErrNoStatement = -1034,
    kErrQuote = -1036,
    kErrReference = -1037,
    kErrPeriod = -1038,
};

struct CompileError {
    int code = 0;
    int start = -1;  // byte offset in the UTF-8 source
    int end = -1;
    CString message;
    CString detail;
};

// Queues the error and sends it (synchronously) to the registered window.
void AddCompileError(const CompileError& error);
void AddCompileError(int code, int start, int end, const CString& message = CString(),
                     const CString& detail = CString());
void ClearCompileErrors();
int GetCompileErrorCount();
// The i-th queued error, nullptr outside the queue.
const CompileError* GetCompileError(int i);
void SetCompileErrorWindow(HWND window);
HWND GetCompileErrorWindow();
CString FormulaErrorText(int code);
