#pragma once
// Plain listings of an ini file: its sections, and the keys (with their
// values) of one section, in file order; and the id/name pair that the
// program's static page tables are made of.

#include "platform/base/Array.h"
#include "platform/base/CString.h"

// Appends the section names of the file; the size of names. 0 when the file
// is missing or empty.
int ListIniFileSections(const char* path, CStringArray* names);
// Appends the keys of the section and, when values is given, each key's
// value (at most 1023 characters); the size of keys. 0 when the file is
// missing or empty.
int ListIniSectionEntries(const char* path, const char* section, CStringArray* keys, CStringArray* values);

struct IdNamePair {
    IdNamePair(int id, const char* name) : id(id), name(name) {}
    int id;
    CString name;
};
