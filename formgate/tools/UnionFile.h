#pragma once
// "Union.exp": the user's saved combined conditions in the settings folder.
// An archive stream: the count of entries, the version 100001001, the text
// "组合条件", then per entry a byte 1 and a ConditionUnionList, or a byte 0
// for an empty entry. Written whole or not at all.

#include <memory>
#include <optional>
#include <vector>

#include "formula/engine/ConditionRecords.h"
#include "platform/base/CString.h"

class CFormulaTreeCtrl;

using UnionLists = std::vector<std::unique_ptr<ConditionUnionList>>;

namespace union_file {

inline constexpr int32_t kVersion = 100001001;
inline constexpr const char* kHeaderText = "组合条件";

// The settings folder's Union.exp.
CString DefaultPath();
// The file's bytes for these entries (a null entry is written as empty).
std::vector<uint8_t> Write(const std::vector<const ConditionUnionList*>& entries);
// The lists of the bytes, empty entries skipped; nullopt for a file that is
// damaged, truncated or of another version (nothing of it is taken).
std::optional<UnionLists> Read(const std::vector<uint8_t>& bytes);

std::optional<UnionLists> ReadFile(const CString& path);
bool WriteFile(const CString& path, const std::vector<const ConditionUnionList*>& entries);

}  // namespace union_file

// Reads Union.exp (empty path: the settings folder's) and puts one item per
// list under the tree's "组合条件" group (image 9, sorted, the list as item
// data); the lists go to `owner`, which keeps them while the tree shows
// them. With `autoRuns` each list is also appended there (automatic
// screening). Returns the number of lists loaded; 0 without the group.
int LoadUnionFile(CFormulaTreeCtrl& tree, const CString& path, UnionLists& owner,
                  std::vector<ConditionUnionList*>* autoRuns = nullptr);
// Writes the lists under the tree's "组合条件" group, in tree order. A tree
// without the group saves nothing and the file keeps its content.
bool SaveUnionFile(CFormulaTreeCtrl& tree, const CString& path);
