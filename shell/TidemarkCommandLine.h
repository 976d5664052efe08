#pragma once
// The program's command line: the class library's record, with the data
// root option ("--root DIR", "--root=DIR") taken out, as the platform has
// read it already.

#include "platform/frame/CommandLineInfo.h"

class CTidemarkCommandLine : public CCommandLineInfo {
public:
    void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast) override;

private:
    bool m_skipNext = false;
};
