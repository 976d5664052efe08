/*
 * Stores and loads binary data through a buffer in front of a file, from plain numbers up to whole
 * object graphs. An archive works in one direction only, and the checks at the start of the calls
 * enforce it. Numbers, counts and strings are the base on which class records and objects are
 * written. Each class and object gets an index when first met, and later mentions store just that
 * index; loading must therefore meet them in the same order as storing. Close or Flush has to run
 * for the last buffered bytes to reach the file.
 */
#include "platform/base/Archive.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/base/File.h"
#include "platform/base/TextEncoding.h"

static_assert(std::endian::native == std::endian::little, "archive values are stored in memory order");

namespace {

// Tags of the object scheme. Class records and objects share one index
// space, counted from 1 in the order the archive first meets them; index 0
// is the null object.
constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;  // followed by the class reference
constexpr WORD kClassTag = 0x8000;     // ORed into the index of a known class
constexpr WORD kBigObjectTag = 0x7FFF; // followed by a u32 tag
constexpr DWORD kBigClassTag = 0x80000000u;
// Keeps each index well below the top bit, which marks a class in the 32-bit tag.
constexpr DWORD kMaxMapCount = 0x3FFFFFFEu;

// Length prefix of the string form.
constexpr BYTE kLongStringByte = 0xFF;
// Because this value is reserved, a length of 0xFFFE cannot be stored in the 16-bit form and moves
// on to the 32-bit one.
constexpr WORD kWideStringMarker = 0xFFFE;
constexpr WORD kHugeStringWord = 0xFFFF;

// Count form.
constexpr WORD kBigCountWord = 0xFFFF;

// Longest class name a class reference may carry; a longer one is damage.
constexpr WORD kMaxClassNameLength = 64;

// Strings and blocks are read in steps of this size, so a damaged length
// meets the end of the data before it can ask for a huge allocation.
constexpr size_t kReadStep = 64 * 1024;

// The buffer must hold at least one whole fixed-width value of 8 bytes, or Put and Get could not
// work.
constexpr size_t kMinBufferSize = 128;

const char* CauseText(int cause)
{
    switch (cause) {
    case CArchiveException::none: return "no error";
    case CArchiveException::genericException: return "unrecognised archive data";
    case CArchiveException::readOnly: return "writing to an archive opened for loading";
    case CArchiveException::endOfFile: return "unexpected end of archive";
    case CArchiveException::writeOnly: return "reading from an archive opened for storing";
    case CArchiveException::badIndex: return "bad object or class index in archive";
    case CArchiveException::badClass: return "unknown or unexpected class in archive";
    case CArchiveException::badSchema: return "archive holds an object of another schema";
    default: return "archive error";
    }
}

std::string ExceptionText(int cause, LPCSTR fileName)
{
    std::string text = CauseText(cause);
    // A null or empty file name leaves just the cause; otherwise the text reads like "unexpected
    // end of archive: name".
    if (fileName && *fileName) {
        text += ": ";
        text += fileName;
    }
    return text;
}

// The module whose class records a load should prefer: the requested
// class's, unless that is the platform's own CObject (no hint then).
const void* PreferredModuleFor(const CRuntimeClass* requested)
{
    if (!requested || requested == RUNTIME_CLASS(CObject))
        return nullptr;
    return TmModuleOf(requested);
}

}  // namespace

CArchiveException::CArchiveException(int cause, LPCSTR lpszArchiveName)
    : CException(ExceptionText(cause, lpszArchiveName)), m_cause(cause), m_strFileName(lpszArchiveName)
{
}

struct CArchive::LoadEntry {
    // Failed marks an object whose loading threw. Its slot stays in the table, so the indexes
    // after it do not shift.
    enum class Kind : uint8_t { Null, Class, Object, Failed };
    Kind kind;
    void* ptr;    // CRuntimeClass* or CObject*
    UINT schema;  // class entries: the schema stored with the class
};

struct CArchive::ObjectMaps {
    // Store mode: index of every class record and object written so far.
    std::unordered_map<const void*, DWORD> stored;
    // Starts at 1 because 0 is the null object; in load mode the null entry placed first in the
    // list has the same effect.
    DWORD nextIndex = 1;
    // Load mode: what each index names; entry 0 is the null object.
    std::vector<LoadEntry> loaded{{LoadEntry::Kind::Null, nullptr, 0}};
};

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf)
    : m_pFile(pFile), m_nMode(nMode),
      m_bufSize(std::max(kMinBufferSize, static_cast<size_t>(std::max(nBufSize, 0))))
{
    // Thrown before the buffer is allocated. A size of 0 or less gives 128 bytes, and 4096 stays
    // 4096.
    if (!pFile)
        throw CInvalidArgException();
    m_buffer = std::make_unique<BYTE[]>(m_bufSize);
}

CArchive::~CArchive()
{
    // With bNoFlushOnDelete set, buffered data is dropped instead of written. A caller who must
    // know whether the last write worked has to call Close before the archive is destroyed.
    if (m_pFile && !(m_nMode & bNoFlushOnDelete)) {
        try {
            Close();
        } catch (...) {
            // A destructor cannot report; Close reports to callers who ask.
        }
    }
    // After a failed Close the file pointer and the unwritten bytes are still there; this lets go
    // of both.
    Abort();
}

void CArchive::Throw(int cause) const
{
    // Works without a file too, so the checks can use it on an archive that is already closed.
    const CString path = m_pFile ? m_pFile->GetFilePath() : CString();
    throw CArchiveException(cause, path);
}

void CArchive::CheckStoring() const
{
    // A closed or aborted archive has no file and fails here, before the direction is looked at.
    if (!m_pFile)
        Throw(CArchiveException::genericException);
    if (!IsStoring())
        Throw(CArchiveException::readOnly);
}

void CArchive::CheckLoading() const
{
    if (!m_pFile)
        Throw(CArchiveException::genericException);
    if (!IsLoading())
        Throw(CArchiveException::writeOnly);
}

BOOL CArchive::IsBufferEmpty() const
{
    // While loading, the unread bytes lie from m_cur to m_max; while storing, the bytes waiting to
    // be written lie from 0 to m_cur and m_max plays no part.
    return IsLoading() ? m_cur == m_max : m_cur == 0;
}

// ---- buffer ----------------------------------------------------------------

void CArchive::WriteBuffer()
{
    if (m_cur > 0) {
        m_pFile->Write(m_buffer.get(), static_cast<UINT>(m_cur));
        m_cur = 0;
    }
}

void CArchive::FillBuffer(size_t nBytes)
{
    // Moves the unread tail to the front to make room. With a 128-byte buffer, m_cur 125 and m_max
    // 128, a 4-byte value finds 3 bytes left: they move to the start and up to 125 more are read
    // behind them.
    if (m_cur > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_cur, m_max - m_cur);
        m_max -= m_cur;
        m_cur = 0;
    }
    // nBytes must not exceed the buffer size, or the read would end up asking for 0 bytes and be
    // taken for the end of the file. A short read just goes round again.
    while (m_max < nBytes) {
        const UINT got = m_pFile->Read(m_buffer.get() + m_max, static_cast<UINT>(m_bufSize - m_max));
        if (got == 0)
            Throw(CArchiveException::endOfFile);
        m_max += got;
    }
}

void CArchive::Flush()
{
    if (!m_pFile)
        return;
    if (IsLoading()) {
        // Give back what was read ahead, so the file continues where the
        // archive stopped.
        if (m_max > m_cur)
            m_pFile->Seek(-static_cast<LONGLONG>(m_max - m_cur), CFile::current);
        m_cur = m_max = 0;
    } else {
        WriteBuffer();
    }
}

void CArchive::Close()
{
    // If the flush throws, m_pFile stays set and the archive is not closed. The file itself is
    // left open for its owner.
    Flush();
    m_pFile = nullptr;
}

void CArchive::Abort()
{
    // Nothing is written and nothing read ahead is given back, so the file position may lie beyond
    // what was used.
    m_pFile = nullptr;
    m_cur = m_max = 0;
}

UINT CArchive::Read(void* lpBuf, UINT nMax)
{
    CheckLoading();
    BYTE* out = static_cast<BYTE*>(lpBuf);
    size_t done = 0;
    // A short count, not an exception, tells of the end of the data, so callers have to compare it
    // with what they asked for.
    while (done < nMax) {
        if (m_cur == m_max) {
            m_cur = m_max = 0;
            const size_t want = nMax - done;
            // With a 4096-byte buffer holding 96 unread bytes, a request for 10000 takes those 96
            // first, and the other 9904 are read past the buffer. Only an empty buffer may be
            // bypassed, or bytes would come out of order.
            if (want >= m_bufSize) {
                // Large blocks go straight to the caller's memory.
                const UINT got = m_pFile->Read(out + done, static_cast<UINT>(want));
                if (got == 0)
                    break;
                done += got;
                continue;
            }
            const UINT got = m_pFile->Read(m_buffer.get(), static_cast<UINT>(m_bufSize));
            if (got == 0)
                break;
            m_max = got;
        }
        const size_t n = std::min<size_t>(nMax - done, m_max - m_cur);
        std::memcpy(out + done, m_buffer.get() + m_cur, n);
        m_cur += n;
        done += n;
    }
    return static_cast<UINT>(done);
}

void CArchive::Write(const void* lpBuf, UINT nMax)
{
    CheckStoring();
    if (nMax == 0)
        return;
    // Compared by subtraction, which cannot overflow because m_cur is at most m_bufSize.
    if (nMax > m_bufSize - m_cur) {
        // Older bytes must reach the file first to keep the order. With 100 of 128 bytes used, a
        // block of 50 flushes the 100 and then starts the buffer anew, while a block of 200
        // flushes and goes straight to the file.
        WriteBuffer();
        if (nMax >= m_bufSize) {
            m_pFile->Write(lpBuf, nMax);
            return;
        }
    }
    std::memcpy(m_buffer.get() + m_cur, lpBuf, nMax);
    m_cur += nMax;
}

// ---- fixed-width values ----------------------------------------------------

template <class T>
CArchive& CArchive::Put(T value)
{
    CheckStoring();
    // A value is not split over two buffers: if it does not fit whole, the buffer is written out
    // first.
    if (m_bufSize - m_cur < sizeof(T))
        WriteBuffer();
    std::memcpy(m_buffer.get() + m_cur, &value, sizeof(T));
    m_cur += sizeof(T);
    return *this;
}

template <class T>
CArchive& CArchive::Get(T& value)
{
    CheckLoading();
    // Fewer bytes than the value needs may still be unread; FillBuffer keeps them and adds the
    // rest, or throws at the end of the file.
    if (m_max - m_cur < sizeof(T))
        FillBuffer(sizeof(T));
    std::memcpy(&value, m_buffer.get() + m_cur, sizeof(T));
    m_cur += sizeof(T);
    return *this;
}

// A bool takes one byte, 0 or 1; on loading any nonzero byte counts as true.
CArchive& CArchive::operator<<(bool b) { return Put<BYTE>(b ? 1 : 0); }
CArchive& CArchive::operator<<(char ch) { return Put(ch); }
CArchive& CArchive::operator<<(signed char ch) { return Put(ch); }
CArchive& CArchive::operator<<(BYTE by) { return Put(by); }
CArchive& CArchive::operator<<(short w) { return Put(w); }
CArchive& CArchive::operator<<(WORD w) { return Put(w); }
CArchive& CArchive::operator<<(int i) { return Put(i); }
CArchive& CArchive::operator<<(UINT u) { return Put(u); }
// Stored in the width that long has in the present build, so the loading side must use the same
// width.
CArchive& CArchive::operator<<(long l) { return Put(l); }
CArchive& CArchive::operator<<(unsigned long l) { return Put(l); }
CArchive& CArchive::operator<<(long long l) { return Put(l); }
CArchive& CArchive::operator<<(unsigned long long l) { return Put(l); }
CArchive& CArchive::operator<<(float f) { return Put(f); }
CArchive& CArchive::operator<<(double d) { return Put(d); }
// Goes through the string form, with a length prefix and GBK text, unlike WriteString, which
// writes the bare bytes.
CArchive& CArchive::operator<<(LPCSTR lpsz) { return *this << CString(lpsz); }

CArchive& CArchive::operator>>(bool& b)
{
    BYTE by = 0;
    Get(by);
    b = by != 0;
    return *this;
}
CArchive& CArchive::operator>>(char& ch) { return Get(ch); }
CArchive& CArchive::operator>>(signed char& ch) { return Get(ch); }
CArchive& CArchive::operator>>(BYTE& by) { return Get(by); }
CArchive& CArchive::operator>>(short& w) { return Get(w); }
CArchive& CArchive::operator>>(WORD& w) { return Get(w); }
CArchive& CArchive::operator>>(int& i) { return Get(i); }
CArchive& CArchive::operator>>(UINT& u) { return Get(u); }
CArchive& CArchive::operator>>(long& l) { return Get(l); }
CArchive& CArchive::operator>>(unsigned long& l) { return Get(l); }
CArchive& CArchive::operator>>(long long& l) { return Get(l); }
CArchive& CArchive::operator>>(unsigned long long& l) { return Get(l); }
CArchive& CArchive::operator>>(float& f) { return Get(f); }
CArchive& CArchive::operator>>(double& d) { return Get(d); }

// ---- counts and strings ----------------------------------------------------

void CArchive::WriteCount(DWORD_PTR dwCount)
{
    // Counts up to 65534 take 2 bytes. 65535 is itself the mark of the long form, so from there on
    // the mark and 4 more bytes are written, 6 in all.
    if (dwCount < kBigCountWord) {
        *this << static_cast<WORD>(dwCount);
        return;
    }
    if (dwCount > 0xFFFFFFFFu)
        Throw(CArchiveException::genericException);
    *this << kBigCountWord << static_cast<DWORD>(dwCount);
}

DWORD_PTR CArchive::ReadCount()
{
    WORD w = 0;
    *this >> w;
    // The value comes back unchecked against the data that is left, so a caller should not reserve
    // memory on its word alone.
    if (w != kBigCountWord)
        return w;
    DWORD dw = 0;
    *this >> dw;
    return dw;
}

void CArchive::WriteStringLength(size_t nLength)
{
    // 254 takes 1 byte; 255 is written as 0xFF and a 16-bit length, 3 bytes; 65534 and more as
    // 0xFF, 0xFFFF and a 32-bit length, 7 bytes.
    if (nLength < kLongStringByte) {
        *this << static_cast<BYTE>(nLength);
    } else if (nLength < kWideStringMarker) {
        *this << kLongStringByte << static_cast<WORD>(nLength);
    } else {
        if (nLength > 0xFFFFFFFFu)
            Throw(CArchiveException::genericException);
        *this << kLongStringByte << kHugeStringWord << static_cast<DWORD>(nLength);
    }
}

size_t CArchive::ReadStringLength()
{
    BYTE by = 0;
    *this >> by;
    // Only 0xFF leads on to the 16-bit length, and there only 0xFFFF leads on to the 32-bit one.
    if (by < kLongStringByte)
        return by;
    WORD w = 0;
    *this >> w;
    // 0xFFFE announces wide (UTF-16) text, which this program never writes:
    // taken for damage rather than guessed at.
    if (w == kWideStringMarker)
        Throw(CArchiveException::genericException);
    if (w < kHugeStringWord)
        return w;
    DWORD dw = 0;
    *this >> dw;
    return dw;
}

CArchive& operator<<(CArchive& ar, const CString& s)
{
    // Text is UTF-8 in memory and GBK in the archive, and the length counts GBK bytes: a common
    // Chinese character of three bytes in memory is stored as two.
    const std::string gbk = Utf8ToGbk(s.str());
    ar.WriteStringLength(gbk.size());
    ar.Write(gbk.data(), static_cast<UINT>(gbk.size()));
    return ar;
}

CArchive& operator>>(CArchive& ar, CString& s)
{
    size_t remaining = ar.ReadStringLength();
    std::string gbk;
    while (remaining > 0) {
        const size_t step = std::min(remaining, kReadStep);
        const size_t old = gbk.size();
        gbk.resize(old + step);
        // A short read means that the stored length goes beyond the data. The caller's string is
        // still unchanged then, as it is assigned only after the last step.
        if (ar.Read(gbk.data() + old, static_cast<UINT>(step)) != step)
            throw CArchiveException(CArchiveException::endOfFile,
                                    ar.GetFile() ? ar.GetFile()->GetFilePath().GetString() : nullptr);
        remaining -= step;
    }
    s = GbkToUtf8(gbk);
    return ar;
}

// ---- text lines ------------------------------------------------------------

void CArchive::WriteString(LPCSTR lpsz)
{
    // Writes no length, no line end and no conversion; text meant for ReadString needs its '\n'
    // from the caller. A null pointer writes nothing.
    if (lpsz)
        Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}

BOOL CArchive::ReadString(CString& rString)
{
    CheckLoading();
    std::string line;
    bool any = false;
    // A line may run over several buffer loads, so pieces are gathered until a '\n' or the end of
    // the file.
    for (;;) {
        if (m_cur == m_max) {
            m_cur = m_max = 0;
            const UINT got = m_pFile->Read(m_buffer.get(), static_cast<UINT>(m_bufSize));
            if (got == 0)
                break;
            m_max = got;
        }
        // Set as soon as there is data: an empty line gives TRUE with an empty string, a last line
        // without '\n' gives TRUE as well, and FALSE means that no byte was left.
        any = true;
        const BYTE* start = m_buffer.get() + m_cur;
        const BYTE* stop = m_buffer.get() + m_max;
        const BYTE* nl = std::find(start, stop, static_cast<BYTE>('\n'));
        line.append(reinterpret_cast<const char*>(start), static_cast<size_t>(nl - start));
        m_cur += static_cast<size_t>(nl - start);
        if (nl != stop) {
            ++m_cur;  // the '\n' itself
            break;
        }
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // Lines carry no mark of their encoding: whatever is valid UTF-8 is taken as it is, anything
    // else is converted from GBK.
    rString = IsValidUtf8(line) ? CString(std::move(line)) : CString(GbkToUtf8(line));
    return any ? TRUE : FALSE;
}

LPSTR CArchive::ReadString(LPSTR lpsz, UINT nMax)
{
    CheckLoading();
    if (!lpsz || nMax == 0)
        return nullptr;
    UINT n = 0;
    bool any = false;
    // One place is kept for the ending zero, and the rest of a long line waits for the next call:
    // with nMax 5, "abcdefg" comes back as "abcd" and then "efg". This form copies raw bytes
    // without conversion.
    while (n + 1 < nMax) {
        char ch = 0;
        if (Read(&ch, 1) != 1)
            break;
        any = true;
        if (ch == '\n')
            break;
        lpsz[n++] = ch;
    }
    if (n > 0 && lpsz[n - 1] == '\r')
        --n;
    lpsz[n] = '\0';
    return any ? lpsz : nullptr;
}

// ---- objects ---------------------------------------------------------------

UINT CArchive::GetObjectSchema()
{
    const UINT schema = m_nObjectSchema;
    // The schema can be fetched once per object; a second call gets the value of -1 as a UINT.
    m_nObjectSchema = static_cast<UINT>(-1);
    return schema;
}

void CArchive::WriteClass(const CRuntimeClass* pClassRef)
{
    CheckStoring();
    if (!pClassRef)
        throw CInvalidArgException();
    if (pClassRef->m_wSchema == TM_NO_SCHEMA)
        throw CNotSupportedException();  // the class has no archive form
    if (!m_maps)
        m_maps = std::make_unique<ObjectMaps>();
    auto known = m_maps->stored.find(pClassRef);
    if (known != m_maps->stored.end()) {
        // Index 1 is written as 0x8001. Index 0x7FFF must take the long form: ORed with 0x8000 it
        // would become 0xFFFF, the mark of a new class.
        if (known->second < kBigObjectTag)
            *this << static_cast<WORD>(kClassTag | known->second);
        else
            *this << kBigObjectTag << (kBigClassTag | known->second);
        return;
    }
    *this << kNewClassTag;
    pClassRef->Store(*this);
    if (m_maps->nextIndex >= kMaxMapCount)
        Throw(CArchiveException::genericException);
    // The index is given out after the record is written, just as ReadClass adds its entry after
    // reading one; the two must stay in step.
    m_maps->stored.emplace(pClassRef, m_maps->nextIndex++);
}

void CArchive::WriteObject(const CObject* pOb)
{
    CheckStoring();
    if (!pOb) {
        *this << kNullTag;
        return;
    }
    if (!m_maps)
        m_maps = std::make_unique<ObjectMaps>();
    // Objects are known by address, so each must stay alive until storing ends; another object at
    // a reused address would be stored as a reference to the first.
    auto known = m_maps->stored.find(pOb);
    if (known != m_maps->stored.end()) {
        if (known->second < kBigObjectTag)
            *this << static_cast<WORD>(known->second);
        else
            *this << kBigObjectTag << known->second;
        return;
    }
    // The class comes before the object in the index order. For the first object of a new class
    // the class gets 1 and the object 2; a second object of that class writes 0x8001 and gets 3.
    WriteClass(pOb->GetRuntimeClass());
    if (m_maps->nextIndex >= kMaxMapCount)
        Throw(CArchiveException::genericException);
    // Indexed before its own Serialize, so objects it holds may refer back to it.
    m_maps->stored.emplace(pOb, m_maps->nextIndex++);
    // Serialize is not const because the same method also loads.
    const_cast<CObject*>(pOb)->Serialize(*this);
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema, DWORD* pObTag)
{
    CheckLoading();
    if (!m_maps)
        m_maps = std::make_unique<ObjectMaps>();

    WORD wTag = 0;
    *this >> wTag;
    DWORD obTag = 0;
    if (wTag == kBigObjectTag) {
        *this >> obTag;
    } else if (wTag != kNewClassTag) {
        // Widens the 16-bit tag to the 32-bit form by moving the class bit to the top: 0x8001
        // becomes 0x80000001, while object tag 0x0002 stays 2.
        obTag = (static_cast<DWORD>(wTag & kClassTag) << 16) | (wTag & ~kClassTag);
    }

    if (wTag != kNewClassTag && !(obTag & kBigClassTag)) {
        // An object reference (or null) where the caller wants a class.
        if (!pObTag)
            Throw(CArchiveException::badIndex);
        *pObTag = obTag;
        return nullptr;
    }

    CRuntimeClass* pClass = nullptr;
    UINT schema = 0;
    std::vector<LoadEntry>& loaded = m_maps->loaded;
    if (wTag == kNewClassTag) {
        pClass = TmLoadClassReference(*this, &schema, PreferredModuleFor(pClassRefRequested));
        if (!pClass || pClass->m_wSchema == TM_NO_SCHEMA)
            Throw(CArchiveException::badClass);
        // A stored schema that differs from the class's own passes only for a versionable class,
        // whose Serialize can then ask for it through GetObjectSchema.
        const UINT ownSchema = pClass->m_wSchema & ~VERSIONABLE_SCHEMA;
        if (ownSchema != schema && !(pClass->m_wSchema & VERSIONABLE_SCHEMA))
            Throw(CArchiveException::badSchema);
        if (loaded.size() >= kMaxMapCount)
            Throw(CArchiveException::genericException);
        // Added before the derivation test below, so the class has its index even if this caller
        // refuses it.
        loaded.push_back({LoadEntry::Kind::Class, pClass, schema});
    } else {
        const DWORD index = obTag & ~kBigClassTag;
        // Besides the range, the kind of entry is tested, because ptr may point to an object and
        // the cast below would misread it.
        if (index >= loaded.size() || loaded[index].kind != LoadEntry::Kind::Class)
            Throw(CArchiveException::badIndex);
        pClass = static_cast<CRuntimeClass*>(loaded[index].ptr);
        schema = loaded[index].schema;
    }

    if (pClassRefRequested && !pClass->IsDerivedFrom(pClassRefRequested))
        Throw(CArchiveException::badClass);
    // Without a place for it, as in SerializeClass, the schema is left in m_nObjectSchema for the
    // next GetObjectSchema.
    if (pSchema)
        *pSchema = schema;
    else
        m_nObjectSchema = schema;
    // This is 0 for a class met for the first time, the same as for a null object, so a caller has
    // to look at the returned class first.
    if (pObTag)
        *pObTag = obTag;
    return pClass;
}

void CArchive::SerializeClass(const CRuntimeClass* pClassRef)
{
    if (IsStoring())
        WriteClass(pClassRef);
    else
        ReadClass(pClassRef);
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested)
{
    UINT schema = 0;
    DWORD obTag = 0;
    CRuntimeClass* pClass = ReadClass(pClassRefRequested, &schema, &obTag);
    std::vector<LoadEntry>* loaded = &m_maps->loaded;

    // No class means a reference back. The pointer returned is the one handed out before, so
    // several callers may hold the same object and it must be deleted only once.
    if (!pClass) {
        if (obTag == 0)
            return nullptr;
        if (obTag >= loaded->size() || (*loaded)[obTag].kind != LoadEntry::Kind::Object)
            Throw(CArchiveException::badIndex);
        CObject* pOb = static_cast<CObject*>((*loaded)[obTag].ptr);
        if (pClassRefRequested && !pOb->IsKindOf(pClassRefRequested))
            Throw(CArchiveException::badClass);
        return pOb;
    }

    // Held here until loading succeeds, so an exception destroys the object; release then passes
    // it to the caller.
    std::unique_ptr<CObject> pOb(pClass->CreateObject());
    if (!pOb)
        Throw(CArchiveException::badClass);
    if (loaded->size() >= kMaxMapCount)
        Throw(CArchiveException::genericException);
    // Indexed before its Serialize, so the objects it holds may refer back to it.
    const size_t index = loaded->size();
    loaded->push_back({LoadEntry::Kind::Object, pOb.get(), 0});
    // Objects read inside Serialize set their own schema, so the outer value is saved here and
    // restored on both ways out.
    const UINT savedSchema = m_nObjectSchema;
    m_nObjectSchema = schema;
    try {
        pOb->Serialize(*this);
    } catch (...) {
        // The half-loaded object is destroyed; a later reference to it is a bad index.
        m_nObjectSchema = savedSchema;
        // Reached by index, since nested reads may have grown the table and moved its entries.
        m_maps->loaded[index] = {LoadEntry::Kind::Failed, nullptr, 0};
        throw;
    }
    m_nObjectSchema = savedSchema;
    return pOb.release();
}

CObject* TmReadObjectFrom(CArchive& ar, const CRuntimeClass* pClassRefRequested)
{
    return ar.ReadObject(pClassRefRequested);
}

CArchive& operator<<(CArchive& ar, const CObject* pOb)
{
    ar.WriteObject(pOb);
    return ar;
}

CArchive& operator>>(CArchive& ar, CObject*& pOb)
{
    // No class is asked for, so an object of any known class is accepted. The pointer's old value
    // is overwritten without a delete, and stays as it was if the read throws.
    pOb = ar.ReadObject(nullptr);
    return ar;
}

CArchive& operator>>(CArchive& ar, const CObject*& pOb)
{
    pOb = ar.ReadObject(nullptr);
    return ar;
}

// ---- class references --------------------------------------------------------

void CRuntimeClass::Store(CArchive& ar) const
{
    const size_t length = std::strlen(m_lpszClassName);
    // The record is two 16-bit values, schema and name length, then the name without its ending
    // zero. A class "CFoo" of schema 1 gives 1, 4 and four letters. TmLoadClassReference reads the
    // same layout.
    ar << static_cast<WORD>(m_wSchema) << static_cast<WORD>(length);
    ar.Write(m_lpszClassName, static_cast<UINT>(length));
}

CRuntimeClass* CRuntimeClass::Load(CArchive& ar, UINT* pwSchemaNum)
{
    return TmLoadClassReference(ar, pwSchemaNum, nullptr);
}

CRuntimeClass* TmLoadClassReference(CArchive& ar, UINT* pwSchemaNum, const void* preferredModule)
{
    WORD schema = 0;
    WORD length = 0;
    ar >> schema >> length;
    // Handed out before the name is checked, so the caller has the stored schema even when no
    // class is found.
    if (pwSchemaNum)
        *pwSchemaNum = schema;
    // At most 63 letters are accepted, which leaves the last byte of the zeroed buffer as the end
    // of the string. ReadClass turns the null result into badClass.
    if (length >= kMaxClassNameLength)
        return nullptr;
    char name[kMaxClassNameLength] = {};
    if (ar.Read(name, length) != length)
        throw CArchiveException(CArchiveException::endOfFile);
    return TmFindClass(name, preferredModule);
}
