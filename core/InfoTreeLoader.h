#pragma once
// The information tree loader: after logging in, the information service
// sends its configuration as one ini text (the tree of information items,
// the paths of information files, the quote-server lists, the commentary
// settings, the home page, external links and the user's viewing rights).
// The loader writes it out into the settings files on a worker thread and
// tells a window when it is done. Also two small readers of the tree.

#include <atomic>
#include <cstdint>

#include "platform/base/Array.h"
#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// Offsets of an information answer.
constexpr int INFO_ANSWER_STATUS = 16;   // s16; negative: an error answer
constexpr int INFO_ANSWER_LENGTH = 20;   // s32 body length
constexpr int INFO_ANSWER_BODY = 24;     // the ini text (GBK)
constexpr uint16_t INFO_ANSWER_TREE = 0x0102;

// Allocated and owned by the starter.
struct InfoTreeLoadParams {
    const uint8_t* m_pAnswer = nullptr;   // replaced by the loader's own copy
    // Bytes readable at m_pAnswer; 0 trusts the answer's body length.
    int32_t m_nAnswerLength = 0;
    CString* m_pHomePage = nullptr;
    CStringArray* m_pExpressList = nullptr;
    CStringArray* m_pGroupList = nullptr;
    int32_t* m_pClass = nullptr;
    HWND m_hNotifyWnd = nullptr;
    UINT m_nNotifyMessage = 0;
    // 1 while the starter waits, 2 once the loader no longer needs its answer.
    std::atomic<int32_t> m_nState{0};
    uint8_t m_event[36] = {};
    int32_t m_nFlags[2] = {};
};

// Starts the loader thread and waits (20 ms rounds) until it has copied the
// answer; returns at once when the thread cannot be created.
void StartInfoTreeLoader(InfoTreeLoadParams* params);
// The thread procedure; returns 0. The completion notice is
// SendMessage(notify window, message, message + 112, params).
DWORD InfoTreeLoaderThread(void* params);
// Writes the files of the answer (length: readable bytes, 0 trusts the body
// length); 0 for a null answer or an error status, else 1.
int DistributeInfoTree(const uint8_t* answer, int length, CString* homePage, CStringArray* expressList,
                       CStringArray* groupList, int32_t* classTarget);

// Names of the sections of the settings folder's "InfoTree.ini" that
// contain "网上个股资料"; returns their number.
int ListWebStockInfoSections(CStringArray& out);
// Empties out, then appends the keys of every named section of
// "InfoTree.ini"; returns the number of keys.
int ReadKeysOfSections(const CStringArray& sections, CStringArray& out);
// 1 when "InfoTree.ini" holds such a section with at least one key.
int HasWebStockInfo();

// What the loader needs of the information service and of the server-site
// configuration, installed by those parts; a missing entry is skipped.
struct InfoTreeLinks {
    // Stores the current information provider (save: also in the profile).
    void (*setCurrentInfoProvider)(const char* name, BOOL save) = nullptr;
    // Replaces "Communication.ini" by a file holding only its common record.
    void (*resetServerLists)() = nullptr;
    // Stores a server site named name (also its section) for a channel.
    void (*writeServer)(int channel, const char* name, const char* host, int port, const char* part3,
                        const char* part4) = nullptr;
    // Makes the named site the channel's current server.
    void (*setCurrentServer)(int channel, const char* name) = nullptr;
};
void SetInfoTreeLinks(const InfoTreeLinks& links);
const InfoTreeLinks& GetInfoTreeLinks();
