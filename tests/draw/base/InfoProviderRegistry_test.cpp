/*
 * Checks the provider registry's lookups, which answer with a fallback, 1 for names and TRUE for
 * windows, until the registry is enabled and the entry is known. Clearing it brings the fallbacks
 * back.
 */
#include <gtest/gtest.h>

#include "draw/base/InfoProviderRegistry.h"

namespace {

TEST(InfoProviderRegistryTest, LookupsAnswerOneUnlessEnabledAndRegistered)
{
    CInfoProviderRegistry registry;
    InfoProviderEntry news{0x30000005, 7, 42, "新闻"};
    InfoProviderEntry* entry = registry.Add(news);
    registry.Add(InfoProviderEntry{0, 8, 9, "公告"});
    // An arbitrary handle value; no window is created for it.
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
    registry.AddWindow(window, entry);

    EXPECT_EQ(registry.GetNameValue("新闻"), 1) << "disabled";
    EXPECT_TRUE(registry.IsWindowNotRegistered(window));
    registry.Enable(TRUE);
    EXPECT_EQ(registry.GetNameValue("新闻"), 42);
    EXPECT_EQ(registry.GetNameValue("无"), 1);
    EXPECT_EQ(registry.GetNegatedValue("新闻"), -42);
    EXPECT_EQ(registry.GetPairValue("新闻", "公告"), 42);
    EXPECT_EQ(registry.GetPairValue("新闻", "无"), 1);
    EXPECT_FALSE(registry.IsWindowNotRegistered(window));
    // The low bits are masked off: 0x30000005 leaves 0x30000000.
    EXPECT_EQ(GetInfoProviderFlags(entry), 0x30000000u);
    EXPECT_TRUE(IsSameProviderId(entry, 7));
    EXPECT_FALSE(IsSameProviderId(nullptr, 7));

    registry.Clear();
    EXPECT_EQ(registry.GetNameValue("新闻"), 1);
    EXPECT_TRUE(registry.IsWindowNotRegistered(window));
}

}  // namespace
