#include "core/MemoIndex.h"

#include <cstring>
#include <memory>

#include "core/FolderTable.h"
#include "platform/base/File.h"

void FreeMemoIndex(CPtrArray* records)
{
    if (!records)
        return;
    for (void* p : *records)
        delete[] static_cast<uint8_t*>(p);
    records->RemoveAll();
}

int LoadMemoIndex(const StockCode* code, CPtrArray* out)
{
    if (!out)
        return 0;
    FreeMemoIndex(out);
    if (!code)
        return 0;
    CString text = code->GetCode();
    text.TrimRight(' ');
    if (text.IsEmpty())
        return 0;
    CString path = GetFolderPath(FOLDER_MEMO) + text + "\\" + text + ".idx";
    try {
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary))
            return 0;
        ULONGLONG count = file.GetLength() / MEMO_INDEX_RECORD_SIZE;
        for (ULONGLONG i = 0; i < count; ++i) {
            auto record = std::make_unique<uint8_t[]>(MEMO_INDEX_RECORD_SIZE);
            if (file.Read(record.get(), MEMO_INDEX_RECORD_SIZE) != MEMO_INDEX_RECORD_SIZE)
                break;  // a short read drops that record
            // The folder is the code's; a memo names its market in its
            // first two bytes (0: every market's).
            uint16_t market = 0;
            std::memcpy(&market, record.get(), sizeof(market));
            if (market != 0 && market != code->m_wMarket)
                continue;
            out->Add(record.release());
        }
    } catch (const CException&) {
        // Unreadable: what was read stays.
    }
    return out->GetSize();
}
