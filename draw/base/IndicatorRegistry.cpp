// The program-wide registry of the indicators offered in the daily chart's
// bottom pane, the bottom-indicator list of "AdvanceFile.cfg" and the
// formula lookups of the public data.

#include <memory>
#include <vector>

#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "draw/base/IndicatorRegistry.h"
#include "draw/base/PublicData.h"
#include "formula/engine/Expression.h"
#include "formula/engine/SymbolMap.h"
#include "formula/engine/TextTokens.h"
#include "formula/engine/Value.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Profile.h"

namespace {

// Set on a formula by the '+' command and cleared again by '-'.
constexpr uint32_t kRegisteredFlag = 2;
constexpr const char* kSection = "日线分析";
constexpr const char* kBottomListKey = "底部技术指标列表";

std::unique_ptr<CSymbolMap>& Registry()
{
    // The static holds a pointer that stays null until GetGlobalNameMap fills it, so readers can
    // tell that no registry exists yet without making one.
    static std::unique_ptr<CSymbolMap> registry;
    return registry;
}

// Gives the formula inside a value holder. Null, another kind of object or a holder without a
// formula all give null, so callers need a single test.
CExpression* ExpressionOf(CObject* object)
{
    if (auto* holder = dynamic_cast<CValue*>(object))
        return holder->GetFormula();
    return nullptr;
}

// A missing map, value or formula gives an empty name.
CString NameAt(CSymbolMap* map, int32_t index)
{
    CValue* value = map ? map->GetOrderAt(index) : nullptr;
    CExpression* e = value ? value->GetFormula() : nullptr;
    return e ? e->GetName() : CString();
}

// Empties the registry's keys and order; the values are the formula table's.
void ClearRegistry(CSymbolMap* map)
{
    // The keys are copied first because removing them inside ForEach would change the map while it
    // is being walked.
    std::vector<CString> keys;
    map->ForEach([&](const CString& key, CValue*) { keys.push_back(key); });
    for (const CString& key : keys)
        map->RemoveKey(key);
    // The order list is emptied separately from the keys. Taking entry 0 each time works because
    // the later entries move down as it goes.
    while (map->GetOrderSize() > 0)
        map->RemoveValue(map->GetOrderAt(0));
}

}  // namespace

CSymbolMap* GetGlobalNameMap()
{
    if (!Registry())
        Registry() = std::make_unique<CSymbolMap>();
    return Registry().get();
}

// Carries out one command character on the registry or on the stored bottom list. '+', '-' and '&'
// use the object, but '+' and '-' expect a value holder while '&' expects the expression itself.
// Unknown commands and objects that '+' or '-' cannot use still return TRUE; only '&' with a wrong
// object returns FALSE.
BOOL CPublicData::UpdateIndicatorList(CObject* object, int, int, char command)
{
    CSymbolMap* map = GetGlobalNameMap();
    switch (command) {
    case '+': {
        CExpression* e = ExpressionOf(object);
        // Only formulas of type 1 are admitted; others are passed over without an error.
        if (!e || e->GetType() != 1)
            break;
        e->SetFlags(kRegisteredFlag);
        CValue* existing = nullptr;
        // A key that is already present keeps its holder and its place in the order. The cast
        // holds because ExpressionOf gave a formula only after finding the object to be a CValue.
        if (!map->Lookup(e->GetKey(), existing))
            map->SetAt(e->GetKey(), static_cast<CValue*>(object));
        break;
    }
    case '-': {
        CExpression* e = ExpressionOf(object);
        CValue* found = nullptr;
        // The entry is matched by name and type, so the holder found in the registry may be a
        // different object from the one passed in. That found holder is the one taken out of the
        // order below.
        if (!e || !LookupFormula(map, e->GetName(), e->GetType(), found))
            break;
        e->ClearFlags(kRegisteredFlag);
        map->RemoveKey(e->GetKey());
        map->RemoveValue(found);
        break;
    }
    case '&': {
        auto* formula = dynamic_cast<CExpression*>(object);
        if (!formula)
            return FALSE;
        CString path = GetAdvanceFilePath();
        CString stored;
        ReadSetting(kSection, kBottomListKey, &stored, path);
        CStringArray names;
        SplitTokens(stored, ";", names);
        CString list;
        // Every other name is kept in order and this one goes last, so repeating the command makes
        // no duplicate. With "MA;KDJ;MACD;" and the formula KDJ the result is "MA;MACD;KDJ;". Case
        // is ignored in the comparison.
        for (INT_PTR i = 0; i < names.GetSize(); ++i)
            if (!names[i].IsEmpty() && names[i].CompareNoCase(formula->GetName()) != 0)
                list += names[i] + ";";
        list += formula->GetName() + ";";
        // The list's file is made on first use; settings writes never create one.
        if (!::PathFileExists(path))
            ::WritePrivateProfileString(kSection, kBottomListKey, list, path);
        else
            WriteSetting(kSection, kBottomListKey, list, path);
        break;
    }
    case '!':
        ::WritePrivateProfileString(kSection, "", "", GetAdvanceFilePath());
        break;
    case 'd':
        ClearRegistry(map);
        break;
    default:
        break;
    }
    return TRUE;
}

CString CPublicData::GetRegisteredName(int index)
{
    // Read directly rather than through GetGlobalNameMap, so a query does not create the registry.
    CSymbolMap* map = Registry().get();
    if (!map || index < 0 || index >= map->GetOrderSize())
        return CString();
    return NameAt(map, index);
}

// Direction 0 steps back and any other value steps forward, in registry order and ignoring case.
CString CPublicData::GetAdjacentRegisteredName(const char* name, int direction)
{
    CSymbolMap* map = Registry().get();
    int32_t count = map ? map->GetOrderSize() : 0;
    if (count == 0)
        return CString();
    CString wanted = name ? name : "";
    for (int32_t i = 0; i < count; ++i) {
        CValue* value = map->GetOrderAt(i);
        CExpression* e = value ? value->GetFormula() : nullptr;
        if (!e || e->GetName().CompareNoCase(wanted) != 0)
            continue;
        // Both ends wrap: with three entries, stepping back from 0 gives 2 and stepping forward
        // from 2 gives 0.
        int32_t next = direction == 0 ? (i == 0 ? count - 1 : i - 1) : (i == count - 1 ? 0 : i + 1);
        CValue* neighbour = map->GetOrderAt(next);
        if (neighbour && neighbour->GetFormula())
            return neighbour->GetFormula()->GetName();
        // The name was found but its neighbour has no formula: going back falls to the first
        // entry's name, going forward gives an empty name.
        return direction == 0 ? NameAt(map, 0) : CString();
    }
    // The name is not registered, or is null: going back gives the first entry, going forward the
    // last.
    return direction == 0 ? NameAt(map, 0) : NameAt(map, count - 1);
}

CExpression* CPublicData::FindFormula(const char* name, uint8_t type)
{
    if (!m_pFormulaTable || !name)
        return nullptr;
    CString upper = name;
    // The table is searched with the upper-cased name, whatever case the caller used.
    upper.MakeUpper();
    CValue* entry = nullptr;
    if (!LookupFormula(m_pFormulaTable, upper, type, entry) || !entry)
        return nullptr;
    return entry->GetFormula();
}

CSymbolMap* CPublicData::FindFormulaByName(const char* name, uint8_t type)
{
    CExpression* e = FindFormula(name, type);
    return e ? e->GetLocals() : nullptr;
}

int CPublicData::SplitTokens(const CString& text, const char* delimiters, CStringArray& out)
{
    return SplitStringTokens(text, delimiters, out);
}

int CPublicData::LookupMarketType(uint16_t marketType, int subCode) { return FindSubMarketId(marketType, subCode); }

int CPublicData::LookupMarketOf(int value) { return FindSubMarketTypeById(value); }

CString GetNeighbourIndicatorName(const char* name, bool forward)
{
    CString stored;
    CPublicData::ReadSetting(kSection, kBottomListKey, &stored, GetAdvanceFilePath());
    CStringArray tokens;
    CPublicData::SplitTokens(stored, ";", tokens);
    std::vector<CString> names;
    // Empty pieces are dropped so that they never count as a neighbour.
    for (INT_PTR i = 0; i < tokens.GetSize(); ++i)
        if (!tokens[i].IsEmpty())
            names.push_back(tokens[i]);
    if (names.empty())
        return CString();
    const size_t n = names.size();
    // Adding n before subtracting 1 keeps the unsigned index from going below zero: with n = 3,
    // going back from 0 gives (0 + 3 - 1) % 3 = 2. A null name matches nothing and takes the
    // fallback below.
    for (size_t i = 0; i < n; ++i)
        if (name && names[i].CompareNoCase(name) == 0)
            return forward ? names[(i + 1) % n] : names[(i + n - 1) % n];
    return forward ? names.back() : names.front();
}
