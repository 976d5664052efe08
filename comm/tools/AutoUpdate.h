#pragma once
// The program auto-update's data and packets: the update plan the version
// check fills, the 288-byte file request (0x0401) and the batch that carries
// the requests, the user's choice in "update.ini", and the set of files
// being fetched. Each received file is checked (its stated length against
// the packet, its size and checksum when the plan gives them, a plain file
// name) and written through a temporary file into the update folder; a file
// that fails stays pending. The set is handed to nobody: when it is
// complete the user is told where it lies; nothing downloaded is run.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/CString.h"

struct VersionEntry {
    CString name;     // compared case-insensitively
    char version[16] = {};
};

// One program file to fetch; size and crc32 are 0 when the server's list
// does not give them.
struct UpdateFile {
    CString name;
    uint32_t size = 0;
    uint32_t crc32 = 0;
};

struct UpdatePlan {
    std::vector<UpdateFile> files;  // display order
    std::vector<VersionEntry> current;  // local stamps: three-character prefix, then the version
    std::vector<VersionEntry> fresh;
    std::vector<VersionEntry> lowest;
};

// The shared plan: the version check sets it before starting the update
// thread; each dialog takes a copy when it opens.
void SetUpdatePlan(const UpdatePlan& plan);
UpdatePlan GetUpdatePlan();

// The version of the name (first case-insensitive match), empty when none.
CString FindPlanVersion(const std::vector<VersionEntry>& table, const CString& name);
// The current-version cell: the text without its three-character prefix.
CString CurrentVersionCell(const CString& stamp);

// --- the user's choice ------------------------------------------------------

constexpr int UPDATE_CHOICE_NOW = 0;
constexpr int UPDATE_CHOICE_NOT_NOW = 1;
constexpr int UPDATE_CHOICE_NOT_THIS_WEEK = 2;
constexpr int UPDATE_CHOICE_NEVER = 3;

// "下次更新提示时间" for a choice confirmed at `now` (local time): 0, -1,
// the date a week later as YYYYMMDD, or nullopt to leave it as it is.
std::optional<int32_t> NextPromptValue(int choice, std::time_t now);
// Writes the choice into "update.ini" of the settings folder.
void SaveUpdateChoice(int choice, std::time_t now);
CString GetUpdateIniPath();

// --- packets ----------------------------------------------------------------

constexpr int UPDATE_REQUEST_SIZE = 288;
constexpr int UPDATE_ANSWER_DATA_AT = 280;

// The request for one file; the name is cut at 256 bytes (without a
// terminator when that long).
std::vector<uint8_t> BuildUpdateFileRequest(const CString& name, uint32_t ownerKey);
// The requests back to back behind their 16-bit lengths; empty when none.
std::vector<uint8_t> BuildBatchRequest(const std::vector<std::vector<uint8_t>>& requests);

// A file name the update may write: one plain name inside its folder.
bool IsPlainUpdateFileName(const CString& name);

// --- the files being fetched -------------------------------------------------

class UpdateDownload {
public:
    explicit UpdateDownload(CString folder) : m_folder(std::move(folder)) {}

    // Starts over with the files; returns the batch to send (empty when none).
    std::vector<uint8_t> Request(const std::vector<UpdateFile>& files);

    enum class Outcome { Ignored, Refused, Saved, Complete };
    // Handles one answer packet; status lines go to Status().
    Outcome OnAnswer(const uint8_t* packet, int length);

    const CString& Status() const { return m_status; }
    void ClearStatus() { m_status.Empty(); }
    size_t PendingCount() const { return m_pending.size(); }
    bool IsPending(const CString& name) const;
    const CString& Folder() const { return m_folder; }
    // The name of the last file saved (its list row goes).
    const CString& LastSaved() const { return m_lastSaved; }

private:
    struct Pending {
        uint32_t key;
        UpdateFile file;
    };

    CString m_folder;
    std::vector<Pending> m_pending;
    uint32_t m_nextKey = 1;
    CString m_status;
    CString m_lastSaved;
};

// The size and checksum the server's list gives for a file, as
// "<size>,<crc32 in hex>" (decimal size, 1 to 8 hex digits, an optional
// "0x"); nullopt for any other text.
struct UpdateFileCheck {
    uint32_t size = 0;
    uint32_t crc32 = 0;
};
std::optional<UpdateFileCheck> ParseUpdateFileCheck(const char* text);

// The CRC-32 (IEEE) of the bytes, as zip and most update lists give it.
uint32_t UpdateCrc32(const uint8_t* data, size_t length);
