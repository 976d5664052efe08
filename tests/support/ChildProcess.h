#pragma once
// Tests that run part of themselves on a real X server: the test program runs
// itself again as a child for one test, with DISPLAY set, and waits for it
// within a bound. The child knows itself by a variable in its environment.

#include <chrono>
#include <optional>
#include <string>

#include "platform/testing/Window.h"

namespace testing_support {

// Set in a child's environment: its run fails when the filter matches no test.
inline constexpr const char* kMustRunATest = "TIDEMARK_TEST_MUST_RUN";

// Whether this process is the child RunChild started with this variable.
bool IsChildProcess(const char* variable);

// RunChild's results other than the child's exit status.
inline constexpr int kChildNotStarted = -1;
inline constexpr int kChildTimedOut = -2;  // killed when the limit passed
inline constexpr int kChildCrashed = -3;   // ended by a signal

// Runs this test program again for the tests the filter names, with
// `variable`=1 and DISPLAY=display in its environment; its exit status (or
// one of the codes above), its output and error output in *output. A filter
// that names no test (a test renamed) makes the child fail.
int RunChild(const char* variable, const std::string& gtestFilter, const std::string& display, std::string* output,
             std::chrono::milliseconds limit = std::chrono::seconds(60));

// For a test whose body runs in a child process of its own (no display): in
// the parent, runs the current test again as a child with `variable` set and
// expects it to pass, then gives false; in that child, true.
bool InOwnChild(const char* variable, std::chrono::milliseconds limit = std::chrono::seconds(60));

// For a test whose body runs in a child process on an X server: runs the
// current test again as a child with `variable` set on a ChildXServer and
// expects it to pass; skips the test when there is no X server.
void RunThisTestOnChildXServer(const char* variable);

// The X server a child runs on: the one DISPLAY names, else an Xvfb of this
// process's own, running while this object lives.
class ChildXServer {
public:
    ChildXServer();
    // Whether there is one: DISPLAY is set or Xvfb is installed.
    bool available() const { return m_available; }
    // Whether it is up (false when Xvfb did not start).
    bool ok() const { return !m_display.empty(); }
    // The DISPLAY value for the child.
    const std::string& display() const { return m_display; }

private:
    std::optional<tidemark::testing::VirtualDisplay> m_xvfb;
    std::string m_display;
    bool m_available = false;
};

}  // namespace testing_support
