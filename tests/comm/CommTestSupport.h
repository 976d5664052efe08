/*
 * Surrounds the code under test on both sides. Below it, every ScriptedTransport takes its answers
 * from the one Script() object and leaves its counts there, so a test can steer transports it
 * never holds. Above it, OwnerWindow passes messages to the manager, and RecordingNotify keeps
 * what comes out. LoopbackProcess is independent of these: it talks to a real child over two
 * pipes, line by line, and Start must succeed before Command is used.
 */
#pragma once
// Helpers of the channel tests: a bounded message loop, an owner window that
// hands "PYM Comm Data" to a manager, a scripted transport, and the loopback
// quote server run as a child process.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "comm/CommDataManager.h"
#include "comm/CommDataNotify.h"
#include "comm/RelaywireApi.h"
#include "platform/base/DataRoot.h"
#include "platform/window/Window.h"
#include "tests/support/MessageLoop.h"

namespace comm_test {

using namespace std::chrono_literals;

inline void EnsureGui() { AfxWinInit(); }

using testing_support::PumpUntil;

// A hidden window that passes "PYM Comm Data" to a manager, as the page frame does.
class OwnerWindow : public CWnd {
public:
    // Neither pointer is owned. Until manager is set, the window treats the message like any
    // other.
    CCommDataManager* manager = nullptr;
    CCommDataNotify* notify = nullptr;

    // WS_POPUP without WS_VISIBLE: the window can receive messages but is not shown.
    BOOL CreateHidden() { return CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Registering the same text again returns the same number, so looking it up for each
        // message is correct.
        if (message == RegisterWindowMessageA("PYM Comm Data") && manager)
            return manager->OnCommEvent(notify, wParam, lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// A copy of one delivered event, with the bytes it pointed to.
struct SeenEvent {
    int slot = 0;
    // A shallow copy: pointers inside it may no longer be valid after delivery. Use packet and
    // text for the contents.
    CommEvent event;
    std::vector<uint8_t> packet;
    std::string text;
};

// Records every event that reaches slot 1 or 2.
class RecordingNotify : public CCommDataNotify {
public:
    std::vector<SeenEvent> events;
    // Runs after the event has been stored, so the callback already finds it through Last().
    std::function<void(CommEvent*)> onData;

    // The slot number is also the return value, which lets a test see in the result of OnCommEvent
    // where the event went.
    LRESULT OnChannelEvent(WPARAM, CommEvent* e) override { return Record(1, e); }
    LRESULT OnInfoChannelEvent(WPARAM, CommEvent* e) override { return Record(2, e); }

    int Count(int code) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.event.m_nEvent == code ? 1 : 0;
        return n;
    }
    // Searches from the newest event. The pointer leads into the events vector, and the next
    // recorded event may invalidate it.
    const SeenEvent* Last(int code) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->event.m_nEvent == code)
                return &*it;
        return nullptr;
    }

private:
    LRESULT Record(int slot, CommEvent* e)
    {
        SeenEvent seen{slot, *e, {}, {}};
        if (e->m_pData && e->m_nTotal > 0)
            seen.packet.assign(e->m_pData, e->m_pData + e->m_nTotal);
        // m_pInfo is read as text only for a failed connect; for other events nothing is assumed
        // about what it points to.
        if (e->m_nEvent == COMM_EVENT_CONNECT_FAILED && e->m_pInfo)
            seen.text = static_cast<const char*>(e->m_pInfo);
        events.push_back(std::move(seen));
        if (e->m_nEvent == COMM_EVENT_DATA && onData)
            onData(e);
        return slot;
    }
};

// A transport whose answers the test sets.
struct TransportScript {
    uint32_t nextHandle = 100;
    // When false, PymConnect still returns a handle, but the handle is not entered in connected,
    // so PymIsConnect answers 0.
    bool connectsAtOnce = true;
    int keepAliveResult = 1;
    int status = 0;
    int keepAlives = 0;
    int disconnects = 0;
    int sendFiles = 0;
    // Open handles. Tests may insert one directly when a connection did not come from PymConnect.
    std::set<uint32_t> connected;
    std::vector<std::string> connects;  // "address:port" of each connect
    std::vector<std::vector<uint8_t>> sent;
};

inline TransportScript& Script()
{
    // One object for the whole program, made on first use. Assigning a fresh TransportScript
    // resets it.
    static TransportScript script;
    return script;
}

class ScriptedTransport : public CRelaywireApi {
public:
    ScriptedTransport() : CRelaywireApi(NoLibrary{}) {}

    int PymCommInit(const char*, SiteRecord*) override { return 1; }
    uint32_t PymConnect(SiteRecord* site) override
    {
        TransportScript& s = Script();
        uint32_t handle = s.nextHandle++;
        // The caller's slot is filled before the connect is recorded and returned. A site without
        // a slot is accepted and gets the handle only as the result.
        if (auto slot = relaywire::FindShared<relaywire::HandleSlot>(site->m_dwHandleSlot))
            *slot->slot = handle;
        if (s.connectsAtOnce)
            s.connected.insert(handle);
        // Recorded even when the connection does not open, so tests can follow failed attempts.
        s.connects.push_back(std::string(site->GetAddress()) + ":" + std::to_string(site->m_wPort));
        return handle;
    }
    int PymIsConnect(uint32_t handle) override { return Script().connected.count(handle) ? 1 : 0; }
    int PymDisconnect(uint32_t handle) override
    {
        ++Script().disconnects;
        // The result is 1 only if the handle was open, while the counter rises on each call.
        return Script().connected.erase(handle) ? 1 : 0;
    }
    int PymSendData(uint32_t handle, const void* data, int length) override
    {
        TransportScript& s = Script();
        // No data with length -1 is the keep-alive. It has to be handled before the copy below,
        // where a length of -1 would give an invalid range. A handle that is not open gets 0
        // whatever keepAliveResult says.
        if (!data && length == -1) {
            ++s.keepAlives;
            return s.connected.count(handle) ? s.keepAliveResult : 0;
        }
        auto* bytes = static_cast<const uint8_t*>(data);
        s.sent.emplace_back(bytes, bytes + length);
        return 1;
    }
    int PymSendFile(uint32_t, intptr_t) override { return ++Script().sendFiles; }
    int PymGetConnectStatus(uint32_t, intptr_t) override { return Script().status; }
};

inline std::unique_ptr<CRelaywireApi> MakeScriptedTransport() { return std::make_unique<ScriptedTransport>(); }

// The loopback quote server as a child process.
class LoopbackProcess {
public:
    ~LoopbackProcess() { Kill(); }

    // Starts it (on the given port, 0 for any) and waits for its "PORT" line.
    bool Start(const std::vector<std::string>& options, uint16_t port = 0)
    {
        // The parent writes to in and the child reads it; out runs the other way.
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return false;
        std::string program = ExecutableFolder() + "loopback_server";
        std::vector<std::string> args = {program, "--port", std::to_string(port)};
        args.insert(args.end(), options.begin(), options.end());
        // Everything the child needs is made before the fork: only exec follows.
        std::vector<char*> argv;
        // These pointers lead into the strings of args, which must stay unchanged until the exec.
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            close(in[1]);
            close(out[0]);
            execv(argv[0], argv.data());
            // Reached only if exec fails. _exit skips the exit handlers and buffers inherited from
            // the parent.
            _exit(127);
        }
        // The parent must drop the child's ends. With its own copy of out[1] open, read would not
        // report the end when the child exits.
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
        auto line = WaitLine("PORT ", 10s);
        if (!line)
            return false;
        m_port = static_cast<uint16_t>(std::stoi(line->substr(5)));
        return true;
    }

    uint16_t Port() const { return m_port; }

    // Sends a command line and waits for its acknowledgement.
    bool Command(const std::string& line)
    {
        std::string text = line + "\n";
        if (write(m_in, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            return false;
        // The verb is the text up to the first space, or the whole line if there is none, so "X 1"
        // waits for "OK X".
        std::string verb = line.substr(0, line.find(' '));
        return WaitLine("OK " + verb, 10s).has_value();
    }

    // The next output line that starts with prefix (earlier lines are kept in Lines()).
    std::optional<std::string> WaitLine(const std::string& prefix, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            // Complete lines already in the buffer are used before the time is checked, so a
            // waiting line is found even when the limit has run out. Each line is taken out of the
            // buffer once, and a partial one stays for the next read.
            for (size_t end; (end = m_buffer.find('\n')) != std::string::npos;) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                m_lines.push_back(line);
                if (line.rfind(prefix, 0) == 0)
                    return line;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                              std::chrono::steady_clock::now());
            if (left.count() <= 0 || m_out < 0)
                return std::nullopt;
            pollfd fd{m_out, POLLIN, 0};
            // Covers a timeout and an interrupted poll. The loop works out the remaining time
            // again and gives up once none is left.
            if (poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char buffer[4096];
            ssize_t got = read(m_out, buffer, sizeof(buffer));
            if (got <= 0)
                return std::nullopt;
            m_buffer.append(buffer, static_cast<size_t>(got));
        }
    }

    const std::vector<std::string>& Lines() const { return m_lines; }

    // Ends the process at once, as a crash would.
    void Kill()
    {
        // The test matters because kill with -1 would signal every process it may reach. waitpid
        // then collects the child, and resetting the members lets the destructor call Kill again.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (m_in >= 0)
            close(m_in);
        if (m_out >= 0)
            close(m_out);
        m_in = m_out = -1;
        m_buffer.clear();
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    uint16_t m_port = 0;
    std::string m_buffer;
    std::vector<std::string> m_lines;
};

} // namespace comm_test
