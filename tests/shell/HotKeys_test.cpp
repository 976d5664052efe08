// Keyboard hot keys: key texts both ways, dispatch to the page's actions,
// the keyboard file's layout and its round trip.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/FileSystem.h"
#include "tests/shell/ShellTestSupport.h"
#include "pages/HotKeys.h"

namespace {

// The process id keeps test runs going on at the same time from writing to each other's files.
std::string TempPath(const char* name)
{
    return (std::string(::testing::TempDir()) + "hotkeys-" + std::to_string(::getpid()) + "-" + name);
}

// Records which action ran with which arguments.
class CRecordingTarget : public HotKeyTarget {
public:
    std::vector<std::string> calls;
    // Bindings count from 0 and these methods from 1: binding 0 runs HotKeyAction1, 6 runs
    // HotKeyAction7 and 12 runs HotKeyAction13.
    int HotKeyAction1(CWnd*, int) override { return Record("trade detail"); }
    int HotKeyAction7(CWnd*, UINT repeat, UINT flags) override
    {
        return Record("period back " + std::to_string(repeat) + " " + std::to_string(flags));
    }
    int HotKeyAction13(CWnd*) override { return Record("action 13"); }

private:
    // The fixed 5 lets the dispatch test see that the action's own result is passed back to the
    // caller.
    int Record(std::string call)
    {
        calls.push_back(std::move(call));
        return 5;
    }
};

class HotKeysTest : public ::testing::Test {
protected:
    // The action, word and binding tables are global, so entries left by one test would show up in
    // the next.
    void TearDown() override { ClearHotKeys(); }
};

TEST_F(HotKeysTest, KeyTextsParseToModifiersAndKey)
{
    struct Row {
        const char* text;
        uint16_t modifiers;
        uint16_t key;
    };
    // Shift is 0x4, Ctrl 0x8 and Alt 0x10, and they add up: Ctrl+Shift is 0xC. Modifier and
    // function key names match in either case, but a single character keeps its own code, so "a"
    // gives 0x61 and not 0x41.
    const Row rows[] = {
        {"ctrl+shift+f5", 0xC, 0x74},
        {"Ctrl", 0x8, 0x43},  // the last piece gives its first byte
        {"Alt+a", 0x10, 0x61},
        {"Shift+F12", 0x4, 0x7B},
        {"Ctrl+Alt+7", 0x18, 0x37},
        {"F1", 0, 0x70},
        {"", 0, 0},
    };
    for (const Row& row : rows) {
        const HotKey parsed = ParseHotKeyText(row.text);
        EXPECT_EQ(parsed.modifiers, row.modifiers) << '"' << row.text << '"';
        EXPECT_EQ(parsed.key, row.key) << '"' << row.text << '"';
    }
}

TEST_F(HotKeysTest, KeysFormatAsTheSettingsShowThem)
{
    struct Row {
        HotKey key;
        const char* text;
    };
    // A key without a text of its own adds nothing: key 0 leaves the bare "Ctrl+", and 0x20 alone
    // gives an empty string.
    const Row rows[] = {
        {{0x8, 0x70}, "Ctrl+F1"},
        {{0xC, 0x41}, "Ctrl+Shift+A"},
        {{0x10, 0x35}, "Alt+5"},
        {{0x0, 0x63}, "3"},  // numeric pad 3
        {{0x8, 0x00}, "Ctrl+"},
        {{0x0, 0x20}, ""},
    };
    for (const Row& row : rows)
        EXPECT_STREQ(HotKeyToText(row.key).GetString(), row.text);
    // The key sits in the upper 16 bits and the modifiers in the lower: 0x70 shifted left by 16,
    // plus 0x8. The binding table and the file both use this number.
    EXPECT_EQ((HotKey{0x8, 0x70}.Value()), 0x00700008u);
}

TEST_F(HotKeysTest, DispatchRunsTheBoundActionWithTheModifiersHeld)
{
    HotKeyBindings()[HotKey{0xC, 0x74}.Value()] = 0;
    HotKeyBindings()[HotKey{0x8, 0x41}.Value()] = 6;
    HotKeyBindings()[HotKey{0x10, 0x61}.Value()] = 12;
    HotKeyBindings()[HotKey{0x0, 0x42}.Value()] = 40;  // outside 0 to 15: never runs
    CRecordingTarget target;
    EXPECT_EQ(HotKeyDispatchWith(&target, 0xC, 0x74, 1, 0, nullptr), 5);
    // The repeat count and flags reach the action unchanged; 0x1E is recorded in decimal as 30.
    EXPECT_EQ(HotKeyDispatchWith(&target, 0x8, 0x41, 3, 0x1E, nullptr), 5);
    EXPECT_EQ(HotKeyDispatchWith(&target, 0x10, 0x61, 1, 0, nullptr), 5);
    // Alt with the A key (0x41) is not the binding of a lower-case a.
    EXPECT_EQ(HotKeyDispatchWith(&target, 0x10, 0x41, 1, 0, nullptr), HOTKEY_NOT_BOUND);
    // Modifiers have to match exactly: 0x74 is bound with Ctrl and Shift, so Ctrl alone does not
    // run it.
    EXPECT_EQ(HotKeyDispatchWith(&target, 0x8, 0x74, 1, 0, nullptr), HOTKEY_NOT_BOUND);
    EXPECT_EQ(HotKeyDispatchWith(&target, 0x0, 0x42, 1, 0, nullptr), HOTKEY_NOT_BOUND);
    EXPECT_EQ(HotKeyDispatchWith(nullptr, 0xC, 0x74, 1, 0, nullptr), HOTKEY_NOT_BOUND);
    // The exact list also shows that none of the unbound calls reached an action.
    EXPECT_EQ(target.calls, (std::vector<std::string>{"trade detail", "period back 3 30", "action 13"}));
}

TEST_F(HotKeysTest, TheKeyboardFileRoundTripsAndKeepsItsLayout)
{
    FillHotKeyList(nullptr);
    ASSERT_EQ(HotKeyActions().size(), 9u);
    HotKeyActions()[0]->hotKey = HotKey{0x8, 0x70};
    HotKeyActions()[0]->word = "MX";
    // The key is stored twice, in the action and in the binding table. The test sets both by hand,
    // as the file holds them separately.
    HotKeyBindings()[HotKeyActions()[0]->hotKey.Value()] = 0;
    HotKeyWords()["MX"] = 0;
    const std::string path = TempPath("round.key");
    // A second argument of 0 saves and 1 loads; the answer is 1 on success and 0 on failure.
    ASSERT_EQ(HotKeyLoadSave(path.c_str(), 0), 1);

    const std::string bytes = shell_test::ReadFile(path);
    // Guards the fixed offsets read below: 16 bytes of header, then the action count at offset 16.
    ASSERT_GE(bytes.size(), 24u);
    int32_t header[4] = {};
    std::memcpy(header, bytes.data(), sizeof header);
    EXPECT_EQ(header[0], 0);
    EXPECT_EQ(header[1], 1);
    int32_t actions = 0;
    std::memcpy(&actions, bytes.data() + 16, 4);
    EXPECT_EQ(actions, 9);
    // The file ends with the one binding: count 1, value 0x00700008, action 0.
    const unsigned char tail[] = {1, 0, 0, 0, 0x08, 0, 0x70, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytes.substr(bytes.size() - sizeof tail), std::string(reinterpret_cast<const char*>(tail), sizeof tail));

    // Empties the tables, so everything checked from here on can only have come from the file.
    ClearHotKeys();
    ASSERT_EQ(HotKeyLoadSave(path.c_str(), 1), 1);
    ASSERT_EQ(HotKeyActions().size(), 9u);
    EXPECT_STREQ(HotKeyActions()[0]->name.GetString(), "成交明细");
    EXPECT_STREQ(HotKeyActions()[0]->word.GetString(), "MX");
    EXPECT_EQ(HotKeyActions()[0]->hotKey, (HotKey{0x8, 0x70}));
    EXPECT_STREQ(HotKeyActions()[8]->name.GetString(), "个股资料");
    EXPECT_EQ(HotKeyBindings().at(0x00700008u), 0);
    EXPECT_EQ(HotKeyWords().at("MX"), 0);
    ::unlink(path.c_str());
}

TEST_F(HotKeysTest, LoadingKeepsTheFirstOfTwoEqualBindingsAndStopsAtDamage)
{
    // No actions, no words, two bindings of one value.
    std::string file(16, '\0');
    // Appends the four bytes in the machine's own order, which matches the file on a little-endian
    // machine.
    auto put32 = [&file](uint32_t value) { file.append(reinterpret_cast<const char*>(&value), 4); };
    put32(0);
    put32(0);
    // The count of bindings, after a zero count each for actions and words. Each binding is then a
    // key value followed by its action number.
    put32(2);
    put32(0x00740008);
    put32(3);
    put32(0x00740008);
    put32(7);
    const std::string path = TempPath("twice.key");
    shell_test::WriteFile(path, file);
    ASSERT_EQ(HotKeyLoadSave(path.c_str(), 1), 1);
    EXPECT_EQ(HotKeyBindings().size(), 1u);
    EXPECT_EQ(HotKeyBindings().at(0x00740008u), 3);

    // Cut inside the second binding: the load fails and keeps the first.
    shell_test::WriteFile(path, file.substr(0, file.size() - 6));
    // The file is 44 bytes long and the second binding starts at 36, so a cut at 38 leaves two
    // bytes of its key value.
    EXPECT_EQ(HotKeyLoadSave(path.c_str(), 1), 0);
    EXPECT_EQ(HotKeyBindings().size(), 1u);

    ::unlink(path.c_str());
    // The tables are emptied even when the file cannot be opened, so the binding from the load
    // before is gone.
    EXPECT_EQ(HotKeyLoadSave(path.c_str(), 1), 0);
    EXPECT_TRUE(HotKeyBindings().empty()) << "a missing file leaves the tables empty";
}

TEST_F(HotKeysTest, ASaveThatCannotWriteAnswersZero)
{
    // The folder in this path does not exist, so the file cannot be created.
    const std::string missingFolder = TempPath("no-such-folder/keys.key");
    EXPECT_EQ(HotKeyLoadSave(missingFolder.c_str(), 0), 0);
    EXPECT_FALSE(::PathFileExistsA(missingFolder.c_str()));
}

}  // namespace
