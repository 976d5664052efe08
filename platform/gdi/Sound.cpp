#include "platform/gdi/Sound.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/base/PathMap.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kDesktopPlayers = {"paplay", "pw-play", "aplay"};

// A looping sound shorter than this waits out the rest before it starts
// again, so an empty file never turns into a storm of processes.
constexpr auto kShortestLoop = 200ms;

std::string FindProgram(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return ::access(program.c_str(), X_OK) == 0 ? program : std::string();
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        if (end > start) {
            std::string candidate = dirs.substr(start, end - start) + "/" + program;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

// The player process in a process group of its own, so stopping it stops
// whatever it started too; its output goes nowhere.
pid_t StartPlayer(const std::string& program, const std::string& file)
{
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return 0;
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    std::string name = program, separator = "--", path = file;
    char* argv[] = {name.data(), separator.data(), path.data(), nullptr};
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? 0 : pid;
}

// The one sound of the process. A watcher thread waits for the player,
// restarts it for a looping sound and reaps it; stopping kills the player's
// group and joins the watcher, which returns as soon as the player is gone.
class SoundPlayer {
public:
    ~SoundPlayer() { Stop(); }

    void SetPrograms(std::vector<std::string> programs)
    {
        std::lock_guard lock(m_mutex);
        m_programs = programs.empty() ? kDesktopPlayers : std::move(programs);
    }

    std::string FindPlayer()
    {
        std::vector<std::string> programs;
        {
            std::lock_guard lock(m_mutex);
            programs = m_programs;
        }
        for (const std::string& program : programs) {
            std::string found = FindProgram(program);
            if (!found.empty())
                return found;
        }
        return {};
    }

    void Play(std::string program, std::string file, bool loop)
    {
        std::lock_guard control(m_control);
        StopLocked();
        std::lock_guard lock(m_mutex);
        m_playing = true;
        m_watcher = std::thread(&SoundPlayer::Watch, this, m_generation, std::move(program), std::move(file), loop);
    }

    void Stop()
    {
        std::lock_guard control(m_control);
        StopLocked();
    }

    bool Playing()
    {
        std::lock_guard lock(m_mutex);
        return m_playing;
    }

private:
    void StopLocked()
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_generation;
            m_playing = false;
            if (m_pid > 0)
                ::kill(-m_pid, SIGKILL);
        }
        m_changed.notify_all();
        if (m_watcher.joinable())
            m_watcher.join();
    }

    void Watch(uint64_t generation, const std::string& program, const std::string& file, bool loop)
    {
        std::unique_lock lock(m_mutex);
        while (generation == m_generation) {
            // Started under the lock, so a stop either sees its pid or comes first.
            const pid_t pid = StartPlayer(program, file);
            if (pid <= 0)
                break;
            m_pid = pid;
            const auto started = std::chrono::steady_clock::now();
            lock.unlock();
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            lock.lock();
            m_pid = 0;
            const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            // A player that fails (an unreadable file, no sound device) is not tried again.
            if (!loop || !finished)
                break;
            const auto ran = std::chrono::steady_clock::now() - started;
            if (ran < kShortestLoop)
                m_changed.wait_for(lock, kShortestLoop - ran, [&] { return generation != m_generation; });
        }
        if (generation == m_generation)
            m_playing = false;
    }

    std::mutex m_control;  // one Play or Stop at a time
    std::mutex m_mutex;    // the fields below
    std::condition_variable m_changed;
    std::vector<std::string> m_programs = kDesktopPlayers;
    uint64_t m_generation = 0;
    pid_t m_pid = 0;
    bool m_playing = false;
    std::thread m_watcher;
};

SoundPlayer& Player()
{
    // Ends with the process, stopping the sound, as the sound of a process does.
    static SoundPlayer player;
    return player;
}

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

BOOL PlaySoundA(LPCSTR pszSound, HMODULE, DWORD fdwSound)
{
    SoundPlayer& player = Player();
    if (!pszSound || (fdwSound & SND_PURGE)) {
        player.Stop();
        return TRUE;
    }
    // Sounds from resources, memory images and the system's named sounds: none here.
    if ((fdwSound & SND_RESOURCE) == SND_RESOURCE || (fdwSound & SND_MEMORY) || (fdwSound & SND_ALIAS))
        return FALSE;
    const std::string file = ::ToNativePath(pszSound);
    if (file.empty() || !IsRegularFile(file))
        return FALSE;
    if ((fdwSound & SND_NOSTOP) && player.Playing())
        return FALSE;
    std::string program = player.FindPlayer();
    if (program.empty())
        return FALSE;
    player.Play(std::move(program), file, (fdwSound & SND_LOOP) != 0);
    return TRUE;
}

namespace tidemark::gdi {

void SetSoundPlayers(std::vector<std::string> programs) { Player().SetPrograms(std::move(programs)); }
bool IsSoundPlaying() { return Player().Playing(); }

}  // namespace tidemark::gdi
