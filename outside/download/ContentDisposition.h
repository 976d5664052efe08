#pragma once
// The downloader's reading of a server's answer head: the file name its
// Content-Disposition header proposes, and whether a name is one the
// downloader may save under.

#include <cstddef>
#include <string>

// The file name the Content-Disposition header of raw answer headers (the
// status line and header lines, CR LF each) proposes; empty when none.
std::string ProposedFileName(const char* headers, size_t size);

// A plain file name: no folder part, no parent step, nothing hidden.
bool IsPlainFileName(const std::string& name);
