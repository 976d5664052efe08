#pragma once
// The parse-tree node of the formula language and the records a node may own.

#include <cstdint>
#include <memory>

#include "formula/engine/ExprResult.h"
#include "platform/base/CString.h"

class CFunExpresion;
class CExpValue;
class CQKDataSource;

// Node types; the operator types are the ASCII codes of their characters.
enum ExprNodeType : uint8_t {
    kNodeNone = 0,
    kNodeNot = 33,         // ! x (operand in the right child)
    kNodeMul = 42,         // a * b; unary minus is -1.0 * x
    kNodeAdd = 43,
    kNodeSub = 45,
    kNodeDiv = 47,
    kNodeLess = 60,
    kNodeEqual = 61,
    kNodeGreater = 62,
    kNodeNumber = 64,
    kNodePower = 94,
    kNodeName = 96,        // variable, output, parameter, shared value, or 'text'
    kNodeAbs = 124,        // |x|
    kNodeSin = 151,
    kNodeCos = 152,
    kNodeExp = 153,
    kNodeSqrt = 154,
    kNodeLogx = 155,
    kNodeTg = 156,
    kNodeCtg = 157,
    kNodeAsin = 158,
    kNodeAcos = 159,
    kNodeAtg = 160,
    kNodeGreaterEqual = 161,
    kNodeLessEqual = 162,
    kNodeNotEqual = 163,
    kNodeOr = 164,
    kNodeAnd = 165,
    kNodeStatements = 166,
    kNodeComma = 167,
    kNodeDefineVar = 168,  // name := expression
    kNodeDefineLine = 169, // name : expression
    kNodeCall = 170,
    kNodeReference = 171,
    kNodeSwitch = 172,     // another stock or period
    kNodeTan = 173,
    kNodeAtan = 174,
    kNodeBadRelation = 255,
};

// Flags of a node: what it owns and how it is marked.
enum : uint8_t {
    kNodeOwnsText = 0x01,
    kNodeDefineNow = 0x02,
    kNodeOwnsCall = 0x04,
    kNodeOwnsReference = 0x08,
    kNodeOwnsSource = 0x10,
    kNodeStringLiteral = 0x20,
};

// Call record of a built-in call (type 170): the function entry and the
// argument list, which the record owns (the nodes belong to the tree).
struct BuiltinCallRecord {
    CFunExpresion* function = nullptr;
    CalcArgList args;
};

// Record of a formula reference (type 171): the value owning the bound copy
// of the referenced formula, and the line asked for (empty: the whole formula).
struct FormulaReferenceRecord {
    FormulaReferenceRecord();
    ~FormulaReferenceRecord();
    FormulaReferenceRecord(const FormulaReferenceRecord&) = delete;
    FormulaReferenceRecord& operator=(const FormulaReferenceRecord&) = delete;

    CExpValue* value = nullptr;  // owned
    CString lineName;
    CalcArgList args;            // only while the copy is being built
};

// Holder of the data source of another stock or period (type 172); owns it.
struct DataSourceHolder {
    DataSourceHolder() = default;
    ~DataSourceHolder();
    DataSourceHolder(const DataSourceHolder&) = delete;
    DataSourceHolder& operator=(const DataSourceHolder&) = delete;

    CQKDataSource* source = nullptr;
};

struct ExprNode {
    ExprNode* left = nullptr;   // owned
    ExprNode* right = nullptr;  // owned
    uint8_t type = kNodeNone;
    uint8_t flags = 0;
    // Height of the subtree (a leaf is 1), so the parser can refuse trees too
    // deep to evaluate or free safely.
    uint16_t depth = 1;
    void* object = nullptr;     // call record, reference record or source holder
    union {
        double number = 0.0;    // type 64
        CString* text;          // types 96, 168-172 when flags has kNodeOwnsText
    };

    ExprNode() = default;
    ExprNode(uint8_t nodeType, ExprNode* l, ExprNode* r);
    ExprNode(const ExprNode&) = delete;
    ExprNode& operator=(const ExprNode&) = delete;

    // Frees what the node owns by its flags (not the children).
    void Release();

    // The owned text, or nullptr.
    const CString* GetText() const { return (flags & kNodeOwnsText) ? text : nullptr; }
    void SetText(const CString& value);
    BuiltinCallRecord* GetCall() const
    {
        return type == kNodeCall ? static_cast<BuiltinCallRecord*>(object) : nullptr;
    }
    FormulaReferenceRecord* GetReference() const
    {
        return type == kNodeReference ? static_cast<FormulaReferenceRecord*>(object) : nullptr;
    }
    DataSourceHolder* GetSourceHolder() const
    {
        return type == kNodeSwitch ? static_cast<DataSourceHolder*>(object) : nullptr;
    }
    void UpdateDepth();
};

// Frees a whole tree, children first; never recurses, so any depth is safe.
void FreeTree(ExprNode* node);
// Deep copy of the node structure; the copy shares (does not own) the call,
// reference and source records of the original. nullptr when node is.
ExprNode* CopyTree(const ExprNode* node);

struct TreeDeleter {
    void operator()(ExprNode* node) const { FreeTree(node); }
};
using NodePtr = std::unique_ptr<ExprNode, TreeDeleter>;
