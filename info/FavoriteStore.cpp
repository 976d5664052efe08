/*
 * Keeps named lists in one section of the program profile, where a key's value holds groups split
 * by ";" and a group holds its name and items split by ",". LoadFavorites parses a value into
 * heap-allocated NamedStringList entries, and FormatFavorites joins such entries back for
 * SaveFavorites. The pointer array does not own its entries, so whoever loads a list ends with
 * FreeFavorites. GetFavoriteNames reads the section's keys, which the two Fill functions show in a
 * list box, a combo box or the tree held in g_functionTree.
 */
#include "info/FavoriteStore.h"

#include <filesystem>
#include <system_error>

#include "core/IniAccess.h"
#include "draw/base/PublicData.h"
#include "formula/engine/Expression.h"
#include "platform/base/PathMap.h"
#include "platform/base/Profile.h"
#include "platform/controls/TreeCtrl.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/ListBox.h"

namespace {

constexpr UINT kFavoriteSectionString = 30765;

const char* ProfilePath()
{
    // An empty path counts as no profile, so callers test only for nullptr.
    const char* path = GetProgramProfilePath();
    return path && *path ? path : nullptr;
}

// Splits text at sep, keeping empty parts.
CStringArray Split(const CString& text, char sep)
{
    // At least one part comes back, even for an empty text, which is why LoadFavorites may read
    // parts[0] unchecked. "a,,b" split at ',' gives "a", "" and "b".
    CStringArray parts;
    int start = 0;
    for (;;) {
        const int at = text.Find(sep, start);
        if (at < 0) {
            parts.Add(text.Mid(start));
            return parts;
        }
        parts.Add(text.Mid(start, at - start));
        start = at + 1;
    }
}

}  // namespace

NamedStringList::NamedStringList(const CExpression* first, const CPtrArray& formulas)
{
    // Without a first formula the name stays empty, and FormatFavorites then skips the entry.
    if (first)
        name = first->GetName();
    for (int i = 0; i < formulas.GetSize(); ++i)
        if (const auto* formula = static_cast<const CExpression*>(formulas[i]))
            items.Add(formula->GetName());
}

CString FavoriteSection()
{
    CString section;
    if (!section.LoadString(kFavoriteSectionString) || section.IsEmpty())
        section = "我的收藏夹";
    return section;
}

void WriteFavorite(const char* key, const char* value)
{
    if (const char* path = ProfilePath())
        WritePrivateProfileStringA(FavoriteSection(), key, value, path);
}

int LoadFavorites(const char* key, CPtrArray* list)
{
    if (!list)
        return 0;
    const char* path = ProfilePath();
    const CString value = path && key ? ReadIniStringAnyLength(FavoriteSection(), key, "", path) : CString();
    // Split would turn an empty value into one group without a name, so it is not split at all.
    if (!value.IsEmpty()) {
        const CStringArray groups = Split(value, ';');
        for (int i = 0; i < groups.GetSize(); ++i) {
            const CStringArray parts = Split(groups[i], ',');
            auto entry = std::make_unique<NamedStringList>();
            entry->name = parts[0];
            for (int k = 1; k < parts.GetSize(); ++k)
                entry->items.Add(parts[k]);
            list->Add(entry.release());
        }
    }
    return static_cast<int>(list->GetSize());
}

CString FormatFavorites(const CPtrArray& list)
{
    CString value;
    for (int i = 0; i < list.GetSize(); ++i) {
        const auto* entry = static_cast<const NamedStringList*>(list[i]);
        if (!entry || entry->name.IsEmpty())
            continue;
        // The test is on the text built so far, not on the index, so skipped entries leave no
        // stray ";" at the front or between groups.
        if (!value.IsEmpty())
            value += ";";
        value += entry->name;
        for (int k = 0; k < entry->items.GetSize(); ++k)
            value += "," + entry->items[k];
    }
    return value;
}

int SaveFavorites(const char* key, const CPtrArray& list)
{
    if (!key || !*key)
        return 0;
    WriteFavorite(key, FormatFavorites(list));
    // The 1 tells that the key was usable; without a profile path WriteFavorite has written
    // nothing.
    return 1;
}

void FreeFavorites(CPtrArray* list)
{
    if (!list)
        return;
    // The array holds untyped pointers; the cast is needed for the destructor to release an
    // entry's strings.
    for (int i = 0; i < list->GetSize(); ++i)
        delete static_cast<NamedStringList*>((*list)[i]);
    list->RemoveAll();
}

int GetFavoriteNames(CStringArray& names)
{
    names.RemoveAll();
    const char* path = ProfilePath();
    std::error_code error;
    // The error-code overload does not throw for a missing file; it sets error, which is tested
    // after the size.
    if (!path || std::filesystem::file_size(ToNativePath(path), error) == 0 || error)
        return 0;
    ReadIniSectionKeys(FavoriteSection(), names, path);
    return static_cast<int>(names.GetSize());
}

namespace {
CTreeCtrl* g_functionTree = nullptr;
}

void SetMainFunctionTree(CTreeCtrl* tree) { g_functionTree = tree; }
CTreeCtrl* GetMainFunctionTree() { return g_functionTree; }

int FillFavoriteList(CListBox* list)
{
    CStringArray names;
    const int count = GetFavoriteNames(names);
    if (list) {
        // A list box that was given but has no window is left alone; the tree is not used in its
        // place.
        if (::IsWindow(list->m_hWnd))
            for (int i = 0; i < count; ++i)
                list->AddString(names[i]);
        return count;
    }
    CTreeCtrl* tree = g_functionTree;
    if (!tree || !::IsWindow(tree->m_hWnd))
        return count;
    const HTREEITEM root = tree->InsertItem("我的收藏夹", 0, 0, TVI_ROOT);
    for (int i = 0; i < count; ++i)
        tree->InsertItem(names[i], 5, 5, root);
    return count;
}

int FillFavoriteCombo(CComboBox* combo)
{
    CStringArray names;
    const int count = GetFavoriteNames(names);
    if (count > 0 && combo && ::IsWindow(combo->m_hWnd)) {
        combo->ResetContent();
        for (int i = 0; i < count; ++i)
            combo->AddString(names[i]);
    }
    return count;
}

BOOL IniFileReader::SetFile(const char* path)
{
    m_path = path ? path : "";
    std::error_code error;
    // The path is kept even when the answer is FALSE, so a later GetString still reads from it.
    return !m_path.IsEmpty() && std::filesystem::is_regular_file(ToNativePath(m_path.GetString()), error) ? TRUE : FALSE;
}

CString IniFileReader::GetString(const char* section, const char* key) const
{
    char value[260] = {};
    GetPrivateProfileStringA(section, key, "", value, sizeof value, m_path);
    return value;
}
