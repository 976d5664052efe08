#pragma once
// CFile, CStdioFile and CFileException of the class library, over POSIX file
// descriptors. Paths are Windows-style paths as the file functions take them
// (FileSystem.h). Errors are thrown as CFileException by value; Open reports
// them through its optional exception argument instead.

#include "platform/base/CString.h"
#include "platform/base/Exception.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Time.h"
#include "platform/base/WinTypes.h"

#include <string>

class CFileException : public CException {
public:
    // The class library's cause codes.
    enum {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    explicit CFileException(int cause = none, LONG osError = -1, LPCSTR fileName = nullptr);

    // Cause for a Windows error code / for an errno value.
    static int OsErrorToException(LONG osError);
    static int ErrnoToException(int err);
    // Throw a CFileException for the Windows error code / errno value; the
    // exception's m_lOsError is always the Windows code.
    [[noreturn]] static void ThrowOsError(LONG osError, LPCSTR fileName = nullptr);
    [[noreturn]] static void ThrowErrno(int err, LPCSTR fileName = nullptr);

    // Fills the fields (and the description) after the fact, as Open does.
    void Set(int cause, LONG osError, LPCSTR fileName);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

struct CFileStatus {
    CTime m_ctime;  // creation time (here: the last status change)
    CTime m_mtime;  // last modification
    CTime m_atime;  // last access
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0;  // CFile::Attribute bits
    BYTE m_padding = 0;
    char m_szFullName[_MAX_PATH] = {};
};

class CFile {
public:
    // The class library's open flags.
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum Attribute : BYTE {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    static inline const HANDLE hFileNull = INVALID_HANDLE_VALUE;

    CFile() = default;
    // Opens the file or throws CFileException.
    CFile(LPCSTR fileName, UINT openFlags);
    // Closes an open file; errors at this point are dropped.
    virtual ~CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Sharing: shareExclusive and shareCompat (the default when no share flag
    // is given) hold the file exclusively against other such opens; the other
    // share modes let every open share it, except an exclusive one. Opens on
    // other paths than this class (or other programs) are never refused.
    // modeCreate without modeNoTruncate empties an existing file; a folder
    // cannot be opened (accessDenied). FALSE on failure with *error filled.
    virtual BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr);

    // Reads up to count bytes; fewer at the end of the file, 0 at the end.
    virtual UINT Read(void* buffer, UINT count);
    // Writes all bytes or throws (diskFull, accessDenied, ...).
    virtual void Write(const void* buffer, UINT count);
    // Moves the position; a position before the start throws badSeek.
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetLength() const;
    // The length the file had when Open took it, without asking the system
    // again: enough for a reader that reads what it found and tolerates a
    // shorter read. 0 when closed.
    ULONGLONG GetLengthAtOpen() const { return m_lengthAtOpen; }
    // Cuts or extends (with zeros) the file; the position moves to newLength.
    virtual void SetLength(ULONGLONG newLength);
    virtual ULONGLONG GetPosition() const;
    // Writes go to the system at once; there is no buffer of our own to push.
    virtual void Flush();
    // Close throws on a failing close; Abort never throws.
    virtual void Close();
    virtual void Abort();

    // The path as given to Open (made absolute when it was relative), and
    // its last element.
    virtual CString GetFilePath() const;
    virtual CString GetFileName() const;
    virtual void SetFilePath(LPCSTR path);

    BOOL GetStatus(CFileStatus& status) const;
    static BOOL GetStatus(LPCSTR fileName, CFileStatus& status);
    static void Remove(LPCSTR fileName);
    static void Rename(LPCSTR oldName, LPCSTR newName);

    // The open descriptor as a handle, hFileNull when closed.
    HANDLE m_hFile = INVALID_HANDLE_VALUE;

protected:
    int Descriptor() const;
    // Descriptor of an open file, or throws invalidFile.
    int CheckedDescriptor() const;
    [[noreturn]] void ThrowErrno(int err) const;

    CString m_strFileName;

private:
    // The native path while the file is open for writing, for the news of
    // changes that caches of file contents listen to; empty otherwise.
    std::string m_changedPath;
    ULONGLONG m_lengthAtOpen = 0;
};

// Text files read and written by lines. In text mode (the default, unless
// typeBinary is given) the file's encoding is taken from its whole content:
// UTF-8 when it is valid UTF-8 (a leading byte-order mark skipped), GBK
// otherwise, and ReadString gives UTF-8 either way; WriteString writes each
// lone "\n" as "\r\n". In binary mode lines are passed through as bytes.
class CStdioFile : public CFile {
public:
    CStdioFile() = default;
    CStdioFile(LPCSTR fileName, UINT openFlags);
    ~CStdioFile() override;

    BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr) override;
    // The next line without its "\n" (and a "\r" before it); FALSE at the end.
    virtual BOOL ReadString(CString& line);
    virtual void WriteString(LPCSTR text);

    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override;
    void SetLength(ULONGLONG newLength) override;
    void Close() override;
    void Abort() override;

private:
    enum class Encoding { Unknown, Utf8, Gbk };

    // Gives back read-ahead bytes so the descriptor's position is the logical one.
    void DropReadAhead();
    bool FillReadAhead();
    Encoding DetectEncoding();

    bool m_text = true;
    Encoding m_encoding = Encoding::Unknown;
    std::string m_readAhead;
    size_t m_readPos = 0;
};
