/*
 * Checks a hot key control in three ways: set and read by program, changed by key presses, and
 * created from its window class name alone. The fixture places one control in a recording parent
 * window, whose log shows when EN_CHANGE is sent. The control's value is one word with the virtual
 * key in the low byte and the HOTKEYF_ modifiers in the high byte, and the tests compare both that
 * word and the name displayed for it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/controls/HotKeyCtrl.h"
#include "platform/testing/Window.h"
#include "tests/platform/controls/ControlsTestSupport.h"

using namespace controls_test;

namespace {

constexpr int kHotKeyId = 4046;

class HotKeyTest : public ControlsTest {
protected:
    CRecorderWnd parent;
    CHotKeyCtrl hotKey;

    void SetUp() override
    {
        ControlsTest::SetUp();
        ASSERT_TRUE(parent.CreateFrame(300, 120));
        ASSERT_TRUE(hotKey.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 210, 34), &parent, kHotKeyId));
        parent.notices.clear();
    }
    void TearDown() override
    {
        parent.DestroyWindow();
        ControlsTest::TearDown();
    }
    std::string Shown() const { return hotKey.GetHotKeyName().GetString(); }
};

TEST_F(HotKeyTest, TheSettingsPagesValueRoundTrips)
{
    // The settings store Ctrl+F11 as (modifiers << 16) | key = 131194.
    const DWORD stored = 131194;
    // 131194 is 0x2007A: the low byte 0x7A is VK_F11 and the upper word 2 is HOTKEYF_CONTROL, so
    // the message carries 0x027A. The check below shifts the modifiers back up to bit 16.
    hotKey.SendMessage(HKM_SETHOTKEY, MAKEWORD(stored & 0xFF, stored >> 16));
    EXPECT_EQ(Shown(), "Ctrl + F11");
    const DWORD got = hotKey.GetHotKey();
    EXPECT_EQ(((got >> 8) << 16) | (got & 0xFF), stored);
    WORD key = 0;
    WORD modifiers = 0;
    hotKey.GetHotKey(key, modifiers);
    EXPECT_EQ(key, VK_F11);
    EXPECT_EQ(modifiers, HOTKEYF_CONTROL);
    EXPECT_EQ(parent.Count(WM_COMMAND, EN_CHANGE), 0) << "setting by program tells nobody";

    hotKey.SetHotKey(0, 0);
    EXPECT_EQ(Shown(), "无");
    hotKey.SetHotKey('Z', HOTKEYF_SHIFT | HOTKEYF_ALT | HOTKEYF_CONTROL);
    // The name lists Ctrl, Shift, Alt in that order, whatever order the flags were combined in.
    EXPECT_EQ(Shown(), "Ctrl + Shift + Alt + Z");
    EXPECT_EQ(CHotKeyCtrl::GetKeyName(VK_PRIOR, FALSE), "Page Up");
}

TEST_F(HotKeyTest, TheKeyPressedWithItsModifiersBecomesTheHotKey)
{
    hotKey.SetFocus();
    tidemark::testing::Key(hotKey.m_hWnd, VK_F5, {.shift = true, .control = true});
    // The messages have to be drained before the control is read, or the key press might still be
    // waiting.
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_EQ(hotKey.GetHotKey(), MAKEWORD(VK_F5, HOTKEYF_CONTROL | HOTKEYF_SHIFT));
    EXPECT_EQ(Shown(), "Ctrl + Shift + F5");
    EXPECT_EQ(parent.Count(WM_COMMAND, EN_CHANGE), 1);

    // The rules replace a forbidden combination's modifiers.
    hotKey.SetRules(HKCOMB_NONE | HKCOMB_S, HOTKEYF_CONTROL | HOTKEYF_ALT);
    tidemark::testing::Key(hotKey.m_hWnd, 'A');
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_EQ(Shown(), "Ctrl + Alt + A") << "a plain key is not allowed: the rules' modifiers";
    tidemark::testing::Key(hotKey.m_hWnd, 'B', {.control = true});
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_EQ(Shown(), "Ctrl + B") << "an allowed combination is kept";

    // Backspace alone clears the key.
    tidemark::testing::Key(hotKey.m_hWnd, VK_BACK);
    ASSERT_TRUE(tidemark::testing::DrainMessages());
    EXPECT_EQ(hotKey.GetHotKey(), 0u);
    EXPECT_EQ(Shown(), "无");
    // The four changes are F5, A, B and Backspace; SetRules added none.
    EXPECT_EQ(parent.Count(WM_COMMAND, EN_CHANGE), 4);

    // What a person sees: the name in the box.
    hotKey.SetHotKey(VK_F11, HOTKEYF_CONTROL);
    const tidemark::testing::PixelGrid picture = Repainted(hotKey.m_hWnd);
    // Pixels that are not the window colour are counted across the left 80 columns, where the name
    // begins; the border adds to the count as well.
    int ink = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < 80; ++x)
            ink += picture.at(x, y) != ::GetSysColor(COLOR_WINDOW) ? 1 : 0;
    EXPECT_GT(ink, 30) << "\"Ctrl + F11\" is drawn";
    SavePicture(hotKey.m_hWnd, "hotkey.png");
}

TEST_F(HotKeyTest, TemplatesMakeItByItsClassName)
{
    // No CHotKeyCtrl object is attached to this window, so the registered class itself has to
    // handle the HKM_ messages.
    HWND made = ::CreateWindowExA(0, HOTKEY_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, 40, 120, 20, parent.m_hWnd, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    ::SendMessageA(made, HKM_SETHOTKEY, MAKEWORD('K', HOTKEYF_ALT), 0);
    EXPECT_EQ(::SendMessageA(made, HKM_GETHOTKEY, 0, 0), MAKEWORD('K', HOTKEYF_ALT));
}

}  // namespace
