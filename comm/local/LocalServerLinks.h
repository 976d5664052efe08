#pragma once
// The seams through which parts built elsewhere join the local data server:
// the answers of the quote families (0x01, 0x02 and 0x0A), the storage of
// received answers, and the information service's folders. Each is a plain
// function installed at start-up; while one is missing, its requests get no
// answer (or, for storage, nothing is stored).

#include <cstdint>

#include "comm/local/LocalSendDescriptor.h"
#include "core/StockCode.h"
#include "platform/base/CString.h"

class CQKDisk;

// Builds and posts (CQKDisk::PostAnswer) the answer of a request of the
// families 0x0100, 0x0200 and 0x0A00; the request is at least as long as
// its count says.
using QuoteAnswerFn = void (*)(CQKDisk& disk, const uint8_t* request, int length, int mode);
void SetQuoteAnswerBuilder(QuoteAnswerFn builder);
QuoteAnswerFn GetQuoteAnswerBuilder();

// Stores a received answer (LOCAL_SAVE_ANSWER); its result is not reported.
using AnswerStorageFn = int (*)(const LocalSendDescriptor& descriptor);
void SetAnswerStorage(AnswerStorageFn storage);
AnswerStorageFn GetAnswerStorage();

// The information service's parts used by the information-file answers.
struct InfoServiceLinks {
    // Splits an information tree line at ';' into up to four parts; a
    // missing fourth part becomes "infopath.ini".
    void (*splitInfoTreeLine)(const char* line, CString& part1, CString& part2, CString& part3, CString& part4) =
        nullptr;
    // The folder (ending in "\") of a stock's information files of the kind
    // the tree-line parts name; 0 when it is not known.
    BOOL (*buildInfoFolder)(const StockCode* stock, const char* part1, int zero, CString& folder, const char* part2,
                            const char* part3, const char* part4) = nullptr;
    // "UsrDefInfo\" below the information-data folder, created when missing.
    CString (*getUserInfoFolder)() = nullptr;
};
// Installs the links; a null entry keeps the built-in behaviour (splitting
// and the user folder as described above; no folder for buildInfoFolder).
void SetInfoServiceLinks(const InfoServiceLinks& links);
const InfoServiceLinks& GetInfoServiceLinks();
