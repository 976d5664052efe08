/*
 * Checks the CArray template and the named arrays by making small edits and comparing what is
 * left. The two tables hold callables, and the loops run each row on its own new array of 1, 2, 3,
 * so no row depends on the one before it. The first table compares the whole contents after valid
 * edits, while the second wants an exception and unchanged contents. The other tests cover string
 * arrays and the run-time class of the named arrays.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/base/Array.h"

namespace {

// Copying into a vector lets one comparison cover both size and elements, and gtest prints both
// lists on a mismatch.
std::vector<int> Contents(const CArray<int, int>& a)
{
    return std::vector<int>(a.begin(), a.end());
}

CArray<int, int> Make(std::initializer_list<int> values)
{
    CArray<int, int> a;
    for (int v : values)
        a.Add(v);
    return a;
}

// The expected list is the whole array after the edit of 1, 2, 3, so it also shows padding and
// order.
struct EditCase {
    const char* name;
    std::function<void(CArray<int, int>&)> edit;
    std::vector<int> expected;
};

}  // namespace

TEST(Array, EditsGiveTheClassLibraryResults)
{
    // Inserting 8 at index 5 first fills indexes 3 and 4 with zeros, giving size 6. With zero
    // copies at index 4 only the padding at index 3 remains. For a[2] inserted into its own array,
    // the value 3 must be kept before the elements move: after a shift by two, slot 2 holds 1.
    const EditCase cases[] = {
        {"insert at head", [](auto& a) { a.InsertAt(0, 9); }, {9, 1, 2, 3}},
        {"insert in the middle, three copies", [](auto& a) { a.InsertAt(1, 7, 3); }, {1, 7, 7, 7, 2, 3}},
        {"insert at the end appends", [](auto& a) { a.InsertAt(3, 4); }, {1, 2, 3, 4}},
        {"insert past the end pads with zeros", [](auto& a) { a.InsertAt(5, 8); }, {1, 2, 3, 0, 0, 8}},
        {"insert zero copies past the end still pads", [](auto& a) { a.InsertAt(4, 8, 0); }, {1, 2, 3, 0}},
        {"insert an array in the middle", [](auto& a) { auto b = Make({5, 6}); a.InsertAt(1, &b); }, {1, 5, 6, 2, 3}},
        {"insert an array past the end", [](auto& a) { auto b = Make({5}); a.InsertAt(4, &b); }, {1, 2, 3, 0, 5}},
        {"insert the array into itself", [](auto& a) { a.InsertAt(1, &a); }, {1, 1, 2, 3, 2, 3}},
        {"insert an element of the array itself", [](auto& a) { a.InsertAt(0, a[2], 2); }, {3, 3, 1, 2, 3}},
        {"remove the head", [](auto& a) { a.RemoveAt(0); }, {2, 3}},
        {"remove a run up to the end", [](auto& a) { a.RemoveAt(1, 2); }, {1}},
        {"remove nothing", [](auto& a) { a.RemoveAt(3, 0); }, {1, 2, 3}},
        {"shrink keeps the front", [](auto& a) { a.SetSize(2); }, {1, 2}},
        {"grow adds zeros", [](auto& a) { a.SetSize(5, 16); }, {1, 2, 3, 0, 0}},
        {"size zero empties", [](auto& a) { a.SetSize(0); }, {}},
        {"set-at-grow inside replaces", [](auto& a) { a.SetAtGrow(1, 9); }, {1, 9, 3}},
        {"set-at-grow past the end pads", [](auto& a) { a.SetAtGrow(4, 9); }, {1, 2, 3, 0, 9}},
        {"append itself doubles", [](auto& a) { a.Append(a); }, {1, 2, 3, 1, 2, 3}},
        {"copy replaces", [](auto& a) { a.Copy(Make({4})); }, {4}},
    };
    for (const EditCase& c : cases) {
        CArray<int, int> a = Make({1, 2, 3});
        c.edit(a);
        EXPECT_EQ(Contents(a), c.expected) << c.name;
        // For the row that empties the array this means an upper bound of -1.
        EXPECT_EQ(a.GetUpperBound(), a.GetSize() - 1) << c.name;
    }
}

TEST(Array, BadIndexesAndCountsThrowInsteadOfTouchingMemory)
{
    // With three elements, index 3 is the first bad one. RemoveAt(2, 2) starts at a valid index
    // but would reach 2 + 2 = 4, so the sum has to be checked too.
    const std::pair<const char*, std::function<void(CArray<int, int>&)>> cases[] = {
        {"GetAt past the end", [](auto& a) { a.GetAt(3); }},
        {"GetAt negative", [](auto& a) { a.GetAt(-1); }},
        {"operator[] past the end", [](auto& a) { a[3] = 1; }},
        {"SetAt past the end", [](auto& a) { a.SetAt(3, 1); }},
        {"ElementAt past the end", [](auto& a) { a.ElementAt(7); }},
        {"RemoveAt beyond the size", [](auto& a) { a.RemoveAt(2, 2); }},
        {"RemoveAt negative count", [](auto& a) { a.RemoveAt(0, -1); }},
        {"InsertAt negative", [](auto& a) { a.InsertAt(-1, 5); }},
        {"SetSize negative", [](auto& a) { a.SetSize(-1); }},
        {"SetAtGrow negative", [](auto& a) { a.SetAtGrow(-1, 5); }},
    };
    for (const auto& [name, edit] : cases) {
        CArray<int, int> a = Make({1, 2, 3});
        EXPECT_THROW(edit(a), CInvalidArgException) << name;
        // The arguments must be checked before anything is moved or resized, or a refused call
        // would leave a half-made edit.
        EXPECT_EQ(Contents(a), (std::vector<int>{1, 2, 3})) << name << " changed the array";
    }
}

TEST(Array, AddReturnsTheIndexAndDataIsNullWhenEmpty)
{
    CStringArray names;
    EXPECT_EQ(names.GetData(), nullptr);
    EXPECT_EQ(names.Add("浦发银行"), 0);
    EXPECT_EQ(names.Add(CString("B")), 1);
    EXPECT_EQ(names.GetAt(0), CString("浦发银行"));
    names.RemoveAll();
    EXPECT_TRUE(names.IsEmpty());
    // The data pointer must be null again after RemoveAll, just as it was before the first Add.
    EXPECT_EQ(names.GetData(), nullptr);
}

TEST(Array, NamedArraysCarryTheirRunTimeClass)
{
    CDWordArray dw;
    CObArray obs;
    EXPECT_TRUE(dw.IsKindOf(RUNTIME_CLASS(CDWordArray)));
    EXPECT_FALSE(dw.IsKindOf(RUNTIME_CLASS(CObArray)));
    EXPECT_TRUE(obs.IsSerializable());
    CPtrArray ptrs;
    EXPECT_FALSE(ptrs.IsSerializable());
}
