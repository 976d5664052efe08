#pragma once
// The title lists of the information pages (the information view's list
// mode and the information-mine index): one line per information title,
// either a whole stored record (image 1, with its own path entry and stock)
// or a server title (image 0, read with the list's path entry), newest
// first, the current title selected.

#include <vector>

#include "info/InfoRecordFile.h"
#include "info/InfoRequests.h"

class CListCtrl;

struct InfoTitleLine {
    InfoRecord record{};
    bool stored = false;
};

// Where a title list takes its lines from; the first given source is used.
struct InfoTitleSources {
    const std::vector<InfoRecord>* stored = nullptr;
    const std::vector<const InfoTitleRecord*>* titles = nullptr;
    const std::vector<InfoDateGroup>* groups = nullptr;
    bool Any() const { return stored || titles || groups; }
};

inline constexpr int kStoredTitleImage = 1;

// Date and time, three blanks, the title; the title alone without both.
CString InfoTitleLineText(const InfoTitleRecord& title);

// Appends the lines of the first given source to the list and to `lines`
// (each item's data is its index there): stored records in their order,
// titles newest first, day groups newest day first. The line equal to
// `current` is selected, else line 0. Failures go to the run log under
// `logFile`.
void FillInfoTitleList(CListCtrl& list, std::vector<InfoTitleLine>& lines, const InfoTitleSources& sources,
                       const InfoTitleRecord* current, const char* logFile);
