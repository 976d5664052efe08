#pragma once
// A menu's entries in one line, for tests to compare with what they expect.

#include <string>

#include "platform/controls/WinMenu.h"

namespace shell_test {

struct MenuDump {
    bool checks = false;    // a checked entry ends in "*"
    bool submenus = false;  // a submenu reads "text[its entries]"
};

// The entries comma-separated: "text#id", "-" for a separator.
std::string DumpMenu(HMENU menu, MenuDump how = {});

}  // namespace shell_test
