/*
 * Checks that the table of registered messages holds a distinct number for each name before the
 * test makes any window, and that registering a name again, in any letter case, gives the number
 * already held.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/startup/RegisteredMessages.h"
#include "platform/window/WinUser.h"

namespace {

TEST(RegisteredMessagesTest, EveryNameHasItsOwnNumberBeforeAnyWindow)
{
    int count = 0;
    const RegisteredMessage* all = GetRegisteredMessages(&count);
    ASSERT_EQ(count, 41);
    std::set<UINT> numbers;
    for (int i = 0; i < count; ++i) {
        EXPECT_GE(*all[i].id, TM_FIRST_REGISTERED_MESSAGE) << all[i].name;
        numbers.insert(*all[i].id);
    }
    EXPECT_EQ(numbers.size(), static_cast<size_t>(count)) << "distinct names, distinct numbers";
    // Comes after the numbers were checked, so they cannot owe their values to this call.
    // Registering again still reports the full count.
    EXPECT_EQ(RegisterAllMessages(), count);
}

TEST(RegisteredMessagesTest, SeparateRegistrationsAgree)
{
    // Another component registering the same text gets the same number,
    // whatever the letter case.
    EXPECT_EQ(RegisterWindowMessageA("PYM Comm Data"), RWM_PYM_COMM_DATA);
    EXPECT_EQ(RegisterWindowMessageA("pym comm data"), RWM_PYM_COMM_DATA);
    EXPECT_EQ(RegisterWindowMessageA("TRAMSIG"), RWM_TRAMSIG);
    EXPECT_EQ(RegisterWindowMessageA("WM_USER+6"), RWM_WM_USER_6);
    // The text "WM_USER+6" is a name like the others; its number is not the sum it spells.
    EXPECT_NE(RWM_WM_USER_6, WM_USER_6_PLAIN);
    EXPECT_NE(RegisterWindowMessageA("PYM CONNECT TCP"), RWM_PYM_CONNECT_TCP) << "the name has three N";
}

}  // namespace
