// SPDX-License-Identifier: MIT
#include "settings/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "shell/watched_source.h"
#include "shell/window_state.h"
#include "tests/app/test_monitor.h"
#include "tests/fakepm/fake_dos.h"
#include "tests/fakepm/fake_log.h"
#include "tests/fakepm/fake_profile.h"
#include "tests/fakepm/fake_win.h"

namespace {

// Runs the settings record through load, Save Config and the save at exit against a fake profile
// store, and checks the keys under which records are stored. Most tests follow one path: SetUp
// clears the fakes and the program's state, FakeStoreOptions plants a record, Load fills
// settings.options and settings.optionsSnapshot, and the saves write the options back. The
// snapshot holds what the load started from, and the exit save compares against it to decide
// whether to write. Records are compared as raw bytes, so a change in a field that no test names
// shows up too. Tests that loop over cases call SetUp again for each case.
constexpr const char* COLORS_MESSAGE = "Stored colors corrupted, using defaults";
constexpr const char* RANGE_MESSAGE = "Stored settings out of range, using defaults";

// The whole object as stored, so comparing two of these also covers spare and the window handles.
std::string Bytes(const OptionsRecord& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// A plausible record from an earlier run: every field away from its default, the fields the
// defaults do not name filled too.
OptionsRecord StoredRecord() {
    // Each value here is within its range, so the record loads unchanged and a case can break a
    // single field of it.
    OptionsRecord r{};
    r.windowPos = {SWP_SIZE | SWP_MOVE, 300, 420, 50, 60, 0x11223344, 0x55667788};
    r.secondsPerPoint = 10;
    r.yAxisMax = 500;
    // 0x8200 sets bits 9 and 15, which the defaults leave alone; the grid, label and smoothing
    // settings are there to be reset by them.
    r.displayFlags = 0x8200 | DF_HORZ_GRID | DF_HIDE_LABELS | (SMOOTH_AVG30 << DF_SMOOTHING_SHIFT);
    r.backgroundColor = 5;
    r.graphColor[0] = 1;
    r.graphColor[1] = 2;
    r.graphColor[2] = 3;
    r.graphColor[3] = 4;
    r.graphColor[4] = 5;
    r.titleColor = 0;
    // No default names this byte, so it has to come through a repair as it was.
    r.spare = 0xAB;
    return r;
}

// What the defaults make of a record: only the fields they name change.
OptionsRecord WithDefaults(OptionsRecord r) {
    r.yAxisMax = 100;
    r.secondsPerPoint = 5;
    // Bits 9 and up stay as read, but for the stall strip's, which the defaults set.
    r.displayFlags = USHORT((r.displayFlags & 0xFE00) | DF_STALL_STRIP);
    r.backgroundColor = 4;
    // Taken from the catalogue, so the expected colours follow it when a curve or its default
    // changes.
    for (int g = 0; g < RECORD_GRAPHS; ++g) {
        r.graphColor[g] = SeriesCatalogue[g].defaultColor;
    }
    r.titleColor = 3;
    r.windowPos.x = 4;
    r.windowPos.y = 4;
    r.windowPos.cx = 350;
    r.windowPos.cy = 200;
    r.windowPos.fs = 15;
    return r;
}

// What a start that finds no record it can read makes of one: the defaults, and the automatic
// maximum on, so that a first window shows the level of what the machine does.
OptionsRecord NotRead(OptionsRecord r) {
    r = WithDefaults(r);
    // Set only where no usable record was read. A record of the right size with a value out of
    // range gets WithDefaults alone and keeps the automatic maximum off.
    r.displayFlags |= DF_AUTO_YMAX;
    return r;
}

// A bad colour resets the colours and nothing else: interval, maximum, flags and window position
// stay as stored.
OptionsRecord WithDefaultColors(OptionsRecord r) {
    r.backgroundColor = 4;
    for (int g = 0; g < RECORD_GRAPHS; ++g) {
        r.graphColor[g] = SeriesCatalogue[g].defaultColor;
    }
    r.titleColor = 3;
    return r;
}

// Starts from a fresh StoredRecord each time, so a case differs from the valid record only in what
// change touches.
OptionsRecord Stored(const std::function<void(OptionsRecord&)>& change) {
    OptionsRecord r = StoredRecord();
    change(r);
    return r;
}

// The boxes shown since the last ResetFake, in order. An empty list means that the user was not
// interrupted.
std::vector<std::string> MessageTexts() {
    std::vector<std::string> texts;
    for (const FakeMessageBox& box : fakeWin.messageBoxes) {
        texts.push_back(box.text);
    }
    return texts;
}

// The bytes of each attempted write, in order, failed ones included, as the call is logged either
// way. It also checks that each went out with the window's handle and the full 32 bytes.
std::vector<std::string> Writes() {
    std::vector<std::string> writes;
    for (const FakeCall& call : fakeLog.calls) {
        if (call.op == "WinWriteProfileData") {
            EXPECT_EQ(call.args, (std::vector<LONG>{LONG(FAKE_HAB), 32}));
            writes.push_back(call.text);
        }
    }
    return writes;
}

// The window's way with the record's outcomes: a load or Save Config tells its problem in a box,
// the exit save in the session's log.
void Load() {
    // The source's name is read at the time of the call, so a test for a node has to fill
    // watchedSource.name first.
    ShowSettingsMessage(testMonitor, LoadOptions(settings, window.hab, watchedSource.name).message);
}
// Writes whether or not anything changed, and leaves the snapshot as the load made it.
void Save() {
    ShowSettingsMessage(testMonitor, SaveOptions(settings, window.hab, watchedSource.name).message);
}
void SaveOnExit() {
    LogSettingsProblem(SaveOptionsOnExit(settings, window.hab, watchedSource.name).message);
}

// ResetProgramState comes before the handle is set, so the handle stays in place for the calls
// that follow. The loops below call SetUp directly, which makes one case independent of the case
// before it.
class OptionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetFake();
        ResetProgramState();
        window.hab = FAKE_HAB;
    }
};

// No value in stored means that the profile has no entry at all. record is what the program then
// works with, snapshot what the exit save compares it to.
struct LoadCase {
    const char* name;
    std::optional<std::string> stored;
    OptionsRecord record;
    OptionsRecord snapshot;
    std::vector<std::string> messages;
};

TEST_F(OptionsTest, LoadValidatesAndRepairsTheStoredRecord) {
    const std::string stored = Bytes(StoredRecord());
    const OptionsRecord zero{};
    OptionsRecord firstBytes{};
    // One byte short of a record: the last byte stays zero, and the fields the defaults do not
    // name keep what the 31 bytes held.
    std::memcpy(&firstBytes, stored.data(), 31);

    // One past the highest colour that StoredRecord uses: a background of 5 loads, 6 does not.
    const OptionsRecord badBackground = Stored([](OptionsRecord& r) { r.backgroundColor = 6; });
    const OptionsRecord badGraph1 = Stored([](OptionsRecord& r) { r.graphColor[1] = 200; });
    const OptionsRecord badTitleAndGraph0 = Stored([](OptionsRecord& r) {
        r.titleColor = 9;
        r.graphColor[0] = 7;
    });
    const OptionsRecord badZswapOut = Stored([](OptionsRecord& r) { r.graphColor[3] = 255; });
    // The largest values that still load. The cases below with 61 seconds and a maximum of 65001
    // are one step further and fall back to the defaults.
    const OptionsRecord limits = Stored([](OptionsRecord& r) {
        r.secondsPerPoint = 60;
        r.yAxisMax = 65000;
        r.displayFlags =
            USHORT((r.displayFlags & ~DF_SMOOTHING) | (SMOOTH_EXPONENTIAL << DF_SMOOTHING_SHIFT));
    });
    const OptionsRecord interval0 = Stored([](OptionsRecord& r) { r.secondsPerPoint = 0; });
    const OptionsRecord interval61 = Stored([](OptionsRecord& r) { r.secondsPerPoint = 61; });
    const OptionsRecord yMax0 = Stored([](OptionsRecord& r) { r.yAxisMax = 0; });
    const OptionsRecord yMax65001 = Stored([](OptionsRecord& r) { r.yAxisMax = 65001; });
    // The old mode is masked out before 5 is shifted in; without that the two would mix into some
    // other mode.
    const OptionsRecord mode5 = Stored([](OptionsRecord& r) {
        r.displayFlags = USHORT((r.displayFlags & ~DF_SMOOTHING) | (5 << DF_SMOOTHING_SHIFT));
    });
    // Both checks would fail here. The range defaults already reset the colours, so one message is
    // expected and not two.
    const OptionsRecord rangeAndColors = Stored([](OptionsRecord& r) {
        r.yAxisMax = 0;
        r.backgroundColor = 6;
        r.graphColor[0] = 9;
    });

    // Where no usable record was read, record and snapshot are both the defaults, so the exit save
    // sees no change and leaves the stored bytes alone. Where a record was read and repaired, the
    // snapshot keeps the bad value, and the difference makes the exit save write the repair.
    const LoadCase cases[] = {
        {"no entry", std::nullopt, NotRead(zero), NotRead(zero), {}},
        {"valid", stored, StoredRecord(), StoredRecord(), {}},
        {"31 bytes", stored.substr(0, 31), NotRead(firstBytes), NotRead(firstBytes), {}},
        {"33 bytes", stored + "x", NotRead(StoredRecord()), NotRead(StoredRecord()), {}},
        {"background 6",
         Bytes(badBackground),
         WithDefaultColors(badBackground),
         badBackground,
         {COLORS_MESSAGE}},
        {"graph 1 is 200",
         Bytes(badGraph1),
         WithDefaultColors(badGraph1),
         badGraph1,
         {COLORS_MESSAGE}},
        {"titles and graph 0",
         Bytes(badTitleAndGraph0),
         WithDefaultColors(badTitleAndGraph0),
         badTitleAndGraph0,
         {COLORS_MESSAGE}},
        {"zswap-out graph 255",
         Bytes(badZswapOut),
         WithDefaultColors(badZswapOut),
         badZswapOut,
         {COLORS_MESSAGE}},
        {"upper limits", Bytes(limits), limits, limits, {}},
        {"interval 0", Bytes(interval0), WithDefaults(interval0), interval0, {RANGE_MESSAGE}},
        {"interval 61", Bytes(interval61), WithDefaults(interval61), interval61, {RANGE_MESSAGE}},
        {"y max 0", Bytes(yMax0), WithDefaults(yMax0), yMax0, {RANGE_MESSAGE}},
        {"y max 65001", Bytes(yMax65001), WithDefaults(yMax65001), yMax65001, {RANGE_MESSAGE}},
        {"mode 5", Bytes(mode5), WithDefaults(mode5), mode5, {RANGE_MESSAGE}},
        {"range and colours",
         Bytes(rangeAndColors),
         WithDefaults(rangeAndColors),
         rangeAndColors,
         {RANGE_MESSAGE}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.stored) {
            FakeStoreOptions(*c.stored);
        }

        Load();

        // The entry is read once, and the calls[0] below depends on this having held.
        ASSERT_EQ(fakeLog.Count("WinQueryProfileData"), 1u);
        EXPECT_EQ(fakeLog.calls[0].args, (std::vector<LONG>{LONG(FAKE_HAB), 32}));
        EXPECT_EQ(fakeLog.calls[0].text, "Corvane/Options");
        EXPECT_EQ(Bytes(settings.options), Bytes(c.record));
        EXPECT_EQ(Bytes(settings.optionsSnapshot), Bytes(c.snapshot));
        EXPECT_EQ(MessageTexts(), c.messages);
        // The load also has to turn the colour indexes into the values used for drawing, after any
        // repair: for a background of 6 that is entry 4 and not entry 6.
        EXPECT_EQ(settings.backgroundColorValue, ColorTable[c.record.backgroundColor]);
        EXPECT_EQ(settings.titleColorValue, ColorTable[c.record.titleColor]);
        EXPECT_EQ(settings.graphColorValue[0], ColorTable[c.record.graphColor[0]]);
        EXPECT_EQ(settings.graphColorValue[1], ColorTable[c.record.graphColor[1]]);
        // Slots past the last curve get no drawing colour, even if the record holds an index for
        // them.
        for (int i = GRAPH_COUNT; i < MAX_GRAPHS; ++i) {
            EXPECT_EQ(settings.graphColorValue[i], 0);
        }
        // Loading does not write, not even after a repair.
        EXPECT_TRUE(Writes().empty());

        // A repaired record differs from its snapshot and reaches the store at exit; an
        // untouched one is left alone.
        SaveOnExit();
        // For a stored maximum of 0 the record says 100 and the snapshot 0, so one write follows.
        // With no entry both are the same defaults, and nothing is written.
        const bool repaired = Bytes(c.record) != Bytes(c.snapshot);
        EXPECT_EQ(Writes(), repaired ? std::vector<std::string>{Bytes(c.record)}
                                     : std::vector<std::string>{});
    }
}

// One session: load, beforeSave, Save Config if saveConfig is set, afterSave, exit. expectedWrites
// covers both kinds of save, in order.
struct SaveCase {
    const char* name;
    std::function<void()> beforeSave;
    bool saveConfig;
    std::function<void()> afterSave;
    std::vector<std::string> expectedWrites;
};

TEST_F(OptionsTest, SaveConfigAndExitWriteOnlyWhatTheyShould) {
    const OptionsRecord stored = StoredRecord();
    // StoredRecord with a new window width, as widen below makes it.
    const OptionsRecord wider = Stored([](OptionsRecord& r) { r.windowPos.cx = 500; });
    // A changed handle is enough for a write at exit, since the comparison takes in the whole
    // record and not just what the user can set.
    const OptionsRecord otherHandle =
        Stored([](OptionsRecord& r) { r.windowPos.hwndInsertBehind = 3; });
    const OptionsRecord y200 = Stored([](OptionsRecord& r) { r.yAxisMax = 200; });
    const auto widen = [] { settings.options.windowPos.cx = 500; };
    const auto nothing = [] {};

    // Save Config does not move the snapshot. That is why widening, saving and leaving writes the
    // same record twice, and why setting the maximum to 200, saving, and going back to 500 writes
    // nothing at exit: the options equal the snapshot again, and the store keeps 200. With
    // saveOnExit at 0 the exit save is off, while an earlier Save Config stands.
    const SaveCase cases[] = {
        {"unchanged", nothing, false, nothing, {}},
        {"handle only",
         [] { settings.options.windowPos.hwndInsertBehind = 3; },
         false,
         nothing,
         {Bytes(otherHandle)}},
        {"save config then exit", widen, true, nothing, {Bytes(wider), Bytes(wider)}},
        {"save config unchanged", nothing, true, nothing, {Bytes(stored)}},
        {"quit without saving", widen, false, [] { settings.saveOnExit = 0; }, {}},
        {"save config, change, quit without saving",
         widen,
         true,
         [] {
             settings.options.yAxisMax = 200;
             settings.saveOnExit = 0;
         },
         {Bytes(wider)}},
        {"change back after save config",
         [] { settings.options.yAxisMax = 200; },
         true,
         [] { settings.options.yAxisMax = 500; },
         {Bytes(y200)}},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        FakeStoreOptions(Bytes(stored));
        Load();

        c.beforeSave();
        if (c.saveConfig) {
            Save();
        }
        c.afterSave();
        SaveOnExit();

        EXPECT_EQ(Writes(), c.expectedWrites);
        // Without a write the store must still hold the record planted before the load.
        const std::string last = c.expectedWrites.empty() ? Bytes(stored) : c.expectedWrites.back();
        EXPECT_EQ(FakeStoredOptions(), last);
        // Still what the load read, whatever was saved since. The exit save in these cases relies
        // on it.
        EXPECT_EQ(Bytes(settings.optionsSnapshot), Bytes(stored));
        EXPECT_TRUE(MessageTexts().empty());
    }
}

TEST_F(OptionsTest, SaveConfigWritesUntestedSlotsBackUnchanged) {
    if (GRAPH_COUNT >= MAX_GRAPHS) {
        GTEST_SKIP() << "every colour slot of the record holds a curve's colour";
    }
    // The last slot belongs to no curve here, so 255 in it is neither checked nor repaired, and
    // the rest of the record is kept.
    const OptionsRecord unusedSlot =
        Stored([](OptionsRecord& r) { r.graphColor[MAX_GRAPHS - 1] = 255; });
    FakeStoreOptions(Bytes(unusedSlot));
    Load();

    Save();

    EXPECT_EQ(Writes(), std::vector<std::string>{Bytes(unusedSlot)});
}

// Every curve's slot in the record is checked: one out of the colour table takes all colours
// back to their defaults, with one message.
TEST_F(OptionsTest, EveryCurvesColourSlotIsChecked) {
    for (int g = 0; g < RECORD_GRAPHS; ++g) {
        SCOPED_TRACE(SeriesCatalogue[g].id);
        SetUp();
        // COLOR_COUNT is the first index past the table, so this fails as soon as the check is off
        // by one.
        const OptionsRecord stored =
            Stored([g](OptionsRecord& r) { r.graphColor[g] = UCHAR(COLOR_COUNT); });
        FakeStoreOptions(Bytes(stored));

        Load();

        EXPECT_EQ(Bytes(settings.options), Bytes(WithDefaultColors(stored)));
        EXPECT_EQ(MessageTexts(),
                  std::vector<std::string>{"Stored colors corrupted, using defaults"});
        // The drawing colour comes from the repaired index; the bad one would read past the end of
        // ColorTable.
        EXPECT_EQ(settings.graphColorValue[g], ColorTable[SeriesCatalogue[g].defaultColor]);
    }
}

TEST_F(OptionsTest, FailedWriteNamesTheReasonAndKeepsTheStoredValue) {
    const std::string stored = Bytes(StoredRecord());
    const std::string reason =
        "Settings not saved: /home/u/.config/Corvane/Options: No space left on device";
    struct Saver {
        // Plain function pointers are enough for save, as the lambdas below capture nothing and
        // work on the global settings.
        const char* name;
        void (*save)();
        // Save Config asks in a box; the way out waits for no one and logs the line instead.
        std::vector<std::string> messages;
        std::vector<std::string> logged;
    };
    const Saver savers[] = {
        {"save config", [] { Save(); }, {reason}, {}},
        {"exit", [] { SaveOnExit(); }, {}, {"corvane: " + reason}},
    };
    for (const Saver& saver : savers) {
        SCOPED_TRACE(saver.name);
        SetUp();
        FakeStoreOptions(stored);
        Load();
        // The exit save skips an unchanged record, so without this change it would not reach the
        // failing write.
        settings.options.yAxisMax = 1000;
        fakeProfile.writeFails = true;
        fakeProfile.writeError = "/home/u/.config/Corvane/Options: No space left on device";

        saver.save();

        // One attempt and no retry, for either way of saving.
        EXPECT_EQ(Writes().size(), 1u);
        EXPECT_EQ(MessageTexts(), saver.messages);
        EXPECT_EQ(fakeDos.loggedErrors, saver.logged);
        // The failed write leaves the old record in the store and the user's change in memory, so
        // a later save can still write it.
        EXPECT_EQ(FakeStoredOptions(), stored);
        EXPECT_EQ(settings.options.yAxisMax, 1000);
    }
}

// writes lists attempts, so the failed Save Config of the second case is in it too.
struct UnreadableCase {
    const char* name;
    bool saveConfigFails;
    std::vector<std::string> writes;
    std::vector<std::string> messages;
};

TEST_F(OptionsTest, UnreadableValueIsNamedOnceAndOnlySaveConfigReplacesIt) {
    const std::string kept = "bytes the user may still want";
    const std::string unreadable =
        "Settings not read, using defaults; the file is left as it is: "
        "/home/u/.config/Corvane/Options: Permission denied";
    // Nothing of the file could be read, so the defaults are laid over a zeroed record and not
    // over its bytes.
    const OptionsRecord zero{};
    const OptionsRecord y200 = [&] {
        OptionsRecord r = NotRead(zero);
        r.yAxisMax = 200;
        return r;
    }();
    const OptionsRecord y300 = [&] {
        OptionsRecord r = NotRead(zero);
        r.yAxisMax = 300;
        return r;
    }();
    // Once the load has failed, the exit save stays off until a Save Config succeeds. In the first
    // case 200 is written and then 300 at exit. In the second the attempt with 200 fails, the exit
    // save does not try 300, and the file keeps its bytes.
    const UnreadableCase cases[] = {
        {"save config writes, the exit save after it too",
         false,
         {Bytes(y200), Bytes(y300)},
         {unreadable}},
        {"a failed save config leaves the exit save off",
         true,
         {Bytes(y200)},
         {unreadable,
          "Settings not saved: /home/u/.config/Corvane/Options: Read-only file system"}},
    };
    for (const UnreadableCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        FakeStoreOptions(kept);
        // The value is there but reading it fails, which has to be told apart from having no
        // entry: a missing one brings no message.
        fakeProfile.readError = "/home/u/.config/Corvane/Options: Permission denied";

        Load();
        EXPECT_EQ(Bytes(settings.options), Bytes(NotRead(zero)));
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{unreadable});

        // Changed settings alone never replace the file at exit.
        settings.options.yAxisMax = 150;
        // The options differ from the snapshot by now, so it is the failed read that holds this
        // write back.
        SaveOnExit();
        EXPECT_TRUE(Writes().empty());

        settings.options.yAxisMax = 200;
        fakeProfile.writeFails = c.saveConfigFails;
        fakeProfile.writeError = "/home/u/.config/Corvane/Options: Read-only file system";
        Save();
        // Writing works again before the exit, so if nothing is written then, it is because Save
        // Config failed and not because the store refuses.
        fakeProfile.writeFails = false;
        settings.options.yAxisMax = 300;
        SaveOnExit();

        EXPECT_EQ(Writes(), c.writes);
        EXPECT_EQ(MessageTexts(), c.messages);
        EXPECT_EQ(FakeStoredOptions(), c.saveConfigFails ? kept : Bytes(y300));
    }
}

}  // namespace

namespace {

// Every node's key is one the profile store takes: a single file name, never "." or "..", with
// room for the store's temporary name (8 more characters within a file name's 255).
bool StoreTakesKey(const std::string& key) {
    // With the 8 characters of the temporary name, a key may be at most 247 long.
    return !key.empty() && key.find('/') == std::string::npos && key != "." && key != ".." &&
           key.size() + 8 <= 255;
}

// The buffer includes the terminating zero, so the longest key has PROFILE_KEY_SIZE - 1
// characters.
std::string KeyOf(const std::string& node) {
    char key[PROFILE_KEY_SIZE];
    FormatProfileKey(node.c_str(), key, sizeof key);
    return key;
}

// An empty node means this machine and gives the bare key. The percent sign is itself spelt out as
// %25, which keeps a/b and a%2Fb apart: they become a%2Fb and a%252fb. The small f in the second
// is the name's own letter lowered, while the escapes are written in capitals.
TEST(ProfileKey, EachSourceHasAKeyOfItsOwnThatTheStoreTakes) {
    const struct {
        const char* node;
        const char* key;
    } cases[] = {
        {"", "Options"},
        {"127.0.0.1:9100", "Options@127.0.0.1:9100"},
        {"[::1]:9100", "Options@[::1]:9100"},
        {"[fe80::a1b2]:9100", "Options@[fe80::a1b2]:9100"},
        // Host names are the same in any case, so one machine keeps one record.
        {"Node-7.Example.COM:443", "Options@node-7.example.com:443"},
        {"my_host:9100", "Options@my_host:9100"},
        {"..:9100", "Options@..:9100"},
        // What a file name cannot hold, or would read ambiguously, is spelt out.
        {"a/b:1", "Options@a%2Fb:1"},
        {"a%2Fb:1", "Options@a%252fb:1"},
        {"\xc3\xa4.de:9100", "Options@%C3%A4.de:9100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        EXPECT_EQ(KeyOf(c.node), c.key);
        EXPECT_TRUE(StoreTakesKey(KeyOf(c.node)));
    }
}

// The longest host name gives a key the store takes, and two that differ only past where the
// key is cut keep records of their own.
TEST(ProfileKey, ALongNameIsCutAndKeepsAKeyOfItsOwn) {
    const std::string host(253, 'h');
    // The two names first differ at their 254th character, well past the cut, so the cut text
    // alone would be the same for both.
    const std::string first = KeyOf(host + "a:9100");
    const std::string second = KeyOf(host + "b:9100");
    EXPECT_TRUE(StoreTakesKey(first));
    EXPECT_TRUE(StoreTakesKey(second));
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind("Options@hhhh", 0), 0u);
    // A cut key fills the buffer to the last character before the terminating zero.
    EXPECT_EQ(first.size(), PROFILE_KEY_SIZE - 1);
    // Stable: the same name finds its record in the next run.
    EXPECT_EQ(first, KeyOf(host + "a:9100"));
    // A name that just fits is kept whole.
    const std::string fits(PROFILE_KEY_SIZE - 1 - 8 - 5, 'f');
    // The name was sized for this: 8 characters for Options@, 5 for :9100 and one for the
    // terminating zero leave the rest for the host, so the key fills the buffer without being cut.
    EXPECT_EQ(KeyOf(fits + ":9100"), "Options@" + fits + ":9100");
}

// A node's monitor reads and writes its own record; this machine's stays as it was.
TEST_F(OptionsTest, ANodeKeepsItsOwnRecordBesideTheLocalOne) {
    const OptionsRecord local = StoredRecord();
    const OptionsRecord node = Stored([](OptionsRecord& r) { r.secondsPerPoint = 30; });
    FakeStoreOptions(Bytes(local));
    // Planted directly under the node's key, as FakeStoreOptions fills the local entry.
    fakeProfile.values[{PROFILE_APP, "Options@node:9100"}] = Bytes(node);
    std::snprintf(watchedSource.name, sizeof watchedSource.name, "%s", "node:9100");

    Load();
    EXPECT_EQ(settings.options.secondsPerPoint, 30);
    settings.options.yAxisMax = 777;
    // Writes the new maximum under the node's key. The exit save below then adds the width, so the
    // record read back must show both.
    Save();
    settings.options.windowPos.cx = 555;
    SaveOnExit();

    const std::string written = fakeProfile.values[{PROFILE_APP, "Options@node:9100"}];
    // Checked before the copy, which reads a full record's worth of bytes from the string.
    ASSERT_EQ(written.size(), sizeof(OptionsRecord));
    OptionsRecord stored{};
    std::memcpy(&stored, written.data(), sizeof stored);
    EXPECT_EQ(stored.yAxisMax, 777);
    EXPECT_EQ(stored.windowPos.cx, 555);
    // Neither save for the node may touch the entry without a node in its key.
    EXPECT_EQ(FakeStoredOptions(), Bytes(local));

    // A node seen for the first time starts from the defaults, not from this machine's record.
    SetUp();
    // The local record is there and has 10 seconds per point. Finding 5 after the load shows that
    // the defaults were used and that the local record was not borrowed.
    FakeStoreOptions(Bytes(local));
    std::snprintf(watchedSource.name, sizeof watchedSource.name, "%s", "other:9100");
    Load();
    EXPECT_EQ(settings.defaultsApplied, 1);
    EXPECT_EQ(settings.options.secondsPerPoint, 5);
}

}  // namespace

// The outcome says what happened and carries the sentence the window shows, and only that.
TEST_F(OptionsTest, TheOutcomeTellsWhatHappenedWithoutABox) {
    fakeProfile.readError = "/home/u/.config/Corvane/Options: Permission denied";
    // Calls LoadOptions itself and not through Load, which would show the message. That is why no
    // box may appear below, although both outcomes carry a sentence.
    const OptionsOutcome notRead = LoadOptions(settings, FAKE_HAB, "");
    EXPECT_EQ(notRead.status, OPTIONS_NOT_READ);
    EXPECT_STREQ(notRead.message,
                 "Settings not read, using defaults; the file is left as it is: "
                 "/home/u/.config/Corvane/Options: Permission denied");
    fakeProfile.readError.clear();
    fakeProfile.writeFails = true;
    fakeProfile.writeError = "full";
    // An explicit save is tried even after a failed read, so the failure reported here is the
    // write's.
    const OptionsOutcome failed = SaveOptions(settings, FAKE_HAB, "");
    EXPECT_EQ(failed.status, OPTIONS_SAVE_FAILED);
    EXPECT_STREQ(failed.message, "Settings not saved: full");
    EXPECT_TRUE(MessageTexts().empty());

    SetUp();
    EXPECT_EQ(LoadOptions(settings, FAKE_HAB, "").status, OPTIONS_FIRST_START);
    // After a first start the options equal their snapshot, so leaving without a change writes no
    // file.
    EXPECT_EQ(SaveOptionsOnExit(settings, FAKE_HAB, "").status, OPTIONS_NOT_WRITTEN);
    // A save that works has nothing to tell, and the message is an empty string, not null.
    EXPECT_STREQ(SaveOptions(settings, FAKE_HAB, "").message, "");
}

// The keyed text of a source follows the record's key: the same node part after "Settings@".
TEST(TextSettingsKey, FollowsTheRecordsKey) {
    // The names cover this machine, a host with capitals and a bracketed address.
    for (const char* node : {"", "Node.Example:9100", "[::1]:9100"}) {
        SCOPED_TRACE(node);
        char record[PROFILE_KEY_SIZE];
        char text[PROFILE_KEY_SIZE];
        FormatProfileKey(node, record, sizeof record);
        FormatTextSettingsKey(node, text, sizeof text);
        const std::string recordKey = record;
        const std::string textKey = text;
        if (node[0] == '\0') {
            EXPECT_EQ(textKey, TEXT_SETTINGS_KEY);
        } else {
            EXPECT_EQ(textKey.substr(0, 9), "Settings@");
            // Settings@ has 9 characters and Options@ has 8, so this compares just the node parts:
            // for Node.Example:9100 both must end in the same lowered name.
            EXPECT_EQ(textKey.substr(9), recordKey.substr(8));
        }
    }
}
