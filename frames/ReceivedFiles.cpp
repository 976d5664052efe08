/*
 * Checks answers received from a server and turns them into files on disk. Each save function
 * tests the header and the stated data length against the bytes that arrived, then hands the
 * payload to WriteReceivedFile. Archives are unpacked afterwards, and their "LastUpdated" stamp
 * goes into the profile only once unpacking has succeeded. Libraries are stored in a split layout
 * that GetLibraryVersion reads back, so the two must change together. An empty returned path means
 * that no file was written.
 */
#include "frames/ReceivedFiles.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "comm/local/InfoServiceParts.h"
#include "comm/local/PackruneLib.h"
#include "core/FolderTable.h"
#include "core/MarketTable.h"
#include "core/RunLog.h"
#include "platform/base/File.h"
#include "platform/base/FileReplace.h"
#include "platform/window/WinApp.h"
#include "draw/base/PacketFields.h"
#include "draw/base/PublicData.h"

namespace {

// The folders the user's archives unpack into (the archive requests name
// them), and the one of the library files.
constexpr int kArchiveFolders[] = {FOLDER_MARKET_BLOCK2, FOLDER_SETTING, FOLDER_SELF_DIR, FOLDER_FACE,
                                   FOLDER_SPLIT_DIR, FOLDER_SPLIT_RESTORE, FOLDER_SPLIT_SETTING,
                                   FOLDER_EXTERN_DLL, FOLDER_SPLIT_STOCK_POOL};

// The text may fill its whole field without a closing zero, so strnlen stops at the field size.
// The caller must already have checked that the field lies inside the answer.
CString FieldText(const uint8_t* answer, int offset, int size)
{
    const char* text = reinterpret_cast<const char*>(answer + offset);
    CString name(text, static_cast<int>(strnlen(text, static_cast<size_t>(size))));
    name.Trim();
    return name;
}

void Refuse(const char* what, const CString& name, int length)
{
    CString line;
    line.Format("服务器文件被拒绝 (%s): \"%s\", 长度 %d", what, name.GetString(), length);
    WriteErrorLog(MODULE_PROGRAM, "ReceivedFiles", __LINE__, line);
}

// The data of a data-file answer, NULL when its length runs past the answer.
const uint8_t* DataOf(const uint8_t* answer, int length, int32_t* dataLength)
{
    // A short answer leaves *dataLength untouched, while a bad length is stored before the
    // refusal. SaveSystemBlocks needs that stored value to recognise a stated length of 0.
    if (!answer || length < DATA_FILE_DATA)
        return nullptr;
    *dataLength = ReadI32(answer + DATA_FILE_LENGTH);
    // The header is known to fit by now, so the subtraction cannot go negative: a 500-byte answer
    // may state at most 80 data bytes.
    if (*dataLength <= 0 || *dataLength > length - DATA_FILE_DATA)
        return nullptr;
    return answer + DATA_FILE_DATA;
}

bool EndsWithNoCase(const CString& text, const char* tail)
{
    const int n = static_cast<int>(std::strlen(tail));
    return text.GetLength() >= n && text.Right(n).CompareNoCase(tail) == 0;
}

}  // namespace

CString WriteReceivedFile(const uint8_t* data, int length, const CString& path)
{
    if (!data || length <= 0)
        return CString();
    const CString target = path.IsEmpty() ? GetFolderPath(FOLDER_SETTING) + "temp.txt" : path;
    if (!ReplaceFileContent(target.GetString(), data, static_cast<size_t>(length)))
        return CString();
    return target;
}

CString SaveExpressFile(const uint8_t* answer, int length)
{
    if (!answer || length < EXPRESS_DATA) {
        Refuse("express", CString(), length);
        return CString();
    }
    const CString name = FieldText(answer, EXPRESS_NAME, EXPRESS_NAME_SIZE);
    const int32_t dataLength = ReadI32(answer + EXPRESS_LENGTH);
    // A stated length of 0 passes here; for a ".fun" file WriteReceivedFile then writes nothing.
    if (!IsPlainFileName(name) || dataLength < 0 || dataLength > length - EXPRESS_DATA) {
        Refuse("express", name, dataLength);
        return CString();
    }
    const uint8_t* data = answer + EXPRESS_DATA;
    const CString path = GetFolderPath(FOLDER_EXTERN_DLL) + name;
    if (EndsWithNoCase(name, ".fun"))
        return WriteReceivedFile(data, dataLength, path);

    // A library: both halves, each after its length and followed by the
    // descriptor (the answer's first bytes; the second copy as received).
    std::vector<uint8_t> received(EXPRESS_DESCRIPTOR, 0);
    // The descriptor is 285 bytes but the data starts at 284, so it takes in the first data byte.
    // An answer of exactly 284 bytes leaves that last byte zero.
    std::memcpy(received.data(), answer, static_cast<size_t>(std::min(length, EXPRESS_DESCRIPTOR)));
    std::vector<uint8_t> descriptor = received;
    // With more than 256 data bytes, the text at the start of the data replaces the name, in the
    // first descriptor only. Copying at most 255 characters into the cleared field keeps a closing
    // zero. Bytes before 24 stay as received, so the version at byte 20 is the same in both
    // descriptors.
    if (dataLength > EXPRESS_NAME_SIZE) {
        std::fill(descriptor.begin() + EXPRESS_NAME, descriptor.begin() + EXPRESS_NAME + EXPRESS_NAME_SIZE, 0);
        const char* text = reinterpret_cast<const char*>(data);
        const size_t textLength = strnlen(text, static_cast<size_t>(EXPRESS_NAME_SIZE - 1));
        std::memcpy(descriptor.data() + EXPRESS_NAME, text, textLength);
    }
    // An odd byte goes to the second half: 5 data bytes split into 2 and 3, and the stored file is
    // 4 + 2 + 285 + 4 + 3 + 285 = 583 bytes.
    const uint32_t first = static_cast<uint32_t>(dataLength / 2);
    const uint32_t second = static_cast<uint32_t>(dataLength) - first;
    std::vector<uint8_t> stored;
    auto append = [&stored](const void* bytes, size_t size) {
        const auto* p = static_cast<const uint8_t*>(bytes);
        stored.insert(stored.end(), p, p + size);
    };
    append(&first, 4);
    append(data, first);
    append(descriptor.data(), descriptor.size());
    append(&second, 4);
    append(data + first, second);
    append(received.data(), received.size());
    return WriteReceivedFile(stored.data(), static_cast<int>(stored.size()), path);
}

uint32_t GetLibraryVersion(const CString& name)
{
    if (!EndsWithNoCase(name, ".dll") || !IsPlainFileName(name))
        return 0;
    CFile file;
    if (!file.Open(GetFolderPath(FOLDER_EXTERN_DLL) + name, CFile::modeRead | CFile::typeBinary | CFile::shareDenyNone))
        return 0;
    const auto fileLength = static_cast<long long>(file.GetLength());
    uint32_t half = 0;
    // A first half of 0 counts as no version, which is also the result for a library saved from
    // fewer than 2 data bytes.
    if (file.Read(&half, 4) != 4 || half == 0 || static_cast<long long>(half) > fileLength)
        return 0;
    // The first descriptor follows the length and the half: with a half of 1000 bytes it starts at
    // 1004.
    file.Seek(4 + static_cast<long long>(half), CFile::begin);
    uint8_t descriptor[EXPRESS_DESCRIPTOR];
    if (file.Read(descriptor, EXPRESS_DESCRIPTOR) != EXPRESS_DESCRIPTOR)
        return 0;
    uint32_t version;
    std::memcpy(&version, descriptor + 20, 4);
    return version;
}

CString SaveDataFileAnswer(const uint8_t* answer, int length)
{
    int32_t dataLength = 0;
    const uint8_t* data = DataOf(answer, length, &dataLength);
    // Name and folder are read even when the data is refused, as long as the header is complete,
    // so that the log line can show the name.
    const CString name = answer && length >= DATA_FILE_DATA ? FieldText(answer, DATA_FILE_NAME, DATA_FILE_NAME_SIZE)
                                                            : CString();
    const int folder = answer && length >= DATA_FILE_DATA ? ReadI32(answer + DATA_FILE_FOLDER) : -1;
    const bool knownFolder = std::find(std::begin(kArchiveFolders), std::end(kArchiveFolders), folder) !=
                             std::end(kArchiveFolders);
    if (!data || !IsPlainFileName(name) || !knownFolder) {
        Refuse("data file", name, dataLength);
        return CString();
    }
    const CString saved = WriteReceivedFile(data, dataLength, GetFolderPath(FOLDER_SETTING) + name);
    if (saved.IsEmpty())
        return saved;
    // A failed unpacking records no stamp but still returns the path, because the archive itself
    // has been saved.
    if (GetPackruneLib()->UnZip(saved, GetFolderPath(folder)) && AfxGetApp())
        AfxGetApp()->WriteProfileInt("LastUpdated", name, ReadI32(answer + DATA_FILE_STAMP));
    return saved;
}

CString SaveSystemBlocks(const uint8_t* answer, int length)
{
    int32_t dataLength = 0;
    const uint8_t* data = DataOf(answer, length, &dataLength);
    // DataOf returns NULL both for an empty file and for a bad answer. Only a complete header with
    // a length of 0 passes without a log line; a short answer also leaves dataLength at 0, hence
    // the extra tests.
    if (!data) {
        // An empty file is the server's word that the stored blocks are current.
        if (dataLength != 0 || !answer || length < DATA_FILE_DATA)
            Refuse("system blocks", "sysblock", dataLength);
        return CString();
    }
    const CString saved = WriteReceivedFile(data, dataLength, GetFolderPath(FOLDER_SETTING) + "sysblock");
    if (saved.IsEmpty() || !GetPackruneLib()->UnZip(saved, GetFolderPath(FOLDER_MARKET_BLOCK)))
        return saved;
    // The block-index market follows the new blocks; the stamp tells the
    // server at the next login that they are here.
    GetPublicData()->InitBlockIndexMarket(1);
    if (const CMarketData* shanghai = GetMarketInfo(0x1100); shanghai && AfxGetApp())
        AfxGetApp()->WriteProfileInt("LastUpdated", "sysblock", shanghai->m_nTradeDate);
    return saved;
}
