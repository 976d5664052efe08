#pragma once
// String tables: the texts code loads by resource id (LoadString,
// CString::LoadString, AfxFormatString1/2, status-bar indicators, frame titles
// and prompts, message boxes by id).
//
// Each module has its own table, a UTF-8 text file of the resource folder
// (ResourceFolder.h), "strings/<name>.txt", which the module loads itself at
// start-up, the program and the formula library alike:
//     tidemark::LoadStringTable(AfxGetInstanceHandle(), "tidemark");
// The layer keeps the tables by module handle.
//
// File form, one string per line:
//     <id><TAB><text>
// The id is decimal (or 0x hexadecimal), 1 to 65535. In the text \n, \t, \r
// and \\ stand for a line feed, a tab, a carriage return and a backslash.
// Blank lines and lines starting with '#' are skipped. A line that does not
// parse (no tab, a bad id, an empty text, an unknown escape, bytes that are
// not UTF-8, an id given twice) is reported on stderr with its line number and
// left out; the rest of the table loads.
//
// Look-up: LoadStringA with a module reads that module's table (NULL: the
// program's). CString::LoadString and the Afx functions read the table of the
// resource handle (ResourceHandle.h) first, then the other modules' tables in
// the order they were loaded, so a library's own code finds its strings
// without switching the resource handle. A missing id gives the class
// library's failure values: 0, FALSE, an empty text.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

namespace tidemark {

// Loads <resource folder>/strings/<tableName>.txt as the module's table,
// replacing the one it had. FALSE when the file cannot be read (the module
// then has no table).
BOOL LoadStringTable(HINSTANCE module, std::string_view tableName);
// The same from a file of any path (native).
BOOL LoadStringTableFile(HINSTANCE module, const std::string& path);
// Forgets the module's table.
void UnloadStringTable(HINSTANCE module);

struct ParsedStringTable {
    std::map<UINT, std::string> strings;
    std::vector<std::string> problems;  // "line N: what is wrong"
};
ParsedStringTable ParseStringTable(std::string_view text);

// The text of the id in the module's table (NULL: the program's).
std::optional<std::string> FindModuleString(HINSTANCE module, UINT id);
// The text of the id in the resource handle's table, then in the others.
std::optional<std::string> FindString(UINT id);

}  // namespace tidemark

// Copies the string into the buffer, cut on a whole UTF-8 character to fit
// bufferMax - 1 bytes, and returns its length in bytes; 0 when there is no
// such string. With bufferMax 0 the buffer receives a read-only pointer to
// the whole string (valid while the table stays loaded).
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax);
inline int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax)
{
    return LoadStringA(instance, id, buffer, bufferMax);
}

// The string of nIDS with "%1" ... "%9" replaced by the texts given; a number
// beyond them stays as it is. A missing string leaves rString empty.
void AfxFormatString1(CString& rString, UINT nIDS, LPCSTR lpsz1);
void AfxFormatString2(CString& rString, UINT nIDS, LPCSTR lpsz1, LPCSTR lpsz2);
void AfxFormatStrings(CString& rString, UINT nIDS, LPCSTR const* rglpsz, int nString);
void AfxFormatStrings(CString& rString, LPCSTR lpszFormat, LPCSTR const* rglpsz, int nString);

// The iSubString-th piece (from 0) of the text cut at chSep; FALSE and an
// empty string when there are fewer pieces.
BOOL AfxExtractSubString(CString& rString, LPCSTR lpszFullString, int iSubString, char chSep = '\n');
