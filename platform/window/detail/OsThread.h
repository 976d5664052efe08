#pragma once
// The class library's thread object of the calling OS thread (the
// application on the GUI thread; AfxGetThread answers with it). Implemented
// with CWinThread (WinThread.cpp).

class CWinThread;

namespace tidemark::window::detail {

void SetOsThread(CWinThread* thread);
void ClearOsThread(CWinThread* thread);

}  // namespace tidemark::window::detail
