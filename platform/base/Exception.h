#pragma once
// Exceptions of the class library. They are thrown by value and caught by
// reference; the cause codes and fields keep the class library's names so
// handlers read as the program's code expects.

#include <exception>
#include <string>

#include "platform/base/WinTypes.h"

class CException : public std::exception {
public:
    CException() = default;
    explicit CException(std::string message) : m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }
    // Writes the description into the buffer, cut to its size; TRUE when there was one.
    BOOL GetErrorMessage(LPSTR buffer, UINT maxLength, UINT* helpContext = nullptr) const;

protected:
    std::string m_message;
};

class CMemoryException : public CException {
public:
    CMemoryException() : CException("out of memory") {}
};

class CNotSupportedException : public CException {
public:
    CNotSupportedException() : CException("not supported") {}
};

class CInvalidArgException : public CException {
public:
    CInvalidArgException() : CException("invalid argument") {}
};

class CUserException : public CException {
public:
    CUserException() : CException("user exception") {}
};
