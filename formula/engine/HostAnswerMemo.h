#pragma once
// What one thread's evaluations keep of the host's answers about a stock
// while nothing they depend on changes (a back-test's lane): the finance
// block and the ex-rights list are asked once per stock, not at every load
// of its bars, so lanes side by side do not queue for the host's window
// thread at each evaluation.

#include <array>
#include <cstdint>
#include <map>
#include <vector>

struct HostAnswerMemo {
    struct Stock {
        bool financeAsked = false;
        bool financeAnswered = false;
        std::array<float, 40> finance{};
        bool exRightsAsked = false;
        bool exRightsAnswered = false;
        std::vector<void*> exRights;  // host-owned records
    };
    std::map<uint64_t, Stock> stocks;  // by the code's eight bytes
};

// The memo of the calling thread's data sources while it lasts.
class HostAnswerMemoScope {
public:
    explicit HostAnswerMemoScope(HostAnswerMemo& memo);
    ~HostAnswerMemoScope();
    HostAnswerMemoScope(const HostAnswerMemoScope&) = delete;
    HostAnswerMemoScope& operator=(const HostAnswerMemoScope&) = delete;

private:
    HostAnswerMemo* m_previous;
};
