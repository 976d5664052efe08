#pragma once
// Read marks of information items: per user and category a text file of
// the keys (list texts) of the items already opened, one per line.

#include <map>

#include "platform/base/CString.h"

using InfoReadMarks = std::map<CString, int>;

// "<program folder>Temp\<user>\<category>\<category>.dat"; empty when the
// category or the user gives no folder. An empty user is the account of the
// information-service login, in this and the functions below.
CString InfoReadMarkPath(int category, const CString& user);
// Empties the map and enters every key of the category's file with the
// category as value; the number of keys (0 without a file).
int LoadReadMarks(InfoReadMarks& marks, int category, const CString& user);
// Appends the key unless the file holds it: 1 written or already there, 0
// for an empty key or a file that cannot be opened, -1 without a folder.
int MarkItemRead(const CString& key, int category, const CString& user);
