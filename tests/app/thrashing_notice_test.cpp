// SPDX-License-Identifier: MIT
// The thrashing notification: its sentence, the one notification the window sends for an episode
// the sampler posted, naming this machine or the node, its switch in the Display menu and the
// keyed text, and its thresholds read from that text.
#include "app/thrashing_notice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "resources/ids.h"
#include "sampler/sample_exchange.h"
#include "settings/text_settings.h"
#include "settings/thrashing_settings.h"
#include "tests/app/shell_fixture.h"
#include "tests/fakepm/fake_dos.h"
#include "tests/fakepm/fake_log.h"
#include "tests/fakepm/fake_notifications.h"
#include "tests/fakepm/fake_profile.h"

namespace {

// Checks the thrashing notification at two levels. The plain tests call the sentence formatter and
// the threshold reader directly with tables of cases. The fixture tests create the window, post a
// stall share in the exchange, wake the window with WM_SEM1 and look at what the fake notification
// service received. Keyed text has to be in the fake profile before the window is created, as the
// settings under test are in force once creation returns.
struct SentenceCase {
    ULONG percent;
    ULONG seconds;
    const char* who;
    // The capacity handed to the formatter, which may be less than the buffer really has.
    size_t size;
    std::string sentence;
};

TEST(ThrashingSentence, NamesTheStallAndWhoSwappedWhereGiven) {
    // An empty and a null name both end the sentence after the seconds, without the semicolon. In
    // the last case a size of 24 leaves room for 23 characters and the terminating zero, so the
    // text stops after "20 % ".
    const SentenceCase cases[] = {
        {47, 10, "", THRASHING_SENTENCE_SIZE, "Memory thrashing: 47 % stalled over 10 s"},
        {47, 10, nullptr, THRASHING_SENTENCE_SIZE, "Memory thrashing: 47 % stalled over 10 s"},
        {100, 60, "python3 (1234) swapped 620 MiB", THRASHING_SENTENCE_SIZE,
         "Memory thrashing: 100 % stalled over 60 s; python3 (1234) swapped 620 MiB"},
        {20, 10, "python3 (1234) swapped 620 MiB", 24, "Memory thrashing: 20 % "},
    };
    for (const SentenceCase& c : cases) {
        char text[THRASHING_SENTENCE_SIZE];
        FormatThrashingSentence(text, c.size, c.percent, c.seconds, c.who);
        EXPECT_EQ(text, c.sentence);
    }
}

// Adds the three moves these tests share: creating the window with a given keyed text, posting an
// episode as the sampler would, and collecting the sentences sent.
class ThrashingNoticeTest : public ShellTest {
  protected:
    void CreateWithText(const char* text) {
        // Null leaves the profile without a keyed text, as at a first start; an empty string would
        // store an empty one.
        if (text != nullptr) {
            fakeProfile.values[{PROFILE_APP, TEXT_SETTINGS_KEY}] = text;
        }
        CreateMainWindow();
    }
    // What the sampler does at an episode's start: the window's share, and the wake.
    void EpisodeStarts(uint16_t percent) {
        // The share is stored before the wake because WinSendMsg runs the window procedure before
        // it returns; a test can therefore check the result right after this helper.
        exchange.thrashingPercent.store(percent);
        Send(WM_SEM1);
    }
    // Keeps the order of sending, so comparing the whole vector checks the number of notifications
    // as well as their texts.
    static std::vector<std::string> Bodies() {
        std::vector<std::string> bodies;
        for (const FakeNotification& sent : fakeNotifications.sent) {
            bodies.push_back(sent.body);
        }
        return bodies;
    }
};

TEST_F(ThrashingNoticeTest, AnEpisodeIsToldOnceNamingThisMachine) {
    CreateWithText(nullptr);
    // A wake with no share posted stands for ordinary sampler news and must send nothing.
    Send(WM_SEM1);
    EXPECT_TRUE(fakeNotifications.sent.empty());
    EpisodeStarts(47);
    // ASSERT, not EXPECT, since the next line takes element 0.
    ASSERT_EQ(fakeNotifications.sent.size(), 1u);
    const FakeNotification& sent = fakeNotifications.sent[0];
    EXPECT_EQ(sent.summary, "testhost");
    EXPECT_EQ(sent.body, "Memory thrashing: 47 % stalled over 10 s");
    EXPECT_EQ(sent.fallbackLine, "corvane: testhost: Memory thrashing: 47 % stalled over 10 s\n");
    // Later wakes of the same episode tell nothing more; the next episode is told again.
    Send(WM_SEM1);
    Send(WM_SEM1);
    EXPECT_EQ(fakeNotifications.sent.size(), 1u);
    EpisodeStarts(31);
    EXPECT_EQ(Bodies(), (std::vector<std::string>{"Memory thrashing: 47 % stalled over 10 s",
                                                  "Memory thrashing: 31 % stalled over 10 s"}));
}

TEST_F(ThrashingNoticeTest, ANodesMonitorNamesTheNode) {
    // With a name here the node stands in the summary and the fallback line, where the test above,
    // with none set, finds the host's name.
    std::snprintf(watchedSource.name, sizeof watchedSource.name, "%s", "db1.example.org:9100");
    CreateWithText(nullptr);
    EpisodeStarts(60);
    ASSERT_EQ(fakeNotifications.sent.size(), 1u);
    EXPECT_EQ(fakeNotifications.sent[0].summary, "db1.example.org:9100");
    EXPECT_EQ(fakeNotifications.sent[0].fallbackLine,
              "corvane: db1.example.org:9100: Memory thrashing: 60 % stalled over 10 s\n");
}

// Switched off, an episode that starts meanwhile is not told later either: one per episode, at
// its start.
TEST_F(ThrashingNoticeTest, SwitchedOffNothingIsSentAndTheStartIsTaken) {
    CreateWithText("thrashing.notifications=0\n");
    EXPECT_EQ(settings.thrashingNotifications, 0);
    EXPECT_FALSE(FakeMenuChecked(IDM_NOTIFICATIONS));
    EpisodeStarts(47);
    EXPECT_TRUE(fakeNotifications.sent.empty());
    // Switches the notifications back on, so that the next wake would send if the 47 were still
    // waiting.
    Command(IDM_NOTIFICATIONS, CMDSRC_ACCELERATOR);
    Send(WM_SEM1);
    EXPECT_TRUE(fakeNotifications.sent.empty());
    // The window takes the share even when it sends nothing, leaving 0; that is what keeps a late
    // switch from telling an old episode.
    EXPECT_EQ(exchange.thrashingPercent.load(), 0);
}

// The item is checked on a first start; Alt+G switches it, and the keyed text keeps the choice
// from one run to the next, the 32-byte record unchanged.
TEST_F(ThrashingNoticeTest, TheSwitchIsCheckedAtAFirstStartAndKeptInTheText) {
    // A stored record without a keyed text: the switch then has its default, 1, and the record can
    // be compared after the run.
    StoreRecord(DefaultRecord());
    CreateWithText(nullptr);
    EXPECT_TRUE(FakeMenuChecked(IDM_NOTIFICATIONS));
    EXPECT_EQ(settings.thrashingNotifications, 1);
    Command(IDM_NOTIFICATIONS, CMDSRC_ACCELERATOR);
    EXPECT_FALSE(FakeMenuChecked(IDM_NOTIFICATIONS));
    EXPECT_EQ(settings.thrashingNotifications, 0);
    EpisodeStarts(50);
    EXPECT_TRUE(fakeNotifications.sent.empty());
    DestroyMainWindow();
    // Read after the window is destroyed, when the choice has been written, and copied so that it
    // outlasts the reset below.
    const std::string text = fakeProfile.values[{PROFILE_APP, TEXT_SETTINGS_KEY}];
    // The line breaks on both sides make the match a whole line, so a longer key or a value such
    // as 01 does not pass.
    EXPECT_NE(text.find("\nthrashing.notifications=0\n"), std::string::npos) << text;
    EXPECT_EQ(StoredRecord().displayFlags, DefaultRecord().displayFlags);
    EXPECT_EQ(StoredRecord().spare, DefaultRecord().spare);

    // Plays a second program run within one test: everything goes back to program start and just
    // the saved text is carried over, put back before the window is created. The framework calls
    // TearDown once more at the end.
    TearDown();
    SetUp();
    fakeProfile.values[{PROFILE_APP, TEXT_SETTINGS_KEY}] = text;
    CreateMainWindow();
    EXPECT_FALSE(FakeMenuChecked(IDM_NOTIFICATIONS));
    Command(IDM_NOTIFICATIONS, CMDSRC_MENU);
    EXPECT_TRUE(FakeMenuChecked(IDM_NOTIFICATIONS));
    EpisodeStarts(50);
    EXPECT_EQ(fakeNotifications.sent.size(), 1u);
    DestroyMainWindow();
    const std::string again = fakeProfile.values[{PROFILE_APP, TEXT_SETTINGS_KEY}];
    EXPECT_NE(again.find("\nthrashing.notifications=1\n"), std::string::npos) << again;
}

// The thresholds reach the sampler before its thread starts, and the sentence tells the window.
TEST_F(ThrashingNoticeTest, TheTextsThresholdsReachTheSamplerAndTheSentence) {
    CreateWithText(
        "thrashing.clear_percent=3\nthrashing.clear_seconds=120\nthrashing.stall_percent=40\n"
        "thrashing.stall_seconds=15\n");
    EXPECT_EQ(sampler.setup.thrashing.stallPercent, 40u);
    EXPECT_EQ(sampler.setup.thrashing.stallSeconds, 15u);
    EXPECT_EQ(sampler.setup.thrashing.clearPercent, 3u);
    EXPECT_EQ(sampler.setup.thrashing.clearSeconds, 120u);
    // No line on standard error means that all four values were taken; the clearing share of 3 is
    // within the onset's 40.
    EXPECT_TRUE(fakeDos.putMessages.empty());
    EpisodeStarts(44);
    EXPECT_EQ(Bodies(), (std::vector<std::string>{"Memory thrashing: 44 % stalled over 15 s"}));
}

// The thresholds are listed as stall percent, stall seconds, clear percent, clear seconds, so {20,
// 10, 5, 30} are the defaults.
struct ThresholdCase {
    const char* text;
    ThrashingThresholds thresholds;
    // The lines on standard error, one per value not taken.
    std::vector<std::string> lines;
};

TEST(ThrashingThresholds, AValueOutOfRangeTakesItsDefaultWithOneLine) {
    // Each value is judged alone, except that the clearing share's upper limit is the stall share
    // in force. With 30 and 31 the 31 is refused and the default 5 fits. With a stall share of 3
    // and no clearing share given, the default 5 is lowered to 3 without a line, as no given value
    // was refused. Words and numbers too large are reported as out of range, quoted as written.
    const ThresholdCase cases[] = {
        {"", {20, 10, 5, 30}, {}},
        {"thrashing.stall_percent=100\nthrashing.stall_seconds=60\nthrashing.clear_percent=100\n"
         "thrashing.clear_seconds=3600\n",
         {100, 60, 100, 3600},
         {}},
        {"thrashing.stall_percent=1\nthrashing.stall_seconds=1\nthrashing.clear_percent=1\n"
         "thrashing.clear_seconds=1\n",
         {1, 1, 1, 1},
         {}},
        {"thrashing.stall_percent=101\n",
         {20, 10, 5, 30},
         {"corvane: settings: thrashing.stall_percent=101 is out of range (1 to 100), using 20\n"}},
        {"thrashing.stall_percent=0\nthrashing.stall_seconds=61\nthrashing.clear_seconds=0\n",
         {20, 10, 5, 30},
         {"corvane: settings: thrashing.stall_percent=0 is out of range (1 to 100), using 20\n",
          "corvane: settings: thrashing.stall_seconds=61 is out of range (1 to 60), using 10\n",
          "corvane: settings: thrashing.clear_seconds=0 is out of range (1 to 3600), using 30\n"}},
        {"thrashing.stall_seconds=ten\n",
         {20, 10, 5, 30},
         {"corvane: settings: thrashing.stall_seconds=ten is out of range (1 to 60), using 10\n"}},
        {"thrashing.clear_seconds=99999999999\n",
         {20, 10, 5, 30},
         {"corvane: settings: thrashing.clear_seconds=99999999999 is out of range (1 to 3600), "
          "using 30\n"}},
        // The clearing share stands no higher than the onset's, the default's neither.
        {"thrashing.stall_percent=30\nthrashing.clear_percent=31\n",
         {30, 10, 5, 30},
         {"corvane: settings: thrashing.clear_percent=31 is out of range (1 to 30), using 5\n"}},
        {"thrashing.stall_percent=3\n", {3, 10, 3, 30}, {}},
    };
    for (const ThresholdCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The lines on standard error add up in the fake, so each case has to start with none;
        // this test has no fixture to reset it.
        ResetFake();
        TextSettings text;
        ParseTextSettings(c.text, text);
        const ThrashingThresholds read = ReadThrashingThresholds(text);
        EXPECT_EQ(read.stallPercent, c.thresholds.stallPercent);
        EXPECT_EQ(read.stallSeconds, c.thresholds.stallSeconds);
        EXPECT_EQ(read.clearPercent, c.thresholds.clearPercent);
        EXPECT_EQ(read.clearSeconds, c.thresholds.clearSeconds);
        std::vector<std::string> lines;
        for (const auto& [handle, line] : fakeDos.putMessages) {
            EXPECT_EQ(handle, STDERR_HANDLE);
            lines.push_back(line);
        }
        // Compares number, order and wording together; an empty list demands silence.
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(ThrashingNoticeTest, TheHelpTellsTheKeyAndTheThresholds) {
    // Sets one threshold and leaves three at their defaults, so the help must mix 25 with 10, 30
    // and 5.
    CreateWithText("thrashing.stall_percent=25\n");
    Command(IDM_HELP, CMDSRC_ACCELERATOR);
    const std::string& help = fakeWin.help.text;
    // Two texts, not four: the neighbouring literals of the second join into one sentence.
    for (const char* told :
         {"| Alt+G | thrashing notifications on/off |",
          "When the stall stays at 25 % or more over 10 seconds, the monitor sends one desktop "
          "notification naming the machine and the stall (Alt+G switches them on and off), and "
          "the next one only after 30 seconds below 5 %."}) {
        EXPECT_NE(help.find(told), std::string::npos) << told << " in\n" << help;
    }
}

}  // namespace
