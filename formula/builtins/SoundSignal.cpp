/*
 * Decides whether a sound is due and plays a sound file through a replaceable function or an
 * external player. CheckSoundRepeat compares a bar's open, period and code with the one remembered
 * check, timing it by SoundTicks; it starts no sound itself, so the caller acts on its answer.
 * PlaySoundFile goes to the replacement if one is set, otherwise it looks for a program and spawns
 * it.
 */
#include "formula/builtins/SoundSignal.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/base/Time.h"

extern char** environ;

namespace builtin {

namespace {

constexpr uint32_t kRepeatAfterMs = 43200000;  // 12 hours

SoundPlayerFn g_player = nullptr;
TickSourceFn g_ticks = nullptr;

struct SoundState {
    double lastOpen = 0.0;
    uint32_t tick = 0;
    int32_t periodCode = -1;
    CString code;
};

SoundState& State()
{
    static SoundState state;
    return state;
}

std::string FindOnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    std::string dirs(path);
    size_t start = 0;
    while (start <= dirs.size()) {
        // A failed find gives npos, clamped to the length so the last entry is still read: "/a:/b"
        // yields "/a", then "/b", then start is 6, past the size 5, and the loop ends.
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + program;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

}  // namespace

void PlaySoundFile(const CString& nativePath)
{
    if (g_player) {
        g_player(nativePath);
        return;
    }
    for (const char* program : {"paplay", "aplay"}) {
        const std::string player = FindOnPath(program);
        if (player.empty())
            continue;
        posix_spawn_file_actions_t actions;
        if (posix_spawn_file_actions_init(&actions) != 0)
            return;
        for (int fd = 0; fd <= 2; ++fd)
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
        std::string file = nativePath.str();
        // Ends the options, so a file name beginning with a dash is still taken as a file.
        std::string separator = "--";
        std::string name = player;
        char* argv[] = {name.data(), separator.data(), file.data(), nullptr};
        pid_t pid = 0;
        const int failed = posix_spawn(&pid, player.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed == 0) {
            // Reaped in the background, so the player never lingers as a zombie.
            std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
        }
        // Only the first program found is tried, even when its spawn failed.
        return;
    }
}

void SetSoundPlayer(SoundPlayerFn player) { g_player = player; }
void SetSoundTickSource(TickSourceFn ticks) { g_ticks = ticks; }
SoundPlayerFn GetSoundPlayer() { return g_player; }

uint32_t SoundTicks()
{
    return g_ticks ? g_ticks() : static_cast<uint32_t>(GetTickCount());
}

bool CheckSoundRepeat(double lastOpen, int32_t periodCode, const CString& code)
{
    SoundState& s = State();
    const uint32_t now = SoundTicks();
    const bool same = lastOpen == s.lastOpen && periodCode == s.periodCode && code == s.code;
    // The difference of two tick counts is right across their wrap.
    const bool play = !same || now - s.tick > kRepeatAfterMs;
    // Stored even when the answer is false, so the 12 hours run from the latest check: identical
    // checks at hours 0, 7 and 14 stay silent after the first.
    s.lastOpen = lastOpen;
    s.periodCode = periodCode;
    s.code = code;
    s.tick = now;
    return play;
}

void ResetSoundState() { State() = SoundState{}; }

}  // namespace builtin
