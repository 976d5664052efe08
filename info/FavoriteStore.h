#pragma once
// The indicator combinations the user keeps in the program profile's
// favourites section ("name" = "group;group", a group being a name followed
// by ",item" entries), and the small ini reader of the star-rating dialog.

#include <memory>

#include "platform/base/Array.h"
#include "platform/base/CString.h"

class CComboBox;
class CListBox;
class CTreeCtrl;
class CExpression;

// One group of a combination: its name and its items.
struct NamedStringList {
    CString name;
    CStringArray items;

    NamedStringList() = default;
    // Named after the first formula, its items the names of the formulas of list.
    NamedStringList(const CExpression* first, const CPtrArray& formulas);
};

// The profile section of the combinations (string 30765).
CString FavoriteSection();
// Writes key = value into the section; nothing without a profile.
void WriteFavorite(const char* key, const char* value);
// Appends the groups of key's value to list (as NamedStringList*, owned by
// the caller: FreeFavorites); returns the list's entry count.
int LoadFavorites(const char* key, CPtrArray* list);
// The groups of list joined back into a value: "name,item,item;name".
// Entries without a name are left out.
CString FormatFavorites(const CPtrArray& list);
// Writes the joined list under key; 0 for an empty key, else 1.
int SaveFavorites(const char* key, const CPtrArray& list);
// Deletes the NamedStringList entries of list and empties it.
void FreeFavorites(CPtrArray* list);
// Every combination name; 0 when the profile is missing or empty.
int GetFavoriteNames(CStringArray& names);
// The main window's function tree (the left tree bar's), which takes the
// names when no list box is given; nullptr when there is none.
void SetMainFunctionTree(CTreeCtrl* tree);
CTreeCtrl* GetMainFunctionTree();
// Adds every name to the list box; without one, a root "我的收藏夹" with
// every name under it to the main window's function tree. The count of names.
int FillFavoriteList(CListBox* list);
// Refills the combo box with every name, only when there is one.
int FillFavoriteCombo(CComboBox* combo);

// Reads values of one ini file.
class IniFileReader {
public:
    // TRUE when path names an existing file (not a folder).
    BOOL SetFile(const char* path);
    // The value (up to 259 characters), empty when missing.
    CString GetString(const char* section, const char* key) const;

private:
    CString m_path;
};
