// Fuzz entry of what the embedded pages hand the program: the HTML
// control's character-reference form (both ways), an information text link
// (its name becomes a file of the OutTxt folder), a favourite's shortcut
// file, the top page's command links and the information page links with
// their hexadecimal part. The first input byte picks the reader.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/FuzzCheck.h"
#include "shell/InfoPageLink.h"
#include "shell_web/HtmlInfoDlg.h"
#include "web/HtmlCtrl.h"
#include "web/QKHtmlManView.h"
#include "web/QKIEView.h"

namespace {

// Encoded and decoded again, text without "&" comes back unit for unit; a
// unit after the last reference lets the decoder read it (references in the
// last 8 bytes stay as they are).
void CharRefs(const uint8_t* data, size_t size)
{
    std::u16string source;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const char16_t unit = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (unit != 0 && unit != u'&')
            source.push_back(unit);
    }
    source.push_back(u'.');
    std::vector<char> ascii(source.size() * 8 + 9);
    size_t units = source.size();
    size_t bytes = ascii.size();
    EncodeCharRefs(source.c_str(), &units, ascii.data(), &bytes);
    FUZZ_CHECK(units == source.size() && bytes < ascii.size() && ascii[bytes] == '\0');
    std::vector<char16_t> back(units + 1);
    size_t read = bytes;
    size_t written = back.size();
    DecodeCharRefs(ascii.data(), &read, back.data(), &written);
    FUZZ_CHECK(read == bytes && std::u16string(back.data(), written) == source);

    // Any bytes decode within the output's room, terminated.
    std::vector<char16_t> out(size / 3 + 1);
    size_t in = size;
    size_t room = out.size();
    DecodeCharRefs(reinterpret_cast<const char*>(data), &in, out.data(), &room);
    FUZZ_CHECK(room < out.size() && out[room] == 0 && in <= size);
}

void TextLink(const uint8_t* data, size_t size)
{
    const CString address(std::string(reinterpret_cast<const char*>(data), size).c_str());
    CString text, name;
    if (!ParseInfoTextLink(address, &text, &name))
        return;
    FUZZ_CHECK(!name.IsEmpty() && name != "." && name != ".." && name.FindOneOf("\\/") < 0);
}

void ShortcutFile(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/tidemark-fuzz-url-" + std::to_string(::getpid()) + ".url";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    const CString url = CQKIEView::ReadUrlFile(path.c_str());
    FUZZ_CHECK(url.GetLength() < 2048);
}

void CommandLinks(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CString kind, value;
    if (CHtmlInfoDlg::ParseCommandLink(text.c_str(), &kind, &value) && value.GetLength() > 0)
        FUZZ_CHECK(kind.GetLength() > 0);
    const CStringArray fields = SplitInfoPageLink(CString(text.c_str()));
    for (INT_PTR i = 0; i < fields.GetSize(); ++i)
        (void)fields[i].GetLength();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 16))
        return 0;
    const uint8_t* body = data + 1;
    const size_t length = size - 1;
    switch (data[0] % 4) {
    case 0: CharRefs(body, length); break;
    case 1: TextLink(body, length); break;
    case 2: ShortcutFile(body, length); break;
    default: CommandLinks(body, length); break;
    }
    return 0;
}
