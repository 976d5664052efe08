/*
 * Turns SIGTERM into a plain command: the handler writes one byte to a pipe, and the watcher of
 * its read end drains it and posts the end command to the main frame.
 */
#include "shell/TerminationRequest.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/window/SocketWatch.h"
#include "platform/window/WinApp.h"
#include "shell/MainFrame.h"

namespace {

int g_wakeWrite = -1;

// Only what a signal handler may do: one byte into the pipe.
void OnSignal(int)
{
    // The interrupted code may still be about to look at errno.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_wakeWrite, &byte, 1);
    errno = saved;
}

void OnRequest(int readEnd)
{
    char bytes[64];
    while (::read(readEnd, bytes, sizeof bytes) > 0) {
    }
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        frame->PostMessage(WM_COMMAND, ID_END_ON_REQUEST, 0);
}

}  // namespace

void InstallTerminationRequest()
{
    if (g_wakeWrite >= 0)
        return;
    int fds[2];
    // Non-blocking ends let the drain loop stop at an empty pipe and keep the handler from waiting
    // on a full one.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    const int readEnd = fds[0];
    g_wakeWrite = fds[1];
    tidemark::window::WatchReadable(readEnd, [readEnd] { OnRequest(readEnd); });
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}
