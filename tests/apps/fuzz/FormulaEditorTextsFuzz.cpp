// Fuzz entry of the formula editor's readers of user text: a value of
// FomulaDefault.cfg (a file the user may edit) read back into a source,
// which written to the file and read again is the same source, and
// any source scanned by the editor's colouring, partial and whole; the
// spans must cover the text in order.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "core/IniAccess.h"
#include "formgate/editor/FormulaDefaultEntry.h"
#include "formgate/editor/ScriptEditViewFormula.h"
#include "platform/base/Profile.h"
#include "platform/base/TextEncoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const CString text(std::string(reinterpret_cast<const char*>(data), size));
    const CString source = FormulaDefaultEntry::Decode(text);
    // What a source writes to the file reads back as the same lines (a
    // profile value holds no line break or NUL of its own; the editor's
    // sources are UTF-8).
    const bool oneLine = text.str().find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
    if (oneLine && IsValidUtf8(text.str())) {
        static const std::string file =
            (std::filesystem::is_directory("/dev/shm") ? std::string("/dev/shm") : std::filesystem::temp_directory_path().string()) +
            "/FomulaDefault-" + std::to_string(::getpid()) + ".cfg";
        if (!WritePrivateProfileStringA("公式管理", "k", FormulaDefaultEntry::Encode(source), file.c_str()))
            std::abort();
        CString stored;
        ReadIniString("公式管理", "k", stored, file.c_str());
        if (FormulaDefaultEntry::Decode(stored) != source)
            std::abort();
    }
    static CScriptEditViewFormula* view = [] {
        auto* v = new CScriptEditViewFormula;
        v->SetKeywords(" MA  EMA  CLOSE ");
        return v;
    }();
    for (bool full : {false, true}) {
        const CScriptEditViewFormula::Scan scan = view->ScanText(text, full);
        int at = 0;
        for (const auto& span : scan.spans) {
            if (span.start != at || span.end <= span.start)
                std::abort();
            at = span.end;
        }
    }
    return 0;
}
