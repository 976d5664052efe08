// Fuzz entry of the formula editor's readers of user text: a value of
// FomulaDefault.cfg (a file the user may edit) read back into a source, and
// any source scanned by the editor's colouring, partial and whole; the
// spans must cover the text in order.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formgate/editor/FormulaDefaultEntry.h"
#include "formgate/editor/ScriptEditViewFormula.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const CString text(std::string(reinterpret_cast<const char*>(data), size));
    const CString source = FormulaDefaultEntry::Decode(text);
    // What a source writes reads back as the same lines (a profile value
    // holds no line break of its own).
    const bool oneLine = text.str().find_first_of("\r\n") == std::string::npos;
    if (oneLine && FormulaDefaultEntry::Decode(FormulaDefaultEntry::Encode(source)) != source)
        std::abort();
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
