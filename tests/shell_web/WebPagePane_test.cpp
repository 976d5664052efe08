// The address a page pane gives the browser.

#include <gtest/gtest.h>

#include "core/FolderTable.h"
#include "platform/base/PathMap.h"
#include "shell_web/WebPagePane.h"

namespace {

// Each row pairs an address with what ResolveWebPageAddress must give. The bare name lands under
// the program folder, with or without spaces around it, while URLs, about:blank and the empty
// address come back unchanged.
TEST(WebPageAddressTest, BareNamesGoUnderTheProgramFolder)
{
    // Joined and converted as one path, so the comparison holds in native form.
    const CString underProgram(ToNativePath((GetProgramFolder() + "right.htm").GetString()).c_str());
    struct Row {
        const char* address;
        CString expected;
    } rows[] = {
        {"right.htm", underProgram},
        {"  right.htm ", underProgram},
        {"http://127.0.0.1/right.htm", "http://127.0.0.1/right.htm"},
        {"about:blank", "about:blank"},
        {"file:///tmp/a.htm", "file:///tmp/a.htm"},
        {"/tmp/page.htm", CString(ToNativePath("/tmp/page.htm").c_str())},
        {"", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ResolveWebPageAddress(row.address), row.expected) << row.address;
}

}  // namespace
