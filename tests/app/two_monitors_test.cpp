// SPDX-License-Identifier: MIT
// Two monitors in one process, each watching a fake node of its own rates at an interval of its
// own: their samplers cycle side by side on one clock, their windows are woken one after the
// other, and each one's points, interval and readout are its own source's alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/client_window.h"
#include "app/monitor.h"
#include "app/program_state.h"
#include "app/readout.h"
#include "platform/counters.h"
#include "platform/doscalls.h"
#include "platform/pmwin.h"
#include "tests/fakepm/fake_counters.h"
#include "tests/fakepm/fake_dos.h"
#include "tests/fakepm/fake_log.h"
#include "tests/fakepm/fake_win.h"

namespace {

constexpr int64_t SECOND_NS = 1000000000;
constexpr ULONG RUN_SECONDS = 20;
constexpr HWND SECOND_CLIENT = 0x4101;
// The time of day at the start, UTC; it moves with the clock.
constexpr ULONG START_UTC = 1800000000;

struct Machine {
    const char* address;
    const char* name;
    USHORT secondsPerPoint;
    // Pages per second of each graph's counter.
    uint64_t perSecond[GRAPH_COUNT];
    HWND client;
};

// Rates and intervals far apart, so that a point taken from the other machine shows.
constexpr Machine MACHINES[] = {
    {"http://a:9100", "a:9100", 5, {10, 20, 1}, FAKE_HWND_CLIENT},
    {"http://b:9100", "b:9100", 2, {300, 7, 50}, SECOND_CLIENT},
};
constexpr size_t MACHINE_COUNT = std::size(MACHINES);

// A monitor as the creation of its window leaves it, its sampler started on its own source.
void StartMonitor(Monitor& monitor, CommandLine& commandLine, const Machine& machine,
                  SamplerState& sampler) {
    ResetMonitor(monitor);
    monitor.commandLine = &commandLine;
    std::snprintf(monitor.watchedSource.name, sizeof monitor.watchedSource.name, "%s",
                  machine.name);
    monitor.watchedSource.noPageSize = 1;
    monitor.settings.options.secondsPerPoint = machine.secondsPerPoint;
    monitor.settings.options.yAxisMax = 100;
    monitor.window.hwndClient = machine.client;
    fakeWin.windows[machine.client] =
        FakeWindow{FAKE_HWND_FRAME, FID_CLIENT, CLIENTWNDPROC, 0, "", true};
    SetWindowUserPointer(machine.client, &monitor);
    SetSamplerSource(monitor.sampler.setup, machine.address);
    ASSERT_TRUE(SamplerStart(monitor.sampler, sampler));
    SyncElapsedSeconds(monitor.interval, monitor.sampler.exchange);
    RequestIntervalWake(monitor.interval, monitor.sampler.exchange, monitor.settings);
}

TEST(TwoMonitors, EachKeepsItsOwnSourcesPointsOverItsOwnSeconds) {
    ResetFake();
    FakeSetInfoSegULong(INFOSEG_TIME_SECONDS, START_UTC);
    CommandLine commandLine{};
    // Large (the stored scrapes): not on the stack.
    std::unique_ptr<Monitor> monitors[MACHINE_COUNT];
    SamplerState samplers[MACHINE_COUNT]{};
    for (size_t m = 0; m < MACHINE_COUNT; ++m) {
        monitors[m] = std::make_unique<Monitor>();
        StartMonitor(*monitors[m], commandLine, MACHINES[m], samplers[m]);
    }
    // Every second both sources count at their rates, both samplers read, and both windows are
    // woken through their own client's procedure.
    for (ULONG second = 0; second < RUN_SECONDS; ++second) {
        FakeAdvanceClock(SECOND_NS);
        FakeSetInfoSegULong(INFOSEG_TIME_SECONDS, START_UTC + second + 1);
        for (const Machine& machine : MACHINES) {
            for (int g = 0; g < GRAPH_COUNT; ++g) {
                FakeAddSourceCounter(machine.address, SeriesCatalogue[g].description.name,
                                     machine.perSecond[g]);
            }
        }
        for (size_t m = 0; m < MACHINE_COUNT; ++m) {
            SamplerCycle(monitors[m]->sampler, samplers[m]);
        }
        for (const Machine& machine : MACHINES) {
            WinSendMsg(machine.client, WM_SEM1, 0, 0);
        }
    }
    for (size_t m = 0; m < MACHINE_COUNT; ++m) {
        const Machine& machine = MACHINES[m];
        const Monitor& monitor = *monitors[m];
        SCOPED_TRACE(machine.name);
        const SamplePublication latest = LatestPublication(monitors[m]->sampler.exchange);
        EXPECT_EQ(latest.elapsedSeconds, RUN_SECONDS);
        for (int g = 0; g < GRAPH_COUNT; ++g) {
            EXPECT_EQ(latest.total[g], machine.perSecond[g] * RUN_SECONDS) << g;
        }
        const LONG points = CurvePointCount(monitor.history);
        ASSERT_EQ(points, LONG(RUN_SECONDS / machine.secondsPerPoint));
        for (LONG k = 0; k < points; ++k) {
            for (int g = 0; g < GRAPH_COUNT; ++g) {
                EXPECT_EQ(monitor.history.values[g][k], machine.perSecond[g]) << k << ' ' << g;
            }
            EXPECT_EQ(monitor.history.spanEnd[k] - monitor.history.spanStart[k],
                      machine.secondsPerPoint)
                << k;
        }
        // The interval in progress starts where the last one of this monitor's length ended.
        EXPECT_EQ(monitor.interval.resume.elapsedSeconds, RUN_SECONDS);
        EXPECT_EQ(monitor.interval.partial.seconds, 0u);
        EXPECT_EQ(monitor.sampler.exchange.wakeAtSeconds, RUN_SECONDS + machine.secondsPerPoint);

        char text[READOUT_TEXT_SIZE];
        FormatReadout(*monitors[m], text, sizeof text, NewestPosition(monitor.history));
        const std::string readout = text;
        EXPECT_EQ(readout.rfind(std::string(machine.name) + "\n", 0), 0u) << readout;
        EXPECT_NE(readout.find("Swapping: " + std::to_string(machine.perSecond[0]) + " pages/s"),
                  std::string::npos)
            << readout;
        const Machine& other = MACHINES[(m + 1) % MACHINE_COUNT];
        EXPECT_EQ(readout.find(other.name), std::string::npos) << readout;
    }
    for (size_t m = 0; m < MACHINE_COUNT; ++m) {
        SamplerEnd(samplers[m]);
        ResetClientWindowState(monitors[m]->clientWindow);
    }
}

}  // namespace
