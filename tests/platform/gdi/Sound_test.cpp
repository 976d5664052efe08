// PlaySound with stand-in players: small scripts that write down how they
// were started and then either hold on (a long sound) or end at once.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/Sound.h"
#include "tests/support/TempDir.h"

namespace {

using namespace std::chrono_literals;

// Waits (bounded) until the condition holds; false when it never does.
template <class Condition>
bool WaitFor(Condition condition)
{
    // The deadline uses the steady clock, so a change of the system time can neither cut the wait
    // short nor stretch it.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!condition()) {
        // The deadline counts only after a failed check, so a condition that already holds
        // succeeds without waiting.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// The players of one test append to one log, and the tests learn from its lines which processes
// ran, with which arguments and in what order.
class Sound : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so a holding player does not sleep on for its 600 seconds,
    // and it runs before m_dir is destroyed.
    void TearDown() override
    {
        ::PlaySoundA(nullptr, nullptr, 0);
        tidemark::gdi::SetSoundPlayers({});
    }

    // A player that logs "pid arguments" and then waits for its end, or ends
    // with the exit code at once.
    std::string Player(const std::string& name, bool holds, int exitCode = 0)
    {
        // The shell writes its own process id first. `exec` then turns that same process into
        // sleep, so the logged id stays the one to probe; without it, sleep would be a child with
        // another id.
        const std::string script = "#!/bin/sh\necho \"$$ $*\" >> '" + Log() + "'\n" +
                                   (holds ? std::string("exec sleep 600\n") : "exit " + std::to_string(exitCode) + "\n");
        const std::string path = m_dir.write(name, script);
        ::chmod(path.c_str(), 0755);
        return path;
    }

    // The name is joined without a separator, so this relies on str() ending in one.
    std::string Log() const { return m_dir.str() + "plays.log"; }

    // Reads the log afresh at each call. A log that does not exist yet gives an empty list, which
    // is how "nothing was started" looks.
    std::vector<std::string> Plays() const
    {
        std::ifstream in(Log());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // stol stops at the first blank: "4711 -- /tmp/a.wav" gives 4711. It throws on an empty line,
    // so wait for a logged line first.
    static pid_t PidOf(const std::string& line) { return static_cast<pid_t>(std::stol(line)); }
    // Signal 0 delivers nothing and only asks whether the process exists. An ended child that
    // nobody has waited for still exists, so a false result also shows that the player was reaped.
    static bool Alive(pid_t pid) { return ::kill(pid, 0) == 0; }

    // Only a header's worth of text: the scripts log the path and never open the sound.
    std::string Wave(const std::string& name) { return m_dir.write(name, "RIFF....WAVEfmt "); }

    testing_support::TempDir m_dir;
};

TEST_F(Sound, PlaysTheFileInTheBackgroundUntilStopped)
{
    // The first player does not exist, so the sound starts only if the search moves on to the
    // second.
    tidemark::gdi::SetSoundPlayers({"/no/such/player", Player("player", true)});
    const std::string wave = Wave("Setting/AlarmSound.wav");
    // A Windows-style path with another case, as the program writes it.
    std::string windowsPath = m_dir.str() + "setting\\alarmsound.WAV";
    ASSERT_TRUE(::PlaySoundA(windowsPath.c_str(), nullptr, SND_ASYNC | SND_FILENAME));
    // PlaySoundA can return before the script has written its line, so the log is polled.
    ASSERT_TRUE(WaitFor([&] { return !Plays().empty(); }));
    const std::string line = Plays().front();
    EXPECT_NE(line.find(" -- " + wave), std::string::npos) << line << ": the player gets the native path";
    const pid_t pid = PidOf(line);
    EXPECT_TRUE(Alive(pid)) << "the call returned while the sound still plays";
    EXPECT_TRUE(tidemark::gdi::IsSoundPlaying());

    EXPECT_TRUE(::PlaySoundA(nullptr, nullptr, 0));
    // There is no waiting here: the player must be gone by the time the stopping call returns.
    EXPECT_FALSE(Alive(pid)) << "stopping ends the player";
    EXPECT_FALSE(tidemark::gdi::IsSoundPlaying());
}

TEST_F(Sound, ANewSoundReplacesThePlayingOneUnlessNoStop)
{
    tidemark::gdi::SetSoundPlayers({Player("player", true)});
    const std::string first = Wave("first.wav"), second = Wave("second.wav");
    ASSERT_TRUE(::PlaySoundA(first.c_str(), nullptr, SND_ASYNC | SND_FILENAME));
    // The first player must have logged before it is replaced; otherwise it could end unrecorded
    // and the indexes below would shift.
    ASSERT_TRUE(WaitFor([&] { return Plays().size() == 1; }));
    EXPECT_FALSE(::PlaySoundA(second.c_str(), nullptr, SND_ASYNC | SND_FILENAME | SND_NOSTOP))
        << "SND_NOSTOP fails while a sound plays";
    const pid_t firstPid = PidOf(Plays()[0]);
    EXPECT_TRUE(Alive(firstPid));

    ASSERT_TRUE(::PlaySoundA(second.c_str(), nullptr, SND_ASYNC | SND_FILENAME));
    EXPECT_FALSE(Alive(firstPid)) << "the first sound stopped";
    ASSERT_TRUE(WaitFor([&] { return Plays().size() == 2; }));
    EXPECT_NE(Plays()[1].find(second), std::string::npos);
    EXPECT_TRUE(::PlaySoundA(nullptr, nullptr, SND_PURGE));
    EXPECT_FALSE(Alive(PidOf(Plays()[1])));
}

TEST_F(Sound, ALoopStartsThePlayerAgainUntilPurged)
{
    tidemark::gdi::SetSoundPlayers({Player("player", false)});
    const std::string wave = Wave("AlarmSound.wav");
    // The sum is 0x20000 for SND_FILENAME, 0x8 for SND_LOOP and 0x1 for SND_ASYNC.
    ASSERT_TRUE(::PlaySoundA(wave.c_str(), nullptr, SND_FILENAME | SND_LOOP | SND_ASYNC));  // 0x20009
    ASSERT_TRUE(WaitFor([&] { return Plays().size() >= 3; })) << "the sound repeats";
    EXPECT_TRUE(::PlaySoundA(nullptr, nullptr, SND_PURGE));
    // Counted after the purge has returned, so any number of earlier repeats is fine but one more
    // start would show.
    const size_t played = Plays().size();
    EXPECT_FALSE(tidemark::gdi::IsSoundPlaying());
    EXPECT_EQ(Plays().size(), played) << "nothing starts after the purge";
}

TEST_F(Sound, AFailingPlayerIsNotStartedAgain)
{
    tidemark::gdi::SetSoundPlayers({Player("player", false, 1)});
    const std::string wave = Wave("broken.wav");
    ASSERT_TRUE(::PlaySoundA(wave.c_str(), nullptr, SND_FILENAME | SND_LOOP | SND_ASYNC));
    // Nobody stops this sound: the loop has to give up by itself once the player exits with 1.
    ASSERT_TRUE(WaitFor([] { return !tidemark::gdi::IsSoundPlaying(); }));
    EXPECT_EQ(Plays().size(), 1u);
}

TEST_F(Sound, WhatCannotPlayFailsAndStartsNothing)
{
    const std::string wave = Wave("ding.wav");
    // This player would hold, so a case that wrongly started it would still be playing when
    // checked and would leave a line in the shared log.
    const std::string player = Player("player", true);
    struct Case {
        const char* name;
        std::vector<std::string> players;
        std::string sound;
        DWORD flags;
    } cases[] = {
        {"missing file", {player}, m_dir.str() + "missing.wav", SND_ASYNC | SND_FILENAME},
        {"a folder", {player}, m_dir.str(), SND_ASYNC | SND_FILENAME},
        {"no player on the machine", {"/no/such/player", "no-such-player-anywhere"}, wave, SND_ASYNC | SND_FILENAME},
        {"system sound alias", {player}, "SystemAsterisk", SND_ASYNC | SND_ALIAS},
        {"resource", {player}, "ALARM", SND_ASYNC | SND_RESOURCE},
        {"memory image", {player}, wave, SND_ASYNC | SND_MEMORY},
    };
    for (const Case& c : cases) {
        tidemark::gdi::SetSoundPlayers(c.players);
        EXPECT_FALSE(::PlaySoundA(c.sound.c_str(), nullptr, c.flags)) << c.name;
        EXPECT_FALSE(tidemark::gdi::IsSoundPlaying()) << c.name;
    }
    EXPECT_TRUE(Plays().empty());
}

}  // namespace
