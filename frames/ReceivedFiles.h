#pragma once
// Files a server sends back for the initial transfer: express files
// (formula files and libraries, 0x0708), the user's archives and other data
// files (0x0808), the system blocks (0x0806). Every name a server gives is
// a plain file name inside the folder the program chose; anything else is
// refused with a run-log line and nothing is written. A library a server
// sends is only stored, never loaded.

#include <cstdint>

#include "platform/base/CString.h"

// Express file answer: name at 24 (256 bytes), data length at 280, data at 284.
constexpr int EXPRESS_NAME = 24;
constexpr int EXPRESS_NAME_SIZE = 256;
constexpr int EXPRESS_LENGTH = 280;
constexpr int EXPRESS_DATA = 284;
constexpr int EXPRESS_DESCRIPTOR = 285;
// Data file answers: stamp at 16, folder id at 28, name at 224 (192
// characters), data length at 416, data at 420.
constexpr int DATA_FILE_STAMP = 16;
constexpr int DATA_FILE_FOLDER = 28;
constexpr int DATA_FILE_NAME = 224;
constexpr int DATA_FILE_NAME_SIZE = 192;
constexpr int DATA_FILE_LENGTH = 416;
constexpr int DATA_FILE_DATA = 420;

// Writes the bytes to the path (the settings folder's "temp.txt" when it is
// empty); the path written, empty when nothing was.
CString WriteReceivedFile(const uint8_t* data, int length, const CString& path);

// Stores an express file in the "ExternDll" folder: a formula file as it
// came, a library in its stored layout (two halves, each after its length,
// each half followed by the answer's 285-byte descriptor). The path
// written, empty when refused.
CString SaveExpressFile(const uint8_t* answer, int length);
// The version the stored library of that name carries (0 for a name that is
// not a library's, a missing or short file).
uint32_t GetLibraryVersion(const CString& name);

// Saves a data file under its name in the settings folder and unpacks it
// into the folder the answer names, which must be one of the user-archive
// folders; records the answer's stamp under "LastUpdated". The saved path,
// empty when refused.
CString SaveDataFileAnswer(const uint8_t* answer, int length);
// Saves the system blocks as "sysblock" and unpacks them into the block
// folder; the saved path, empty when nothing was written.
CString SaveSystemBlocks(const uint8_t* answer, int length);
