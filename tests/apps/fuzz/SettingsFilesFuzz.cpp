// Fuzz entry of the tools' and tab settings' user files: the futures
// calculator's contract table ("FuturesCalc.ini"), a memo's body and the
// tab definitions of a report tab section or a list's lines. The first
// input byte picks the reader; the rest is the file. What reads and writes
// back must read again the same.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "blocks/TukTabManageSet.h"
#include "core/FolderTable.h"
#include "core/IniAccess.h"
#include "core/SplitString.h"
#include "platform/base/PathMap.h"
#include "platform/base/TextEncoding.h"
#include "settings/tools/DlgFuturesCalc.h"
#include "settings/tools/MemoFiles.h"
#include "tests/apps/fuzz/FuzzDataRoot.h"
#include "tests/support/FuzzCheck.h"

namespace {

using fuzz_root::Setting;

void Prepare() { fuzz_root::Prepare("settings"); }

void WriteFile(const CString& path, const std::string& bytes)
{
    std::ofstream(ToNativePath(path.GetString()), std::ios::binary | std::ios::trunc) << bytes;
}

// The table as its contracts' names and rates.
std::vector<std::string> Contracts(FuturesSettings& settings)
{
    std::vector<std::string> rows;
    for (int i = 0; i < settings.Count(); ++i) {
        const FuturesContract* c = settings.Get(i);
        char row[160];
        std::snprintf(row, sizeof row, "%.3f;%.3f;%f;%d;%.3f;%d", c->marginRate, c->fee, c->unit, c->feeKind,
                      c->t0Fee, c->t0FeeKind);
        rows.push_back(std::string(c->name.GetString()) + "=" + row);
    }
    return rows;
}

// Saved once, the table reads back to itself: saved again, the same contracts.
void FuturesTable(const std::string& bytes)
{
    const CString path = Setting("FuturesCalc.ini");
    WriteFile(path, bytes);
    { FuturesSettings settings(path); }
    std::vector<std::string> once;
    {
        FuturesSettings settings(path);
        once = Contracts(settings);
    }
    FuturesSettings settings(path);
    FUZZ_CHECK(Contracts(settings) == once);
}

void MemoBody(const std::string& bytes)
{
    const CString path = Setting("memo-body.txt");
    WriteFile(path, bytes);
    // Written back as the memo window writes it, once saved the text reads
    // the same at every later save (a byte that is no character is saved
    // as a stand-in the first time).
    WriteFile(path, Utf8ToGbk(ReadMemoBody(path).GetString()));
    const CString saved = ReadMemoBody(path);
    WriteFile(path, Utf8ToGbk(saved.GetString()));
    FUZZ_CHECK(ReadMemoBody(path) == saved);
}

void TabSections(const std::string& bytes)
{
    const CString path = Setting("ReportTabUsr.ini");
    WriteFile(path, bytes);
    CStringArray sections;
    ReadIniSectionKeys(nullptr, sections, path);
    for (INT_PTR i = 0; i < sections.GetSize() && i < 8; ++i)
        for (const auto& [name, entry] : ReadTabSection(sections[i], path)) {
            TabEntry again;
            FUZZ_CHECK(TabEntryOfValue(entry.value, &again) && again.code == entry.code);
        }
    CStringArray lines;
    SplitString(CString(bytes.c_str()), "\r\n", lines);
    for (const auto& [name, entry] : TabEntriesOfLines(lines))
        FUZZ_CHECK(name.Find('=') < 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 18))
        return 0;
    Prepare();
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0: FuturesTable(bytes); break;
    case 1: MemoBody(bytes); break;
    default: TabSections(bytes); break;
    }
    return 0;
}
