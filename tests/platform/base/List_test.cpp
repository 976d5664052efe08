/*
 * Checks the doubly linked lists of strings and pointers through their POSITION interface. Two
 * helpers read a list from head to tail and from tail to head, and most checks compare one or both
 * results with the expected order. Reading both ways matters because an insert or removal can mend
 * one link of a node and leave the other wrong.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/List.h"

namespace {

// GetNext returns the element at pos and moves pos on, so the loop ends when pos becomes null past
// the tail. An empty list starts at null and gives an empty vector.
std::vector<std::string> Forward(const CStringList& list)
{
    std::vector<std::string> out;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        out.push_back(list.GetNext(pos).str());
    return out;
}

std::vector<std::string> Backward(const CStringList& list)
{
    std::vector<std::string> out;
    for (POSITION pos = list.GetTailPosition(); pos;)
        out.push_back(list.GetPrev(pos).str());
    return out;
}

using Names = std::vector<std::string>;

}  // namespace

TEST(List, PositionsWalkBothWaysAndInsertAroundANode)
{
    CStringList list;
    // The position of "b" is kept and used after "a" and "d" have been added around it: a position
    // stays good while its own node is in the list.
    const POSITION b = list.AddTail("b");
    list.AddHead("a");
    list.AddTail("d");
    list.InsertAfter(b, "c");
    list.InsertBefore(list.GetHeadPosition(), "0");
    list.InsertBefore(nullptr, "head");  // null: at the head
    list.InsertAfter(nullptr, "tail");   // null: at the tail

    EXPECT_EQ(Forward(list), (Names{"head", "0", "a", "b", "c", "d", "tail"}));
    EXPECT_EQ(Backward(list), (Names{"tail", "d", "c", "b", "a", "0", "head"}));
    EXPECT_EQ(list.GetCount(), 7);
    EXPECT_EQ(list.GetHead(), CString("head"));
    EXPECT_EQ(list.GetTail(), CString("tail"));
}

TEST(List, RemovingTheNodeJustReturnedKeepsTheWalkGoing)
{
    CStringList list;
    for (const char* s : {"x1", "keep", "x2", "x3", "keep2"})
        list.AddTail(s);
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        // The position is saved because GetNext moves pos to the next node before the current one
        // is removed. Removing at pos instead would drop the wrong element and break the walk. The
        // neighbours "x2" and "x3" test two removals in a row.
        const POSITION current = pos;
        if (list.GetNext(pos).Left(1) == "x")
            list.RemoveAt(current);
    }
    EXPECT_EQ(Forward(list), (Names{"keep", "keep2"}));
    EXPECT_EQ(Backward(list), (Names{"keep2", "keep"}));
}

TEST(List, FindAndFindIndex)
{
    CStringList list;
    for (const char* s : {"a", "b", "a", "c"})
        list.AddTail(s);
    const POSITION first = list.Find("a");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, list.GetHeadPosition());
    // The search starts after the given position, so passing the first match finds the next "a",
    // at index 2, and not the same node again.
    const POSITION second = list.Find("a", first);
    EXPECT_EQ(second, list.FindIndex(2));
    EXPECT_EQ(list.Find("a", second), nullptr);
    EXPECT_EQ(list.Find("A"), nullptr) << "elements compare case-sensitively";
    // Four elements have the indexes 0 to 3, so 4 is the first one out of range.
    EXPECT_EQ(list.FindIndex(4), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);
    list.SetAt(second, "z");
    EXPECT_EQ(Forward(list), (Names{"a", "b", "z", "c"}));
}

TEST(List, HeadAndTailRemovalAndMisuse)
{
    CPtrList list;
    int a = 0, b = 0;
    list.AddTail(&a);
    list.AddTail(&b);
    EXPECT_EQ(list.RemoveHead(), &a);
    EXPECT_EQ(list.RemoveTail(), &b);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_THROW(list.RemoveHead(), CInvalidArgException);
    EXPECT_THROW(list.GetTail(), CInvalidArgException);
    // GetNext takes its position by reference, so the null has to be a variable.
    POSITION none = nullptr;
    EXPECT_THROW(list.GetNext(none), CInvalidArgException);
    EXPECT_THROW(list.RemoveAt(nullptr), CInvalidArgException);
}

TEST(List, CopiesAndListAppendsAreDeep)
{
    CStringList list;
    list.AddTail("1");
    list.AddTail("2");
    // The append must stop at the two elements present when it began, or it would chase its own
    // new nodes. The count goes from 2 to 4 here and to 8 with AddHead.
    list.AddTail(&list);  // the list appended to itself
    list.AddHead(&list);
    EXPECT_EQ(Forward(list), (Names{"1", "2", "1", "2", "1", "2", "1", "2"}));

    CStringList copy(list);
    // Emptying the source shows that the copy has nodes of its own.
    list.RemoveAll();
    EXPECT_EQ(copy.GetCount(), 8);
    EXPECT_EQ(Backward(copy).front(), "2");
}
