#pragma once
// The line-study file of a stock: a 16-byte header, then the figure's study
// list. Stored through a temporary file that replaces the target in one
// step; a file that cannot be read whole is kept for the user.

#include "core/StockCode.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class CObject;

// "<line-study folder><market, 4 hex digits><code>.dawline": stocks of the
// same code in different markets keep files of their own.
CString LineStudyFilePath(const StockCode& stock);
// The name the files had before: the code alone.
CString LegacyLineStudyFilePath(const StockCode& stock);

// Loads (load TRUE) or stores the object's Serialize body after the header.
// Loading: FALSE when the file cannot be opened or read whole; what was read
// stays loaded, the file stays on disk and the failure is logged. Storing:
// FALSE, with the target unchanged and no temporary file left, when the body
// cannot be written or the target cannot be replaced.
BOOL SerializeObjectFile(CObject* object, const CString& path, BOOL load);
