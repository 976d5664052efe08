/*
 * Carries combined conditions between the tree, an archive in memory and the file. Loading parses
 * the whole file before the tree is touched, then gives each list to the caller's owner vector
 * while the tree item holds only a raw pointer. Saving collects those pointers from the item data,
 * so the lists must still be alive at that time.
 */
#include "formgate/tools/UnionFile.h"

#include "core/FileReplace.h"
#include "core/FolderTable.h"
#include "formgate/tools/ConditionUnionText.h"
#include "formgate/trees/FormulaTreeCtrl.h"
#include "platform/base/Archive.h"
#include "platform/base/MemFile.h"

namespace {

// Far above any list a user keeps; a larger file is no Union.exp.
constexpr uint64_t kMaxFileBytes = 64ull << 20;

HTREEITEM CombinedRoot(CFormulaTreeCtrl& tree) { return tree.FindRootItem(CString(kCombinedRoot)); }

}  // namespace

namespace union_file {

CString DefaultPath() { return GetFolderPath(FOLDER_SETTING) + "Union.exp"; }

std::vector<uint8_t> Write(const std::vector<const ConditionUnionList*>& entries)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        // The count includes null entries, because the reader expects one presence byte for each
        // of them.
        ar << static_cast<int32_t>(entries.size()) << kVersion << CString(kHeaderText);
        for (const ConditionUnionList* list : entries) {
            ar << static_cast<uint8_t>(list ? 1 : 0);
            // Serialize only reads in load mode; storing leaves the list as it is.
            if (list)
                const_cast<ConditionUnionList*>(list)->Serialize(ar);
        }
        // Closing flushes the archive's buffer into the memory file; the bytes may be taken only
        // after that.
        ar.Close();
    }
    const BYTE* data = file.GetData();
    return std::vector<uint8_t>(data, data + file.GetLength());
}

std::optional<UnionLists> Read(const std::vector<uint8_t>& bytes)
{
    // The memory file works on a writable buffer, so it gets a copy and the caller's bytes stay
    // const.
    std::vector<uint8_t> copy = bytes;
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    UnionLists lists;
    try {
        CArchive ar(&file, CArchive::load);
        int32_t count = 0;
        int32_t version = 0;
        CString text;
        ar >> count >> version >> text;
        if (version != kVersion || count < 0)
            return std::nullopt;
        // Each entry is read as it comes: a damaged count meets the end of
        // the data long before memory runs out.
        for (int32_t i = 0; i < count; ++i) {
            uint8_t present = 0;
            ar >> present;
            if (present == 0)
                continue;
            if (present != 1)
                return std::nullopt;
            auto list = std::make_unique<ConditionUnionList>();
            list->Serialize(ar);
            lists.push_back(std::move(list));
        }
    } catch (CException&) {
        // The lists read before the exception go away with the local vector, so no partial result
        // gets out.
        return std::nullopt;
    }
    return lists;
}

std::optional<UnionLists> ReadFile(const CString& path)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFileBytes(path.GetString(), bytes, kMaxFileBytes))
        return std::nullopt;
    return Read(bytes);
}

bool WriteFile(const CString& path, const std::vector<const ConditionUnionList*>& entries)
{
    return ReplaceFileContent(path.GetString(), Write(entries)) != FALSE;
}

}  // namespace union_file

int LoadUnionFile(CFormulaTreeCtrl& tree, const CString& path, UnionLists& owner,
                  std::vector<ConditionUnionList*>* autoRuns)
{
    HTREEITEM root = CombinedRoot(tree);
    if (!root)
        return 0;
    std::optional<UnionLists> lists = union_file::ReadFile(path.IsEmpty() ? union_file::DefaultPath() : path);
    if (!lists)
        return 0;
    int loaded = 0;
    for (auto& list : *lists) {
        HTREEITEM item = tree.InsertItem(list->name, kUnionListImage, kUnionListImage, root, TVI_SORT);
        // A list whose item could not be inserted stays in `lists` and is freed on return; neither
        // the owner nor autoRuns sees it.
        if (!item)
            continue;
        tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(list.get()));
        if (autoRuns)
            autoRuns->push_back(list.get());
        // Moving the unique_ptr does not move the list itself, so the pointers already given to
        // the tree and to autoRuns stay valid.
        owner.push_back(std::move(list));
        ++loaded;
    }
    return loaded;
}

bool SaveUnionFile(CFormulaTreeCtrl& tree, const CString& path)
{
    HTREEITEM root = CombinedRoot(tree);
    if (!root)
        return false;
    std::vector<const ConditionUnionList*> entries;
    // Only direct children of the group are saved. An item with zero data becomes a null entry,
    // which the next load skips. A group without children still writes a file, with the count 0.
    for (HTREEITEM item = tree.GetChildItem(root); item; item = tree.GetNextSiblingItem(item))
        entries.push_back(reinterpret_cast<const ConditionUnionList*>(tree.GetItemData(item)));
    return union_file::WriteFile(path.IsEmpty() ? union_file::DefaultPath() : path, entries);
}
