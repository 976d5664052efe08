// The edit controls cut, copy and paste through the clipboard the program's
// own code uses: what an edit copies reads back as CF_TEXT (GBK) and
// CF_UNICODETEXT, and GBK text the program put there pastes as characters.

#include <cstring>
#include <string>

#include "platform/base/TextEncoding.h"
#include "platform/controls/RichEdit.h"
#include "platform/window/Clipboard.h"
#include "tests/platform/controls/ControlsTestSupport.h"

using namespace controls_test;

namespace {

// Returns the raw bytes without the terminator, so the two formats can be compared exactly.
// Unicode text is measured in 16-bit units up to the zero unit, other text up to the zero byte. An
// absent format gives an empty string, and a clipboard that does not open gives a marker no test
// expects. The bytes are copied before CloseClipboard because the block belongs to the clipboard.
std::string ClipboardBytes(UINT format)
{
    std::string bytes;
    if (!::OpenClipboard(nullptr))
        return "<not open>";
    if (HANDLE block = ::GetClipboardData(format)) {
        const auto* data = static_cast<const char*>(::GlobalLock(block));
        if (format == CF_UNICODETEXT) {
            const auto* wide = reinterpret_cast<const char16_t*>(data);
            size_t length = 0;
            while (wide[length])
                ++length;
            bytes.assign(data, length * 2);
        } else {
            bytes.assign(data, std::strlen(data));
        }
        ::GlobalUnlock(block);
    }
    ::CloseClipboard();
    return bytes;
}

// Once SetClipboardData succeeds the system owns the block, so it is not freed here. The extra
// byte holds the terminating zero that CF_TEXT requires.
void PutGbkText(const std::string& utf8)
{
    const std::string gbk = Utf8ToGbk(utf8);
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, gbk.size() + 1);
    std::memcpy(::GlobalLock(block), gbk.c_str(), gbk.size() + 1);
    ::GlobalUnlock(block);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    ASSERT_NE(::SetClipboardData(CF_TEXT, block), nullptr);
    ::CloseClipboard();
}

std::string TextOf(HWND hWnd)
{
    char text[256] = {};
    ::GetWindowTextA(hWnd, text, sizeof text);
    return text;
}

// Runs every test once per window class, with the class name as the parameter.
class EditClipboard : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        EnsureGui();
        m_top = ::CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
        m_edit = ::CreateWindowExA(0, GetParam(), "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 280, 24, m_top,
                                   nullptr, nullptr, nullptr);
        ASSERT_NE(m_edit, nullptr);
    }
    // Destroying the parent also destroys the edit inside it.
    void TearDown() override { ::DestroyWindow(m_top); }

    HWND m_top = nullptr;
    HWND m_edit = nullptr;
};

// Selections count characters, not bytes: "600000 " takes positions 0 to 7 and the four Chinese
// characters 7 to 11.
TEST_P(EditClipboard, CopyAndCutReachTheProgramsClipboard)
{
    ::SetWindowTextA(m_edit, "600000 浦发银行");
    ::SendMessageA(m_edit, EM_SETSEL, 7, 11);
    ::SendMessageA(m_edit, WM_COPY, 0, 0);
    EXPECT_EQ(ClipboardBytes(CF_TEXT), Utf8ToGbk("浦发银行"));
    const std::u16string wide = u"浦发银行";
    EXPECT_EQ(ClipboardBytes(CF_UNICODETEXT), std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2));

    ::SendMessageA(m_edit, EM_SETSEL, 0, 7);
    ::SendMessageA(m_edit, WM_CUT, 0, 0);
    EXPECT_EQ(TextOf(m_edit), "浦发银行");
    EXPECT_EQ(ClipboardBytes(CF_TEXT), "600000 ");
}

TEST_P(EditClipboard, GbkTextTheProgramPutTherePastesAsCharactersUpToTheLineBreak)
{
    PutGbkText("浦发银行\r\n第二行");
    ::SetWindowTextA(m_edit, "600000 ");
    ::SendMessageA(m_edit, EM_SETSEL, 7, 7);
    ::SendMessageA(m_edit, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(m_edit), "600000 浦发银行") << "a single-line edit takes the first line";
}

// Test names within a suite must be unique, so a third class would need a name of its own here.
INSTANTIATE_TEST_SUITE_P(Kinds, EditClipboard, ::testing::Values(WC_EDITA, RICHEDIT_CLASSA),
                         [](const auto& info) { return std::string(info.index == 0 ? "Edit" : "RichEdit"); });

}  // namespace
