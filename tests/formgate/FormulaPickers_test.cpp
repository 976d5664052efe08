// The copies that fill a formula picker from the manager's trees.

#include "formgate/manager/FormulaPickers.h"

#include <gtest/gtest.h>

namespace {

TEST(FormulaPickers, EmbeddedPickerFlagsAndRecords)
{
    struct Case {
        const char* name;
        int32_t type;
        int32_t argument;
        uint32_t flags;
        PickerRecord record;
    };
    const Case cases[] = {
        {"no kind bits: all four trees", 0x400, 5, 0x10000, {0x10000, 0, 0}},
        {"technical indicators", 0x401, 5, 0x10000, {0x10000, 5, 0x401}},
        {"kinds of group 0x10", 0x411, 0, 0x90008, {0x90008, 0, 0x411}},
        {"large argument: no flat copy, empty items go", 0x411, 0x1000000, 0x90008 - 0x80000 + 0x220000,
         {0x230008, 0x1000000, 0x411}},
        {"large argument without the flat flag", 0x402, 0x1000000, 0x230000, {0x230000, 0x1000000, 0x402}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EmbedCopyFlags(c.type, c.argument), c.flags) << c.name;
        EXPECT_EQ(EmbedPickerRecord(c.type, c.argument), c.record) << c.name;
    }
}

TEST(FormulaPickers, PlansCopyTheNamedKindsOrAllFourTrees)
{
    EXPECT_EQ(PlanPickerCopies({0x10000, 7, 0x405}),
              (std::vector<PickerCopy>{{1, 0x10000, 7}, {4, 0x10000, 7}}));
    // All four trees: exactly kCopyAppend clears the picker with the first copy.
    EXPECT_EQ(PlanPickerCopies({0x10000, 0, 0}),
              (std::vector<PickerCopy>{{1, 0x20000, 0}, {2, 0x10000, 0}, {4, 0x10000, 0}, {8, 0x10000, 0}}));
    EXPECT_EQ(PlanCopyAllTrees(0x90008),
              (std::vector<PickerCopy>{{1, 0x90008, 0}, {2, 0x90008, 0}, {4, 0x90008, 0}, {8, 0x90008, 0}}));
}

}  // namespace
