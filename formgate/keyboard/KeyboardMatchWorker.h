#pragma once
// The keyboard wizard's matching worker: scans the stocks for the newest
// typed text off the user-interface thread and posts a notice to the list
// window when a pass for that text is complete.
//
// The worker never waits on the user-interface thread (it posts, never
// sends), so stopping it cannot deadlock; a stop waits a bounded time and a
// worker whose thread never ran (or could not be started) is let go at once.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "formgate/keyboard/KeyboardMatcher.h"
#include "platform/base/WinTypes.h"

class KeyboardMatchWorker {
public:
    enum class Status : int32_t { None = 0, Starting = 1, Running = -2, StopRequested = 2 };

    // Starts a thread running the body; nullopt when none could be started.
    using Starter = std::function<std::optional<std::thread>(std::function<void()> body)>;
    static Starter ThreadStarter();

    struct Result {
        uint64_t generation = 0;
        std::string text;
        std::shared_ptr<const KeyboardStockIndex> index;  // keeps the entries alive
        std::vector<const KeyboardStockIndex::Entry*> stocks;
    };

    // Passes are announced by posting `message` (wParam the generation) to `notify`.
    KeyboardMatchWorker(HWND notify, UINT message, Starter starter = ThreadStarter());
    ~KeyboardMatchWorker();
    KeyboardMatchWorker(const KeyboardMatchWorker&) = delete;
    KeyboardMatchWorker& operator=(const KeyboardMatchWorker&) = delete;

    // The stocks later passes search (the host's ranges changed).
    void SetIndex(std::shared_ptr<const KeyboardStockIndex> index);
    // Hands over an upper-cased text; a pass for an older text is abandoned.
    // Starts the worker when none runs. Returns the text's generation, or
    // nullopt when no worker could be started (the caller then matches itself).
    std::optional<uint64_t> Submit(std::string text);
    // The newest complete result, or null.
    std::shared_ptr<const Result> LatestResult() const;

    // Asks the worker to leave and waits at most `bound` for it; true when it
    // left (or none ran). A worker that does not leave in time is let go: it
    // holds its own share of the state and ends at its next look at the flag.
    bool Stop(std::chrono::milliseconds bound = std::chrono::seconds(2));
    Status GetStatus() const;

private:
    struct Shared;
    static void Run(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> m_shared;
    Starter m_starter;
    std::thread m_thread;
};
