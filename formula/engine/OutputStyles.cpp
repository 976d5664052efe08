#include "formula/engine/OutputStyles.h"

#include <algorithm>
#include <cstdint>

#include "formula/engine/CalcValue.h"
#include "formula/engine/ExpValue.h"
#include "formula/engine/ExprNode.h"
#include "formula/engine/Expression.h"
#include "formula/engine/FunExpresion.h"
#include "formula/engine/SymbolMap.h"
#include "formula/engine/Value.h"

namespace {

// The built-in ids of the attributes written after a line.
constexpr uint16_t kStyleIdFirst = 400, kStyleIdLast = 414;
constexpr uint16_t kColourIdFirst = 415, kColourIdLast = 425;
constexpr uint16_t kPenIdFirst = 426, kPenIdLast = 430;

// The levels written after a REFLINE output, in their order.
std::vector<double> ReferenceStyles(CSymbolMap* attributes)
{
    std::vector<double> levels;
    for (int32_t k = 0; k < attributes->GetOrderSize(); ++k) {
        CValue* attribute = attributes->GetOrderAt(k);
        const double value = OutputAttributeValue(attribute ? attribute->GetFormula() : nullptr);
        if (value != kInvalidValue)
            levels.push_back(value);
    }
    return levels;
}

// Style bits of a style value; -1 (not given) and other negatives are none.
uint32_t StyleBits(double value)
{
    return value > 0 ? static_cast<uint32_t>(static_cast<int64_t>(value)) : 0u;
}

}  // namespace

double OutputAttributeValue(CExpression* expression)
{
    ExprNode* root = expression ? expression->GetRoot() : nullptr;
    return root ? expression->Evaluate(root, nullptr) : kInvalidValue;
}

std::vector<double> OutputStyles(CValue* entry, bool referenceLine)
{
    auto* line = CExpValue::FromValue(entry);
    CSymbolMap* attributes = line ? line->GetAttributes() : nullptr;
    if (!attributes || attributes->GetOrderSize() == 0)
        return {};
    if (referenceLine)
        return ReferenceStyles(attributes);
    std::vector<double> styles(5, -1.0);
    for (int32_t k = 0; k < attributes->GetOrderSize(); ++k) {
        CValue* attribute = attributes->GetOrderAt(k);
        CExpression* expression = attribute ? attribute->GetFormula() : nullptr;
        ExprNode* root = expression ? expression->GetRoot() : nullptr;
        // A plain number stands for the value of its place: style bits,
        // colour, pen, width, kind, as the setups that write formulas (the
        // arbitrage page's own-range mark) put them.
        if (root && root->type == kNodeNumber) {
            if (k == 0)
                styles[0] = static_cast<double>(StyleBits(styles[0]) | StyleBits(root->number));
            else if (k < static_cast<int32_t>(styles.size()))
                styles[static_cast<size_t>(k)] = root->number;
            continue;
        }
        BuiltinCallRecord* call = root ? root->GetCall() : nullptr;
        if (!call || !call->function)
            continue;
        const uint16_t id = call->function->GetId();
        const double value = OutputAttributeValue(expression);
        if (value == kInvalidValue)
            continue;
        if (id >= kStyleIdFirst && id <= kStyleIdLast)
            styles[0] = static_cast<double>(StyleBits(styles[0]) | StyleBits(value));
        else if (id >= kColourIdFirst && id <= kColourIdLast)
            styles[1] = value;
        else if (id >= kPenIdFirst && id <= kPenIdLast)
            styles[2] = value;
    }
    return styles;
}
