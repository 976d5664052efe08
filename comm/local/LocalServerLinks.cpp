/*
 * Stores the functions that other parts install for the local data server. The quote builder and
 * the answer storage are single atomic pointers, null until set, so users fetch and test them. The
 * information links start with two built-in functions and are replaced entry by entry.
 */
#include "comm/local/LocalServerLinks.h"

#include <atomic>

#include "core/FolderTable.h"

namespace {

std::atomic<QuoteAnswerFn> g_quoteBuilder{nullptr};
std::atomic<AnswerStorageFn> g_storage{nullptr};

// Only the first three ';' split, so "a;b;c;d;e" gives "d;e" as its fourth part, while "a;b" gives
// an empty third part and the default fourth.
void SplitTreeLine(const char* line, CString& part1, CString& part2, CString& part3, CString& part4)
{
    CString parts[4];
    CString text = line ? line : "";
    int at = 0;
    for (int i = 0; i < 4; ++i) {
        if (at > text.GetLength())
            break;
        int end = i < 3 ? text.Find(';', at) : -1;
        if (end < 0) {
            parts[i] = text.Mid(at);
            // One past the end marks the text as used up. A position equal to the length, as after
            // the ';' of "a;", still yields one empty part.
            at = text.GetLength() + 1;
        } else {
            parts[i] = text.Mid(at, end - at);
            at = end + 1;
        }
    }
    if (parts[3].IsEmpty())
        parts[3] = "infopath.ini";
    part1 = parts[0];
    part2 = parts[1];
    part3 = parts[2];
    part4 = parts[3];
}

CString UserInfoFolder()
{
    CString folder = GetFolderPath(FOLDER_INFO_DATA) + "UsrDefInfo\\";
    CreateFolderPath(folder, TRUE);
    return folder;
}

InfoServiceLinks& Links()
{
    static InfoServiceLinks links = [] {
        InfoServiceLinks l;
        l.splitInfoTreeLine = SplitTreeLine;
        l.getUserInfoFolder = UserInfoFolder;
        return l;
    }();
    return links;
}

}  // namespace

void SetQuoteAnswerBuilder(QuoteAnswerFn builder) { g_quoteBuilder = builder; }
QuoteAnswerFn GetQuoteAnswerBuilder() { return g_quoteBuilder; }
void SetAnswerStorage(AnswerStorageFn storage) { g_storage = storage; }
AnswerStorageFn GetAnswerStorage() { return g_storage; }

void SetInfoServiceLinks(const InfoServiceLinks& links)
{
    InfoServiceLinks& current = Links();
    current.splitInfoTreeLine = links.splitInfoTreeLine ? links.splitInfoTreeLine : SplitTreeLine;
    // This entry has no built-in function, so a null here removes an earlier one and users must
    // test it.
    current.buildInfoFolder = links.buildInfoFolder;
    current.getUserInfoFolder = links.getUserInfoFolder ? links.getUserInfoFolder : UserInfoFolder;
}

const InfoServiceLinks& GetInfoServiceLinks() { return Links(); }
