/*
 * Shows a ConditionUnionList in a tree control and turns the tree's selection back into list
 * indices. Edits change the list first and the tree after it: adding or deleting a condition
 * rebuilds all items, while a new mode or text only updates the item concerned. Items carry
 * indices, not pointers, so after an insertion or removal in the list the tree must be rebuilt
 * before its item data is used again.
 */
#include "formgate/tools/UnionTree.h"

#include <algorithm>

#include "formgate/tools/ConditionUnionText.h"
#include "formula/engine/Expression.h"

namespace {

constexpr int kFieldImage = 3;

}  // namespace

void UnionTree::Attach(CTreeCtrl* tree, ConditionUnionList* list)
{
    m_tree = tree;
    m_list = list;
}

// Item data: the union's index in the high half, the condition's index + 1
// in the low half (0 for the union itself).
DWORD_PTR UnionTree::DataOf(Place place)
{
    // Union 2, condition 3 becomes 0x00020004, and PlaceOf gives back 2 and 4 - 1 = 3; the root of
    // union 2 is 0x00020000, which gives -1. A condition index must stay below 65535, or the + 1
    // carries into the union's half.
    return (static_cast<DWORD_PTR>(place.unionIndex) << 16) | static_cast<DWORD_PTR>(place.conditionIndex + 1);
}

UnionTree::Place UnionTree::PlaceOf(DWORD_PTR data)
{
    return Place{static_cast<int>(data >> 16), static_cast<int>(data & 0xFFFF) - 1};
}

int UnionTree::ConditionImage(const ConditionItem& condition)
{
    // The whole type is compared first, since the icon lookup below gets only its low byte.
    if (condition.type == kConditionField)
        return kFieldImage;
    return FormulaTypeIcon(static_cast<uint8_t>(condition.type & 0xFF));
}

void UnionTree::Rebuild(Place select)
{
    if (!m_tree || !m_tree->m_hWnd)
        return;
    // Redrawing is off while the items are replaced, to avoid flicker; it must be switched on
    // again at the end, and the Invalidate then paints the new content.
    m_tree->SetRedraw(FALSE);
    m_tree->DeleteAllItems();
    if (m_list) {
        for (size_t u = 0; u < m_list->unions.size(); ++u) {
            const ConditionUnion& entry = *m_list->unions[u];
            const int image = UnionImage(entry);
            HTREEITEM root = m_tree->InsertItem(entry.name.GetString(), image, image, TVI_ROOT, TVI_LAST);
            m_tree->SetItemData(root, DataOf({static_cast<int>(u), -1}));
            for (size_t c = 0; c < entry.items.size(); ++c) {
                const ConditionItem& item = *entry.items[c];
                const int kind = ConditionImage(item);
                HTREEITEM child = m_tree->InsertItem(ConditionText(item).GetString(), kind, kind, root, TVI_LAST);
                m_tree->SetItemData(child, DataOf({static_cast<int>(u), static_cast<int>(c)}));
            }
            m_tree->Expand(root, TVE_EXPAND);
        }
    }
    m_tree->SetRedraw(TRUE);
    // The default place {-1, -1} finds no item and so falls back to the first root. In an empty
    // tree that is not found either, and Select does nothing.
    Select(ItemOf(select) ? select : Place{0, -1});
    m_tree->Invalidate();
}

HTREEITEM UnionTree::ItemOf(Place place) const
{
    if (!m_tree || place.unionIndex < 0)
        return nullptr;
    for (HTREEITEM root = m_tree->GetRootItem(); root; root = m_tree->GetNextSiblingItem(root)) {
        // Matches by item data and not by position, so the search depends on the data set in
        // Rebuild.
        if (PlaceOf(m_tree->GetItemData(root)).unionIndex != place.unionIndex)
            continue;
        if (!place.IsCondition())
            return root;
        for (HTREEITEM child = m_tree->GetChildItem(root); child; child = m_tree->GetNextSiblingItem(child))
            if (PlaceOf(m_tree->GetItemData(child)).conditionIndex == place.conditionIndex)
                return child;
    }
    return nullptr;
}

void UnionTree::Select(Place place)
{
    if (HTREEITEM item = ItemOf(place))
        m_tree->SelectItem(item);
}

UnionTree::Place UnionTree::Selected() const
{
    HTREEITEM item = m_tree && m_tree->m_hWnd ? m_tree->GetSelectedItem() : nullptr;
    if (!item)
        return m_list && !m_list->unions.empty() ? Place{0, -1} : Place{};
    return PlaceOf(m_tree->GetItemData(item));
}

ConditionUnion* UnionTree::SelectedUnion() const
{
    const Place place = Selected();
    // SetList changes the list without touching the tree, so until the next Rebuild a place may
    // lie beyond the new list; both ends are checked here.
    if (!m_list || place.unionIndex < 0 || place.unionIndex >= static_cast<int>(m_list->unions.size()))
        return nullptr;
    return m_list->unions[place.unionIndex].get();
}

ConditionItem* UnionTree::SelectedCondition() const
{
    const Place place = Selected();
    ConditionUnion* entry = SelectedUnion();
    if (!entry || !place.IsCondition() || place.conditionIndex >= static_cast<int>(entry->items.size()))
        return nullptr;
    return entry->items[place.conditionIndex].get();
}

void UnionTree::SetSelectedMode(uint8_t mode)
{
    const Place place = Selected();
    ConditionUnion* entry = SelectedUnion();
    if (!entry)
        return;
    SetUnionMode(*entry, mode);
    // The selected item may be a condition, so the root is looked up with -1. Changing it in place
    // keeps the selection and the expanded state.
    if (HTREEITEM root = ItemOf({place.unionIndex, -1})) {
        m_tree->SetItemText(root, entry->name.GetString());
        const int image = UnionImage(*entry);
        m_tree->SetItemImage(root, image, image);
    }
}

void UnionTree::AddToSelected(const ConditionItem& condition)
{
    const Place place = Selected();
    ConditionUnion* entry = SelectedUnion();
    if (!entry)
        return;
    entry->items.push_back(std::make_unique<ConditionItem>(condition));
    // The size is read after the append, so size - 1 is the new condition's index.
    Rebuild({place.unionIndex, static_cast<int>(entry->items.size()) - 1});
}

bool UnionTree::DeleteSelectedCondition()
{
    const Place place = Selected();
    ConditionUnion* entry = SelectedUnion();
    if (!entry || !place.IsCondition() || place.conditionIndex >= static_cast<int>(entry->items.size()))
        return false;
    entry->items.erase(entry->items.begin() + place.conditionIndex);
    // Deleting condition 2 of three selects min(2, 1) = 1. Deleting the only one gives min(0, -1)
    // = -1, which is the union's root.
    const int next = std::min(place.conditionIndex, static_cast<int>(entry->items.size()) - 1);
    Rebuild({place.unionIndex, next});
    return true;
}

void UnionTree::RefreshSelected()
{
    // A condition is returned only for an item really selected in the tree, so m_tree and the
    // selected item exist here.
    if (ConditionItem* condition = SelectedCondition())
        m_tree->SetItemText(m_tree->GetSelectedItem(), ConditionText(*condition).GetString());
}
