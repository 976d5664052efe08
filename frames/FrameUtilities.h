#pragma once
// Small services of the page frames that commands, the formula-library host
// and the information pages share: market and command mappings, the
// request records and a few text and file helpers (the page open-type is
// the page framework's, the byte buffer core's).

#include <cstdint>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// The formula-library window kind a screening or report command opens; -1
// for any other command.
int MapScreeningCommandToKind(UINT command);

// The market class of a market value: the value itself unless it is -1; for
// -1 the class of the active page's current stock, 4096 when the active
// frame shows no page, 0 without a frame or a stock.
int GetCurrentMarketClass(int market);
// The market variant of a command of the per-market families (24100, 24200,
// ...): id + 1 for securities, + 2 Hong Kong, + 3 futures and foreign
// markets, + 5 foreign exchange, -1 for another class; other ids unchanged.
// A class given as -1 is that of the active page's stock.
int MapCommandByMarket(int id, int marketClass);

// Zeroes a 28-byte request record but its serial byte (offset 2).
void ClearRequestRecord(uint8_t* record);

// Each byte as two upper-case hexadecimal digits.
CString ToHexText(const CString& bytes);

// The file's text with every occurrence of one text replaced by another;
// FALSE when the file cannot be read.
BOOL ReadFileReplacing(const char* path, CString& out, const CString& from, const CString& to);

class CWnd;
struct KeyboardPlacement;
struct MSG;

// The formula library's keyboard wizard for a typed key at a placement the
// caller prepared (its owner becomes the window); the wizard's window, NULL
// without the formula library.
CWnd* OpenKeyboardWizardAt(CWnd* window, MSG* message, KeyboardPlacement* placement);

