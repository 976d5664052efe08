/*
 * Copies and archives the nested condition records: a list holds combinations, a combination holds
 * items, an item holds one operator. Each level writes its own fields and then hands the archive
 * to the next, and loading reads the same fields in the same order. The stream carries no tags, so
 * a field added or moved on one side alone shifts everything after it.
 */
#include "formula/engine/ConditionRecords.h"

#include "platform/base/Archive.h"

void ConditionOperator::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << code << value1 << value2;
    else
        ar >> code >> value1 >> value2;
}

void ConditionItem::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << formulaName << type << period << lineName;
    else
        ar >> formulaName >> type >> period >> lineName;
    // One call serves both directions, because the operator tests the archive's mode itself.
    op.Serialize(ar);
}

void ConditionUnion::CopyFrom(const ConditionUnion& other)
{
    // Without this test the clear below would empty the source as well.
    if (&other == this)
        return;
    items.clear();
    name = other.name;
    values[0] = other.values[0];
    values[1] = other.values[1];
    mode = other.mode;
    for (const auto& item : other.items) {
        // Empty slots are skipped, so the copy can hold fewer items than the source.
        if (item)
            items.push_back(std::make_unique<ConditionItem>(*item));
    }
}

void ConditionUnion::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << name << values[0] << values[1] << values[2] << values[3] << mode;
        ar << static_cast<int32_t>(items.size());
        for (const auto& item : items)
            item->Serialize(ar);
        return;
    }
    int32_t count = 0;
    ar >> name >> values[0] >> values[1] >> values[2] >> values[3] >> mode >> count;
    // A damaged count meets the end of the data long before memory runs out:
    // items come one at a time and each read may throw.
    for (int32_t i = 0; i < count; ++i) {
        auto item = std::make_unique<ConditionItem>();
        item->Serialize(ar);
        // An item joins the list only once it is read whole; if a read throws, the items before it
        // stay.
        items.push_back(std::move(item));
    }
}

void ConditionUnionList::CopyFrom(const ConditionUnionList& other)
{
    if (&other == this)
        return;
    Clear();
    name = other.name;
    for (const auto& source : other.unions) {
        if (!source)
            continue;
        auto copy = std::make_unique<ConditionUnion>();
        // The union's own copy leaves out its last two values, which would stay 0 here without the
        // two assignments below.
        copy->CopyFrom(*source);
        // The last two values are kept as the archive keeps them.
        copy->values[2] = source->values[2];
        copy->values[3] = source->values[3];
        unions.push_back(std::move(copy));
    }
}

void ConditionUnionList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << name << static_cast<int32_t>(unions.size());
        for (const auto& u : unions)
            u->Serialize(ar);
        return;
    }
    int32_t count = 0;
    ar >> name >> count;
    for (int32_t i = 0; i < count; ++i) {
        auto u = std::make_unique<ConditionUnion>();
        u->Serialize(ar);
        unions.push_back(std::move(u));
    }
}
