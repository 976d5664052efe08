#pragma once
// The block tree the formula library's block analysis works on: node 0
// holds every block file, the other nodes are the categories of the user's
// block catalogue, filled when the library asks for one. The host makes and
// deletes the nodes; the library reads and writes their fields.

#include <memory>
#include <vector>

#include "platform/base/Array.h"
#include "platform/base/CString.h"

// One block of a node: its name and its stocks (CStockInfo*).
struct BlockTreeEntry {
    CString name;
    CPtrArray stocks;
};

struct BlockTreeNode {
    BlockTreeNode() = default;
    explicit BlockTreeNode(const CString& nodeName) : name(nodeName) {}
    ~BlockTreeNode();
    BlockTreeNode(const BlockTreeNode&) = delete;
    BlockTreeNode& operator=(const BlockTreeNode&) = delete;

    CString name;
    CPtrArray entries;                      // BlockTreeEntry*, owned
    CPtrArray stocks;                       // CStockInfo* of the node's blocks
    CPtrArray values;                       // double*, owned
    CPtrArray series;                       // CArray<double, double>*, owned
    CStringArray* indicators = nullptr;     // the library's

    // Appends a block entry with the stocks of the block file of that name.
    BlockTreeEntry* AddBlock(const CString& blockName);
    void ClearResults();
};

// The record of "Compile Data" 30, 31 and 80: a block name and the array
// that receives its stocks (not used by 31).
struct HostBlockRecord {
    CString name;
    CPtrArray* stocks = nullptr;
};

class CBlockTree {
public:
    ~CBlockTree() { Clear(); }

    // Node 0 "所有板块" with every block file, then one empty node per
    // category of the user's block catalogue; the tree's node array.
    CPtrArray* BuildAll();
    // The blocks of category i appended to node i; false for an index that
    // names no node (nothing changes).
    bool LoadCategory(int index);
    BlockTreeNode* Node(int index) const;
    int Count() const { return static_cast<int>(m_nodes.GetSize()); }
    CPtrArray* Nodes() { return &m_nodes; }
    void Clear();

private:
    CPtrArray m_nodes;  // BlockTreeNode*, owned
};

// The user's block catalogue: "UsrDefblock.def" of the block folder, else
// "block.def" there.
CString BlockCatalogueFile();
