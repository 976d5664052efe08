#pragma once
// The tree of a combined condition as its editors show it: one root per
// union (its text, image 44 or 45) with the union's conditions as children
// (their texts, the image of their kind). The list stays the model; the
// tree is rebuilt from it and names items by union and condition index.

#include <cstdint>

#include "formula/engine/ConditionRecords.h"
#include "platform/controls/TreeCtrl.h"

// Where an item stands in the list: its union, and its condition or -1
// for the union's own root.
struct UnionTreePlace {
    int unionIndex = -1;
    int conditionIndex = -1;
    bool IsCondition() const { return conditionIndex >= 0; }
};

class UnionTree {
public:
    using Place = UnionTreePlace;

    void Attach(CTreeCtrl* tree, ConditionUnionList* list);
    void SetList(ConditionUnionList* list) { m_list = list; }
    ConditionUnionList* List() const { return m_list; }

    // Every union and condition anew, every union expanded; the item of
    // `select` selected (the first root when it names nothing).
    void Rebuild(Place select = {});
    // The selected item's place; the first union when nothing is selected.
    Place Selected() const;
    ConditionUnion* SelectedUnion() const;
    // The selected condition, or null when a union or nothing is selected.
    ConditionItem* SelectedCondition() const;
    void Select(Place place);

    // Sets the mode of the selected item's union; its text follows.
    void SetSelectedMode(uint8_t mode);
    // Appends a copy to the selected item's union and selects it.
    void AddToSelected(const ConditionItem& condition);
    // Deletes the selected condition (a union is never deleted here).
    bool DeleteSelectedCondition();
    // Renews the selected condition's text after it changed.
    void RefreshSelected();

    static int ConditionImage(const ConditionItem& condition);

private:
    HTREEITEM ItemOf(Place place) const;
    static DWORD_PTR DataOf(Place place);
    static Place PlaceOf(DWORD_PTR data);

    CTreeCtrl* m_tree = nullptr;
    ConditionUnionList* m_list = nullptr;
};
