/*
 * Turns bytes into letters and finds unused file names. EncodeMarkedBlock puts its marker in front
 * and leaves the encoding to EncodeLetters; MakeFreeFileName splits a taken name and numbers its
 * title until no such file exists.
 */
#include "comm/local/FreeFileNames.h"

#include <cstring>
#include <vector>

#include "comm/LetterEncoding.h"
#include "platform/base/FileSystem.h"

namespace {

bool IsForbiddenName(const char* name)
{
    return !name || !name[0] || std::strpbrk(name, "\\/:*\"<>|") != nullptr;
}

}  // namespace

void EncodeLetters(CString& out, const void* data, int length)
{
    out = (data && length > 0) ? CString(EncodeLettersSigned(data, static_cast<size_t>(length))) : CString();
}

void EncodeMarkedBlock(CString& out, const void* data, int length)
{
    // The marker is encoded even when there is no data.
    std::vector<uint8_t> block(4, 0xFE);
    if (data && length > 0) {
        const auto* p = static_cast<const uint8_t*>(data);
        block.insert(block.end(), p, p + length);
    }
    EncodeLetters(out, block.data(), static_cast<int>(block.size()));
}

void SplitFreeName(CString& title, const char* name, CString& extension)
{
    if (IsForbiddenName(name)) {
        title = "临时";
        extension = "tmp";
        return;
    }
    CString text = name;
    // Only the last dot separates: "a.b.txt" gives "a.b" and "txt".
    int dot = text.ReverseFind('.');
    title = dot >= 0 ? text.Left(dot) : text;
    extension = dot >= 0 ? text.Mid(dot + 1) : CString();
}

void MakeFreeFileName(CString& out, const char* wanted)
{
    CString name = IsForbiddenName(wanted) ? CString("临时.tmp") : CString(wanted);
    if (!PathFileExistsA(name)) {
        out = name;
        return;
    }
    CString title, extension;
    SplitFreeName(title, name, extension);
    // If "a.txt" and "a1.txt" exist, the result is "a2.txt". No file is created, so the name is
    // free only at the moment of the test.
    for (int i = 1;; ++i) {
        CString candidate;
        candidate.Format("%s%i.%s", title.GetString(), i, extension.GetString());
        if (!PathFileExistsA(candidate)) {
            out = candidate;
            return;
        }
    }
}
