/*
 * Builds, copies and frees binary expression trees whose nodes may own text or an attached record.
 * Flag bits on a node say what it owns, and Release acts on them before FreeTree deletes the node.
 * FreeTree walks with an explicit stack, so deep trees do not use up the call stack, while
 * CopyTree recurses.
 */
#include "formula/engine/ExprNode.h"

#include <algorithm>
#include <vector>

#include "formula/engine/DataSource.h"
#include "formula/engine/ExpValue.h"

FormulaReferenceRecord::FormulaReferenceRecord() = default;

FormulaReferenceRecord::~FormulaReferenceRecord()
{
    delete value;
}

DataSourceHolder::~DataSourceHolder()
{
    delete source;
}

ExprNode::ExprNode(uint8_t nodeType, ExprNode* l, ExprNode* r) : left(l), right(r), type(nodeType)
{
    UpdateDepth();
}

void ExprNode::UpdateDepth()
{
    // A leaf gets 1, and children of depth 2 and 5 give 6; the cap at 65535 keeps the 16-bit field
    // from wrapping. Children need their own depth set first.
    const int below = std::max(left ? left->depth : 0, right ? right->depth : 0);
    depth = static_cast<uint16_t>(std::min(below + 1, 0xFFFF));
}

void ExprNode::SetText(const CString& value)
{
    if (flags & kNodeOwnsText)
        *text = value;
    else {
        text = new CString(value);
        flags |= kNodeOwnsText;
    }
}

void ExprNode::Release()
{
    if (flags & kNodeOwnsText) {
        delete text;
        number = 0.0;
        flags &= ~kNodeOwnsText;
    }
    // A record is freed only when its ownership bit and the node type agree, because the type
    // selects the cast that picks the destructor.
    if ((flags & kNodeOwnsCall) && type == kNodeCall)
        delete static_cast<BuiltinCallRecord*>(object);
    if ((flags & kNodeOwnsReference) && type == kNodeReference)
        delete static_cast<FormulaReferenceRecord*>(object);
    if ((flags & kNodeOwnsSource) && type == kNodeSwitch)
        delete static_cast<DataSourceHolder*>(object);
    flags &= ~(kNodeOwnsCall | kNodeOwnsReference | kNodeOwnsSource);
    object = nullptr;
}

void FreeTree(ExprNode* node)
{
    std::vector<ExprNode*> pending;
    if (node)
        pending.push_back(node);
    while (!pending.empty()) {
        ExprNode* n = pending.back();
        pending.pop_back();
        if (n->left)
            pending.push_back(n->left);
        if (n->right)
            pending.push_back(n->right);
        n->Release();
        delete n;
    }
}

ExprNode* CopyTree(const ExprNode* node)
{
    if (!node)
        return nullptr;
    NodePtr copy(new ExprNode());
    copy->type = node->type;
    copy->depth = node->depth;
    // The copy only borrows this record, so the node that owns it must outlive any use through the
    // copy.
    copy->object = node->object;
    if (node->flags & kNodeOwnsText)
        copy->text = new CString(*node->text);
    else
        copy->number = node->number;
    // Ownership bits last, so a failed copy never frees what it does not hold.
    copy->flags = node->flags & ~(kNodeOwnsCall | kNodeOwnsReference | kNodeOwnsSource);
    copy->left = CopyTree(node->left);
    copy->right = CopyTree(node->right);
    return copy.release();
}
