#pragma once
// The two program-wide data roots of the local data server: the after-close
// root (every history file, code list and notice file lies below it) and the
// intraday root. Set once per run by the first local connection.

#include "platform/base/CString.h"

// Reads both roots from "Formgate.INI" in the settings folder (section
// "数据读取路径", keys "盘后数据" and "盘中数据"), defaults empty values to
// "data\" and "LOND\dat\" below the program folder, and creates the folders
// the server and the information service expect. Runs once per program run.
void InitLocalDataRoots();
// Forgets the roots so that the next InitLocalDataRoots reads them again
// (a new data root in tests and in the data generator).
void ResetLocalDataRoots();

// Both end in "\"; empty before the first InitLocalDataRoots.
CString GetAfterCloseRoot();
CString GetIntradayRoot();
// The information folder of the information service, ending in "\".
CString GetLocalInfoFolder();

// Settings file of the data paths.
CString GetFormgateIniPath();
