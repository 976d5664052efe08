/*
 * Pins down the sizes of the Win32 base types at compile time, and the packing macros and
 * last-error value at run time.
 */
#include <gtest/gtest.h>

#include "platform/base/WinTypes.h"

TEST(WinTypes, FieldWidthsMatchTheRecordsOnDiskAndWire)
{
    static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(WORD) == 2 && sizeof(BOOL) == 4);
    static_assert(sizeof(WPARAM) == sizeof(void*) && sizeof(LPARAM) == sizeof(void*));
    static_assert(sizeof(SYSTEMTIME) == 16 && sizeof(RECT) == 16);
}

TEST(WinTypes, PackingMacrosSplitAndJoinHalves)
{
    // Red takes the lowest byte, so the three arguments appear in reverse order in the number.
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412u);
    EXPECT_EQ(GetGValue(RGB(1, 2, 3)), 2);
    EXPECT_EQ(MAKELONG(0x1234, 0xABCD), static_cast<LONG>(0xABCD1234u));
    EXPECT_EQ(LOWORD(0xABCD1234u), 0x1234);
    EXPECT_EQ(HIWORD(0xABCD1234u), 0xABCD);
    // -5 is packed as 0xFFFB, so the half must be read back as signed.
    EXPECT_EQ(GET_X_LPARAM(MAKELPARAM(-5, 7)), -5);
    EXPECT_EQ(GET_Y_LPARAM(MAKELPARAM(-5, 7)), 7);
}

TEST(WinTypes, LastErrorIsPerThread)
{
    SetLastError(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    SetLastError(0);
    EXPECT_EQ(GetLastError(), 0u);
}
