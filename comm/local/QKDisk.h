#pragma once
// One connection of the local data server, which answers the request packets
// of the pages from the files on disk exactly as a quote server answers
// them and delivers each answer to its owner window inside the send call.
// Default-constructed (no owner) it is the program's reader of local history
// data.

#include <cstdint>
#include <memory>
#include <vector>

#include "comm/local/KLineRequest.h"
#include "core/KLineRecord.h"
#include "core/StockInfo.h"
#include "platform/base/CString.h"
#include "platform/base/File.h"
#include "platform/base/WinTypes.h"

// The answer buffer of the answer builders: every answer starts all-zero.
class PacketBuffer {
public:
    PacketBuffer() = default;
    PacketBuffer(const PacketBuffer&) = delete;
    PacketBuffer& operator=(const PacketBuffer&) = delete;
    ~PacketBuffer() { Free(); }

    // Frees what it held, then takes size zero-filled bytes; null for a size
    // of 0 or less or when the memory cannot be had.
    uint8_t* Alloc(int size);
    // The same without the fill, for a caller that writes every byte.
    uint8_t* AllocToWrite(int size);
    void Free();

    uint8_t* Data() const { return m_pData.get(); }
    int Size() const { return m_nSize; }
    // Writes a value at offset; offsets outside the buffer are ignored.
    template <class T>
    void Put(int offset, const T& value)
    {
        PutBytes(offset, &value, static_cast<int>(sizeof(T)));
    }
    void PutBytes(int offset, const void* bytes, int count);

private:
    std::unique_ptr<uint8_t[]> m_pData;
    int m_nSize = 0;
};

// The base of the local readers: the local data server's connection and the
// keyed record files of the data installation.
class CQKDiskBase {
public:
    virtual ~CQKDiskBase() = default;
    virtual BOOL Open(const char* path, BOOL* flag) = 0;
    // Every record of the history file the request names (stock at +20,
    // request type as kind); the request holds at least 28 bytes.
    virtual KLineBuffer* ReadDayRecords(const uint8_t* request, int unit) = 0;
};

class CQKDisk : public CQKDiskBase {
public:
    // A reader instance: no owner, the data roots are those already set.
    CQKDisk();
    // A connection: answers go to owner with message; sets up the data roots
    // on first use.
    CQKDisk(HWND owner, UINT message);
    ~CQKDisk() override;

    BOOL Open(const char* path, BOOL* flag) override { return TRUE; }
    KLineBuffer* ReadDayRecords(const uint8_t* request, int unit) override;

    // --- the answer road --------------------------------------------------

    // Answers a single request or a BatchRequest; 0 only for a batch whose
    // sizes do not fit in length (then nothing is answered), else 1.
    int AnswerPacket(const uint8_t* packet, int length, int mode);
    // Answers one request; -2 when it is shorter than its count says, 0 when
    // it gets no answer, 1 when an answer was built.
    int AnswerRequest(const uint8_t* request, int length, int mode);
    // Delivers one answer to the owner: two "PYM Comm Data" sends (data
    // state 1, then 4) with a copy that lives only during the sends.
    void PostAnswer(const uint8_t* answer, int length);
    // The same sends over bytes the server built for this answer alone,
    // which the owner may read during the sends: no copy.
    void SendAnswer(uint8_t* answer, int length);
    // SendMessage to the owner when it still exists; else 0.
    LRESULT SendToOwner(WPARAM wParam, void* event);
    // The answer header: the request's type, serial, owner key and stock.
    static void CopyAnswerHeader(uint8_t* answer, const uint8_t* request);
    // Null request: false; with a type, the request must have it; a positive
    // count must give count * 8 >= minimum, a negative one |count| >= minimum.
    static bool IsValidRequest(const uint8_t* request, int minimum, int type);

    // --- K-lines -----------------------------------------------------------

    // 40-byte records for the stock and period of a K-line request (body at
    // +20), merged to the period asked for: mode 1 and 2 read the whole
    // file (2 refuses bars to leave out), other modes the window the body
    // names. Null when nothing could be read.
    KLineBuffer* ReadKLine(const uint8_t* request, int length, int mode, int flag);
    // The bars of a K-line request as an answer carries them: every record
    // of the file (read as mode 2 reads), in the period it holds, read
    // straight into a fresh buffer after headerSize bytes that the caller
    // fills, as 32-byte items. The number of items, 0 for none (then the
    // buffer may hold anything).
    int ReadKLineItems(const uint8_t* request, int length, PacketBuffer& buffer, int headerSize);
    // All day K-lines of a stock.
    KLineBuffer* LoadStockDayData(const CStockInfo* stock);
    // The K-lines of the request's stock from the shared K-line memory.
    KLineBuffer* ReadSharedKLine(const uint8_t* request, int length, int mode, int flag);

    // The connection handle (0 for a reader instance).
    uint32_t GetHandle() const { return m_dwHandle; }
    void SetHandle(uint32_t handle) { m_dwHandle = handle; }
    HWND GetOwner() const { return m_hOwner; }
    // A closed connection posts nothing more.
    void MarkClosed() { m_bClosed = true; }

private:
    void AnswerMinutes(const uint8_t* request, int length, uint16_t type);
    void AnswerDayTrend(const uint8_t* request, int length);
    void AnswerTicks(const uint8_t* request, int length, uint16_t type);
    void AnswerTicks16(const uint8_t* request, int length);
    void AnswerDetail(const uint8_t* request, int length);
    void AnswerLastTicks(const uint8_t* request, int length);
    void AnswerKLine(const uint8_t* request, int length);
    // Opens the history file of a K-line body at the first record a read of
    // the mode covers, and counts the records it covers; false when there is
    // nothing to read.
    // May throw the file's exceptions.
    bool OpenKLineRecords(const KLineRequestBody& body, int mode, CFile& file, int& count);
    // 0x0606: the day's statistics of the stock at +20 (68 bytes): its quote,
    // its trades and its day bars' averages, highs and lows; zeros for what
    // the root does not hold.
    void AnswerDayStatistics(const uint8_t* request, int length);
    void AnswerFinance(const uint8_t* request, int length);
    void AnswerInfoFile(const uint8_t* request, int length, uint16_t type);
    void AnswerMassData(const uint8_t* request, int length);
    // Sends an answer built in a fresh buffer; the caller frees it.
    void PostBuffer(PacketBuffer& buffer) { SendAnswer(buffer.Data(), buffer.Size()); }

    std::unique_ptr<CFile> m_pFile;   // an open history file; none while answering
    CString m_strText;
    uint8_t m_byKind = 2;
    int m_bSharedCodeList = 0;        // the shared memory's code list has been loaded
    HWND m_hOwner = nullptr;
    UINT m_nMessage = 0;
    std::vector<uint8_t> m_scratch;
    uint32_t m_dwHandle = 0;
    bool m_bClosed = false;
};
