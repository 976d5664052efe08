#pragma once
// The real-time commentary store: commentaries ("实时解盘") that the quote
// servers push in answers of type 0x0A08 are appended to the provider's
// favourites list of the day ("<provider>.fav" below InfoData\实时解盘\),
// long texts kept as files of their own ("<provider>\<date><number>.cnt").

#include <cstdint>

#include "platform/base/Array.h"
#include "platform/base/CString.h"

// Stores every item of a 0x0A08 answer whose item count is positive.
void WriteCommentary(const uint8_t* answer, int length);
// The provider's name from "serversetting.ini" (sections "实时解盘-263",
// -264, -265, -258, -267, -266, in that order; key = the id, value's first
// ';' part); empty with section -1 when unknown. With names, also lists the
// names of every provider of every section.
CString GetCommentaryProvider(CString& name, int providerId, CStringArray* names, int* section);
// Stores one item (itemLength bytes are readable at item); returns 1 when a
// record was appended.
int WriteCommentaryItem(const uint8_t* item, int itemLength, const char* provider, int section);

// "实时解盘" below the information-data folder (created when missing), with
// a trailing "\".
CString GetCommentaryFolder();
