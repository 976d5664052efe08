// The shared constant tables keep the forms their readers rely on.

#include <gtest/gtest.h>

#include <string>

#include "core/startup/ConstantTables.h"
#include "platform/base/TextEncoding.h"

namespace {

using namespace constant_tables;

// Each star takes two bytes in the code page, so the byte offset of the last one gives the count:
// in entry 2 it is found at 4, and 4 / 2 + 1 is 3 stars.
TEST(ConstantTables, StarRatingsTakeOneWidthInTheCodePage)
{
    for (size_t i = 0; i < kStarRatings.size(); ++i) {
        EXPECT_EQ(Utf8ToGbk(std::string(kStarRatings[i])).size(), 10u) << i;
        EXPECT_EQ(Utf8ToGbk(std::string(kStarRatings[i])).rfind("\xA1\xEF") / 2 + 1, i + 1) << "stars of entry " << i;
    }
}

TEST(ConstantTables, MenuSeparatorsCarryNoCommand)
{
    int separators = 0;
    for (const MenuEntry& e : kTableMenu) {
        if (e.flags == kMenuSeparator) {
            ++separators;
            EXPECT_EQ(e.id, 0u);
            EXPECT_TRUE(e.text.empty());
        } else {
            EXPECT_EQ(e.flags, kMenuByPosition);
            EXPECT_NE(e.id, 0u);
        }
    }
    EXPECT_EQ(separators, 4);
}

TEST(ConstantTables, AttachmentIconsFollowTheExtensions)
{
    // The icon table sets the loop's length and indexes both tables, so the extensions need at
    // least as many entries in the same order. The first character of the extension is dropped
    // before the file name is built.
    for (size_t i = 0; i < kAttachmentIcons.size(); ++i)
        EXPECT_NE(kAttachmentIcons[i].find("图标" + std::string(kAttachmentExtensions[i].substr(1)) + ".bmp"),
                  std::string_view::npos)
            << i;
}

}  // namespace
