#pragma once
// Exceptions of the class library.
//
// THE RULE: exceptions are thrown by value and caught by reference. Code
// written for the class library as
//     catch (CFileException* e) { e->ReportError(); e->Delete(); }
// is written here
//     catch (CFileException& e) { e.ReportError(); e.Delete(); }
// A pointer catch never fires: nothing here throws a pointer. Delete() is
// kept so such handlers read as they were written; it does nothing, the
// exception object goes when the handler ends. A catch (CException& e) takes
// every exception of the class library.
//
// The cause codes and fields keep the class library's names, so handlers read
// as the program's code expects. The AfxThrow functions throw these by value.

#include <exception>
#include <string>

#include "platform/base/WinTypes.h"

class CException : public std::exception {
public:
    CException() = default;
    explicit CException(std::string message) : m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }
    // Writes the description into the buffer, cut to its size; TRUE when there was one.
    virtual BOOL GetErrorMessage(LPSTR buffer, UINT maxLength, UINT* helpContext = nullptr) const;
    // Shows the description in a message box (type nType, MB_OK by default);
    // without one, the string resource nMessageID, else a general text. The
    // box's result; 0 when no message box can be shown.
    virtual int ReportError(UINT nType = 0, UINT nMessageID = 0) const;
    // Nothing to do: see the rule above.
    void Delete() const {}

protected:
    std::string m_message;
};

class CMemoryException : public CException {
public:
    CMemoryException() : CException("内存不足。") {}
};

class CNotSupportedException : public CException {
public:
    CNotSupportedException() : CException("不支持的操作。") {}
};

class CInvalidArgException : public CException {
public:
    CInvalidArgException() : CException("参数无效。") {}
};

// A resource (a template, a bitmap, a string) that could not be loaded.
class CResourceException : public CException {
public:
    CResourceException() : CException("无法加载资源。") {}
};

// Thrown after the user has been told what went wrong: handlers end the
// operation quietly, without a message of their own.
class CUserException : public CException {
public:
    CUserException() : CException("user exception") {}
    BOOL GetErrorMessage(LPSTR buffer, UINT maxLength, UINT* helpContext = nullptr) const override;
};

// The class library's throw functions (cause codes: CFileException and
// CArchiveException).
[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = -1, LPCSTR lpszFileName = nullptr);
[[noreturn]] void AfxThrowArchiveException(int cause, LPCSTR lpszArchiveName = nullptr);
[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowInvalidArgException();

namespace tidemark {
// How ReportError shows a text: the controls layer installs its message box
// (the box's result); until then nothing is shown and ReportError gives 0.
using ExceptionReporter = int (*)(const char* text, UINT type);
void SetExceptionReporter(ExceptionReporter reporter);
}  // namespace tidemark
