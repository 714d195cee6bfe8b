// SPDX-License-Identifier: MIT
// The Qt layer's desktop notifications on a session bus of the test's own (the real
// dbus-daemon, nothing activated on it) with the test's notification service on it or not: what
// the service is sent, and the fallback line on standard error where nobody owns the name or
// the owner never answers, the call returning at once either way.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/notifications.h"
#include "tests/linux/server_process.h"

namespace {

// The fallback's wait for an owner that never answers, and some slack.
constexpr int SILENT_ANSWER_MS = 5000 + 3000;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Standard error goes to a pipe the test reads while it runs.
class StandardErrorCapture {
  public:
    StandardErrorCapture() {
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
            saved = dup(STDERR_FILENO);
            dup2(ends[1], STDERR_FILENO);
        }
    }
    ~StandardErrorCapture() {
        if (saved >= 0) {
            dup2(saved, STDERR_FILENO);
            close(saved);
        }
        close(ends[0]);
        close(ends[1]);
    }
    // What was written since the last call.
    std::string Take() {
        std::string text;
        char buffer[512];
        ssize_t got;
        while ((got = read(ends[0], buffer, sizeof buffer)) > 0) {
            text.append(buffer, size_t(got));
        }
        return text;
    }

  private:
    int ends[2] = {-1, -1};
    int saved = -1;
};

class NotificationsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null") != 0) {
            GTEST_SKIP() << "the test's notification service needs python3-gi";
        }
        folder = MakeTemporaryFolder();
        std::ofstream(folder + "/bus.conf")
            << "<busconfig><type>session</type><listen>unix:dir=" << folder
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "<allow own=\"*\"/></policy></busconfig>\n";
        ASSERT_TRUE(StartServer(&bus,
                                {CORVANE_DBUS_DAEMON, "--config-file=" + folder + "/bus.conf",
                                 "--nofork", "--print-address=1"},
                                folder + "/bus.log"));
        std::string address;
        ASSERT_TRUE(ReadServerLine(&bus, &address, 5000)) << ReadAll(folder + "/bus.log");
        // Read by Qt when the session bus is first asked for, which no test has done before.
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    void TearDown() override {
        StopServer(&service);
        StopServer(&bus);
        if (!folder.empty()) {
            RemoveFolder(folder);
        }
    }

    // The service, recording what it answers, or owning the name and answering nothing.
    void StartService(bool silent) {
        const std::string ready = folder + "/ready";
        std::filesystem::remove(ready);
        std::vector<std::string> argv = {"/usr/bin/python3", CORVANE_NOTIFICATION_SERVICE,
                                         folder + "/notified", ready};
        if (silent) {
            argv.push_back("--silent");
        }
        ASSERT_TRUE(StartServer(&service, argv, folder + "/service.log"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(ready); }, 10000))
            << ReadAll(folder + "/service.log");
    }

    // Sends, and answers how long the call took.
    static int64_t SendTimed(const char* body, const char* line) {
        const auto start = std::chrono::steady_clock::now();
        SendDesktopNotification("testhost", body, line);
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start)
            .count();
    }

    std::string folder;
    ServerProcess bus;
    ServerProcess service;
};

// One process, one session bus: the cases follow each other on it.
TEST_F(NotificationsTest, TheServiceIsSentTheWordsOrStandardErrorIsToldOnce) {
    StandardErrorCapture captured;

    StartService(false);
    EXPECT_LT(SendTimed("Memory thrashing: 47 % stalled over 10 s", "corvane: fallen back 1\n"),
              1000);
    const std::string notified = folder + "/notified";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ReadAll(notified).empty(); }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(
        ReadAll(notified),
        "{\"app\": \"corvane\", \"summary\": \"testhost\", \"body\": \"Memory thrashing: 47 % "
        "stalled over 10 s\"}\n");
    EXPECT_EQ(captured.Take(), "");

    // Nobody owns the name: the bus says so at once.
    StopServer(&service);
    EXPECT_LT(SendTimed("unowned", "corvane: fallen back 2\n"), 1000);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return captured.Take() == "corvane: fallen back 2\n"; }, 5000));

    // An owner that never answers: the call still returns at once, and the line follows later.
    StartService(true);
    EXPECT_LT(SendTimed("silent", "corvane: fallen back 3\n"), 1000);
    std::string told;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            told += captured.Take();
            return !told.empty();
        },
        SILENT_ANSWER_MS));
    EXPECT_EQ(told, "corvane: fallen back 3\n");
    EXPECT_EQ(ReadAll(notified).find("unowned"), std::string::npos);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
