#pragma once
// The finance file (answer 0x0811) and the ex-rights file (0x0813) a
// server sends whole: saved under the answer's name in the settings folder
// and read into the program's table; when the file held records the
// table's "LastUpdated" stamp becomes the Shanghai trading date. Layout as
// the data file answers (ReceivedFiles.h): name at 224, length at 416, data
// at 420.

#include <cstdint>

enum class TableFileKind { Finance, ExRights };

// The records (finance) or stocks (ex-rights) read; -1 when the answer is
// refused (a name that is not a plain file name, a length past the bytes
// received) with a run-log line, nothing written.
int ApplyTableFileAnswer(const uint8_t* answer, int length, TableFileKind kind);
