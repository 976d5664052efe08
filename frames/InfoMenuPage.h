#pragma once
// The information menu page: the information services that the user's
// service grade opens (the service list answer, 0x0C0A) written as an HTML
// page in the settings folder from four template files, each service
// registered with the information-provider registry and recorded as a link
// of "InfoTree.ini".

#include <cstdint>
#include <functional>

#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/base/Map.h"

// The user's service grade text (empty without a grade), which names the
// page: grade text + "leftinfo.htm".
void SetInfoGradeText(const CString& grade);
CString GetInfoGradeText();
// The page's file in the settings folder.
CString GetInfoMenuPagePath();

// The information tree bar reloads "InfoTree.ini" and the page (installed by
// the main frame's bars; nothing without it).
void SetInfoTreeReload(std::function<void()> reload);
void ReloadInfoTree();

// One group of the page: "Body.txt" of the folder filled with the group's
// header ("Item.txt") and its services ("SubItem.txt" per menu line
// name|number|colour|view type|reservation|link|show title). Lines of
// fewer than seven fields are skipped; a template that cannot be read
// counts as empty.
CString BuildInfoMenuGroup(const CString& groupName, const CStringArray* lines, const CString& folder, int index);

// The page from a service list decoded into columns (name -> CStringArray*,
// rows in answer order). Nothing for a NULL answer. May add empty columns
// to the map; the caller still owns and frees it.
void BuildInfoMenuPage(CMapStringToPtr& columns, const uint8_t* answer);

// "#RRGGBB" of a decimal Windows colour value (0x00BBGGRR).
CString InfoColorText(const CString& decimal);
// The fields of a menu line: empty fields between separators stay, an
// empty last field is dropped.
void SplitMenuLine(const CString& line, CStringArray& fields);

// Writes the text to the file whole; FALSE when it cannot be written.
BOOL WriteTextFile(const char* path, const CString& text);
