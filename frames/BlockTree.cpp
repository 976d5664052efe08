/*
 * Builds a tree of blocks and their stocks in untyped pointer arrays and frees what the tree owns.
 * BuildAll fills node 0 with the defined blocks and adds empty category nodes; LoadCategory later
 * fills one of them from the catalogue section that bears the node's name. Rebuilding deletes the
 * former nodes, so node pointers taken earlier no longer hold.
 */
#include "frames/BlockTree.h"

#include "core/FolderTable.h"
#include "draw/base/PublicData.h"
#include "platform/base/FileSystem.h"

namespace {

constexpr UINT kEveryBlockFile = 0xF3;

// T must be the type the items were created as: the array stores void*, and delete needs the real
// type.
template <class T>
void DeleteAll(CPtrArray& items)
{
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        delete static_cast<T*>(items.GetAt(i));
    items.RemoveAll();
}

}  // namespace

// The CStockInfo pointers and the indicators array are not freed, as the node only refers to them.
BlockTreeNode::~BlockTreeNode()
{
    DeleteAll<BlockTreeEntry>(entries);
    ClearResults();
}

BlockTreeEntry* BlockTreeNode::AddBlock(const CString& blockName)
{
    auto entry = std::make_unique<BlockTreeEntry>();
    entry->name = blockName;
    GetPublicData()->LoadUserBlockFile(&entry->stocks, blockName, FALSE, nullptr, nullptr, nullptr);
    entries.Add(entry.get());
    return entry.release();
}

void BlockTreeNode::ClearResults()
{
    DeleteAll<double>(values);
    DeleteAll<CArray<double, double>>(series);
}

// The two files are not merged: once the user's file exists, "block.def" is ignored here.
CString BlockCatalogueFile()
{
    const CString folder = GetFolderPath(FOLDER_MARKET_BLOCK);
    const CString user = folder + "UsrDefblock.def";
    return PathFileExists(user) ? user : folder + "block.def";
}

CPtrArray* CBlockTree::BuildAll()
{
    CStringArray names;
    GetPublicData()->LoadBlockDefinitions(kEveryBlockFile, &names, nullptr);
    Clear();
    auto all = std::make_unique<BlockTreeNode>("所有板块");
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        all->AddBlock(names[i]);
    m_nodes.Add(all.release());
    CStringArray categories;
    CPublicData::ReadIniKeys(nullptr, categories, BlockCatalogueFile());
    for (INT_PTR i = 0; i < categories.GetSize(); ++i)
        m_nodes.Add(new BlockTreeNode(categories[i]));
    return &m_nodes;
}

bool CBlockTree::LoadCategory(int index)
{
    BlockTreeNode* node = Node(index);
    if (!node)
        return false;
    CStringArray blocks;
    CPublicData::ReadIniKeys(node->name, blocks, BlockCatalogueFile());
    // Blocks are appended, so loading the same index twice lists each of them twice.
    for (INT_PTR i = 0; i < blocks.GetSize(); ++i)
        node->AddBlock(blocks[i]);
    return true;
}

BlockTreeNode* CBlockTree::Node(int index) const
{
    if (index < 0 || index >= m_nodes.GetSize())
        return nullptr;
    return static_cast<BlockTreeNode*>(m_nodes.GetAt(index));
}

void CBlockTree::Clear() { DeleteAll<BlockTreeNode>(m_nodes); }
