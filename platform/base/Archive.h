#pragma once
// CArchive: the class library's binary serialisation over a CFile, with its
// wire format kept byte for byte so stored files and packages read back the
// same on both sides:
//   - integers and floating values little-endian, at their exact widths;
//   - strings as a length prefix (one byte below 255; else 0xFF and a u16
//     below 0xFFFE; else 0xFF, 0xFFFF and a u32), then the text in GBK
//     without terminator;
//   - counts as a u16 below 0xFFFF, else 0xFFFF and a u32;
//   - objects as class tags and object references (WriteObject/ReadObject).
// The archive reads ahead and writes behind through a buffer (4096 bytes by
// default). A read past the end of the data throws
// CArchiveException(endOfFile); it never reads outside what the file gives.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/base/CString.h"
#include "platform/base/Exception.h"
#include "platform/base/Object.h"
#include "platform/base/WinTypes.h"

class CFile;
class CDocument;

class CArchiveException : public CException {
public:
    // Cause codes with the class library's values.
    enum {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7,
    };

    explicit CArchiveException(int cause = none, LPCSTR lpszArchiveName = nullptr);

    int m_cause;
    CString m_strFileName;
};

class CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    // The file stays owned by the caller; the archive never closes it.
    // lpBuf is accepted for the class library's signature; the archive
    // always keeps a buffer of its own.
    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
    // Flushes what is left in store mode (unless bNoFlushOnDelete); errors
    // at this point are swallowed: call Close to see them.
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsBufferEmpty() const;
    CFile* GetFile() const { return m_pFile; }

    // Store mode: writes the buffer to the file. Load mode: gives back to the
    // file what was read ahead (seeks back), so the file position is just
    // after the bytes consumed.
    void Flush();
    // Flush, then detach from the file (the file stays open).
    void Close();
    // Detach without flushing and without throwing.
    void Abort();

    // Raw bytes. Read returns the number of bytes read, fewer at the end of
    // the data.
    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);

    // Text lines. WriteString writes the text as it is (no line end added).
    // ReadString reads up to the next "\n" and drops the "\r\n" or "\n"; a
    // line that is not valid UTF-8 is taken as GBK. FALSE / null at the end.
    void WriteString(LPCSTR lpsz);
    BOOL ReadString(CString& rString);
    LPSTR ReadString(LPSTR lpsz, UINT nMax);

    DWORD_PTR ReadCount();
    void WriteCount(DWORD_PTR dwCount);

    // Objects with class tags. WriteObject(null) writes the null tag; an
    // object written before is written as a reference to it. ReadObject
    // creates the object from its stored class name (the class list of
    // CRuntimeClass) and checks it against the requested class when one is
    // given. Objects an archive loads belong to the caller.
    void WriteObject(const CObject* pOb);
    CObject* ReadObject(const CRuntimeClass* pClassRefRequested);
    void WriteClass(const CRuntimeClass* pClassRef);
    CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = nullptr, UINT* pSchema = nullptr,
                             DWORD* pObTag = nullptr);
    void SerializeClass(const CRuntimeClass* pClassRef);

    // Schema of the object being loaded (set around its Serialize); reading
    // it resets it to (UINT)-1.
    UINT GetObjectSchema();
    void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

    // Fixed-width values.
    CArchive& operator<<(bool b);
    CArchive& operator<<(char ch);
    CArchive& operator<<(signed char ch);
    CArchive& operator<<(BYTE by);
    CArchive& operator<<(short w);
    CArchive& operator<<(WORD w);
    CArchive& operator<<(int i);
    CArchive& operator<<(UINT u);
    CArchive& operator<<(long l);  // 64-bit here, as LONGLONG
    CArchive& operator<<(unsigned long l);
    CArchive& operator<<(long long l);
    CArchive& operator<<(unsigned long long l);
    CArchive& operator<<(float f);
    CArchive& operator<<(double d);
    // A C string is written in the string form.
    CArchive& operator<<(LPCSTR lpsz);
    // Other pointers would silently become a bool; only objects may be written.
    template <class T>
        requires(!std::is_base_of_v<CObject, T> && !std::is_same_v<std::remove_cv_t<T>, char>)
    CArchive& operator<<(T*) = delete;

    CArchive& operator>>(bool& b);
    CArchive& operator>>(char& ch);
    CArchive& operator>>(signed char& ch);
    CArchive& operator>>(BYTE& by);
    CArchive& operator>>(short& w);
    CArchive& operator>>(WORD& w);
    CArchive& operator>>(int& i);
    CArchive& operator>>(UINT& u);
    CArchive& operator>>(long& l);
    CArchive& operator>>(unsigned long& l);
    CArchive& operator>>(long long& l);
    CArchive& operator>>(unsigned long long& l);
    CArchive& operator>>(float& f);
    CArchive& operator>>(double& d);

    // The document whose load or store runs this archive (set by the caller).
    CDocument* m_pDocument = nullptr;

    // Length prefix of the string form.
    void WriteStringLength(size_t nLength);
    size_t ReadStringLength();

private:
    template <class T>
    CArchive& Put(T value);
    template <class T>
    CArchive& Get(T& value);
    void CheckStoring() const;
    void CheckLoading() const;
    // Makes at least nBytes readable in the buffer or throws endOfFile.
    void FillBuffer(size_t nBytes);
    void WriteBuffer();
    [[noreturn]] void Throw(int cause) const;

    struct LoadEntry;
    struct ObjectMaps;

    CFile* m_pFile;
    UINT m_nMode;
    UINT m_nObjectSchema = static_cast<UINT>(-1);
    std::unique_ptr<BYTE[]> m_buffer;
    size_t m_bufSize;
    size_t m_cur = 0;  // next byte to read or write
    size_t m_max = 0;  // load mode: end of the bytes read ahead
    std::unique_ptr<ObjectMaps> m_maps;
};

// Strings: program text is UTF-8, the archive holds GBK.
CArchive& operator<<(CArchive& ar, const CString& s);
CArchive& operator>>(CArchive& ar, CString& s);

// Objects through the tag scheme.
CArchive& operator<<(CArchive& ar, const CObject* pOb);
CArchive& operator>>(CArchive& ar, CObject*& pOb);
CArchive& operator>>(CArchive& ar, const CObject*& pOb);

// Reads a class reference (u16 schema, u16 name length, name), looking the
// name up for the preferred module first; used by CRuntimeClass::Load.
CRuntimeClass* TmLoadClassReference(CArchive& ar, UINT* pwSchemaNum, const void* preferredModule);
