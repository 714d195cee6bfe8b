// SPDX-License-Identifier: MIT
#include "platform/linux/prometheus_counter_history.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <malloc.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/linux/curl_library.h"
#include "platform/linux/http_fetch.h"
#include "platform/linux/server_url.h"

namespace {

using nlohmann::json;

// Returned by ReadCounterHistory and CheckHistoryServer when they fail, with the reason already
// written to the caller's text buffer; 0 means success and leaves that buffer an empty string.
constexpr USHORT HISTORY_FAILED = 1;
// An answer this large leaves glibc's thresholds raised and its freed room with the process:
// it is given back after one.
constexpr size_t TRIMMED_BODY = 1024 * 1024;
// How much of a server's own text a message shows.
constexpr int SHOWN_ERROR = 200;
// Bounds a single odd value quoted inside a longer sentence, so that the sentence around it still
// fits the detail buffer.
constexpr int SHOWN_TOKEN = 40;
// Bounds the list InstancesTried writes, counting quotes and separators. The first name is shown
// whatever its length, so a list is not left empty.
constexpr size_t SHOWN_INSTANCES = 300;
// The latest time a sample may have whatever now is said to be: milliseconds a double holds
// exactly, far from overflowing an int64.
constexpr double LATEST_MS = 9007199254740992.0;

// Copies at most shown bytes into detail and turns control characters into spaces, so that a
// server's text cannot break a message over several lines. The precision also keeps snprintf from
// reading past a view that has no terminator. size must be at least 1, because the loop relies on
// the terminator snprintf writes.
void Blank(std::string_view text, int shown, char* detail, ULONG size) {
    std::snprintf(detail, size, "%.*s", int(std::min<size_t>(text.size(), size_t(shown))),
                  text.data());
    for (char* c = detail; *c != '\0'; ++c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // text would be blanked.
        if (static_cast<unsigned char>(*c) < ' ' || *c == '\x7f') {
            *c = ' ';
        }
    }
}

// Where the raw text first holds what the lexer would keep whole in memory, or nest deeper than
// the reader goes: the lexer keeps every byte from the start of the last string or number on,
// brackets and spaces included. The text before it can be parsed in bounded memory.
enum class TextFault { NONE, TOO_DEEP, TOO_LONG };

// The bytes before at may go to the parser. With NONE, at is the length of the text.
struct TextCut {
    size_t at;
    TextFault fault;
};

// A plus sign is left out because a JSON number cannot start with one; it appears only inside an
// exponent, where InNumber takes it.
bool NumberStart(char c) {
    return c == '-' || (c >= '0' && c <= '9');
}

// The e of true and false matches as well. That is harmless: ScanText restarts its count at a
// number's start, which e is not.
bool InNumber(char c) {
    return NumberStart(c) || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Every fault but TOO_DEEP gets the text for TOO_LONG, so callers must not pass NONE.
void DescribeFault(TextFault fault, char* detail, ULONG size) {
    if (fault == TextFault::TOO_DEEP) {
        std::snprintf(detail, size,
                      "values nested more than %d deep, which no matrix of samples "
                      "holds",
                      HISTORY_MAX_DEPTH);
    } else {
        std::snprintf(detail, size,
                      "more than %zu bytes in one string or number, or between two, which no "
                      "matrix of samples holds",
                      HISTORY_MAX_TOKEN);
    }
}

// Walks the text once without allocating, following just enough JSON to know strings, numbers and
// depth; syntax errors are left to the parser. A string that opens at offset 100 and does not end
// is cut at 100 + HISTORY_MAX_TOKEN, so the parser sees exactly HISTORY_MAX_TOKEN bytes of it.
TextCut ScanText(std::string_view text) {
    size_t sinceToken = 0;
    int depth = 0;
    bool inString = false;
    bool inNumber = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The byte after a backslash is stepped over and counted, so an escaped quote does not
            // end the string. A backslash as the last byte moves i to the end of the text, which
            // ends the loop.
            if (c == '\\') {
                ++i;
                ++sinceToken;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
            inNumber = false;
            sinceToken = 0;
        } else if (InNumber(c)) {
            // Only the first byte of a number restarts the count. In 1e-5 the minus and the 5 also
            // look like starts, but inNumber is already set there.
            if (!inNumber && NumberStart(c)) {
                sinceToken = 0;
            }
            inNumber = true;
        } else {
            inNumber = false;
            if (c == '[' || c == '{') {
                // The cut falls on the bracket that would go too deep, so the text before it has
                // at most HISTORY_MAX_DEPTH containers open. A closing bracket at depth 0 is
                // ignored here and left for the parser to reject.
                if (++depth > HISTORY_MAX_DEPTH) {
                    return TextCut{i, TextFault::TOO_DEEP};
                }
            } else if ((c == ']' || c == '}') && depth > 0) {
                --depth;
            }
        }
        // This runs for bytes outside strings and numbers too, so a long run of spaces after a
        // token is cut like an overlong token.
        if (++sinceToken > HISTORY_MAX_TOKEN) {
            return TextCut{i, TextFault::TOO_LONG};
        }
    }
    return TextCut{text.size(), TextFault::NONE};
}

using Sample = HistorySample;

// One series' samples as far as they are kept: the newest capacity distinct times, each with
// the last value given for it, once Compact has run; count is every sample the series held.
struct KeptSeries {
    // Between two runs of Compact this is unsorted, may repeat times and holds fewer than twice
    // the capacity.
    std::vector<Sample> samples;
    // Also counts repeated times and samples dropped for room, so it can exceed samples.size().
    // Keep compares series by it.
    uint64_t count = 0;
    bool present = false;
};

// Sorts by time, merges equal times and drops the oldest beyond capacity. With capacity 1 the
// times 30, 10, 30 become 10, 30 and then 30 with the later value. A time dropped here is older
// than capacity others already held, so dropping early cannot change the final result.
void Compact(KeptSeries* series, ULONG capacity) {
    std::vector<Sample>& samples = series->samples;
    // The sort must be stable: samples of one time stay in the order they arrived, and the merge
    // below lets the last one win.
    std::stable_sort(samples.begin(), samples.end(),
                     [](const Sample& a, const Sample& b) { return a.utcMs < b.utcMs; });
    size_t out = 0;
    for (const Sample& sample : samples) {
        if (out > 0 && samples[out - 1].utcMs == sample.utcMs) {
            samples[out - 1] = sample;
        } else {
            // Writing into the vector being read is sound because out never passes the position of
            // the sample being read.
            samples[out++] = sample;
        }
    }
    samples.resize(out);
    if (out > capacity) {
        samples.erase(samples.begin(), samples.end() - capacity);
    }
}

// Sorting twice the room it keeps makes each sample's share of the sorting small.
void Add(KeptSeries* series, const Sample& sample, ULONG capacity) {
    // Counted before the capacity test, because the pass that chooses an instance runs with
    // capacity 0 and needs nothing but the count.
    ++series->count;
    if (capacity == 0) {
        return;
    }
    series->samples.push_back(sample);
    // Compact leaves at most capacity samples, so at least capacity more must arrive before the
    // next sort.
    if (series->samples.size() >= size_t(capacity) * 2) {
        Compact(series, capacity);
    }
}

// The series with the most samples wins; of equal ones, the first.
void Keep(KeptSeries* kept, const KeptSeries& series) {
    // The first series takes an empty slot even with no samples; after that only a strictly larger
    // count replaces it.
    if (!kept->present || series.count > kept->count) {
        *kept = series;
        // Must follow the copy: the series being read has present false, and the assignment
        // overwrites the flag.
        kept->present = true;
    }
}

// The history stands in for one counter at most: the first of them that has stand-ins.
const NodeMetric* StandingIn(const NodeMetric* metrics, ULONG count) {
    for (ULONG i = 0; i < count; ++i) {
        if (metrics[i].standInCount > 0) {
            return &metrics[i];
        }
    }
    return nullptr;
}

bool IsStandInName(const NodeMetric* metrics, ULONG count, std::string_view name) {
    const NodeMetric* standing = StandingIn(metrics, count);
    for (ULONG s = 0; standing != nullptr && s < standing->standInCount; ++s) {
        if (name.starts_with(standing->standIns[s])) {
            return true;
        }
    }
    return false;
}

// What a container or value of the answer is, by where it stands: the matrix's path through the
// answer, and OTHER for anything else, which is only checked for its syntax.
enum class Place : uint8_t { ANSWER, DATA, RESULT, SERIES, METRIC, VALUES, SAMPLE, OTHER };
// The member names that mean something, each only in its own place: a label called status inside a
// metric is OTHER.
enum class Key : uint8_t {
    OTHER,
    STATUS,
    ERROR,
    DATA,
    RESULT_TYPE,
    RESULT,
    METRIC,
    VALUES,
    NAME,
    INSTANCE,
};

// No instance asked for: a series without the label, or with another one.
constexpr int NO_INSTANCE = -1;

// The handler of the parse's events. It keeps the state of the answer's object, the chosen
// series so far and the one being read; a sample time out of bounds, or a sample that is not a
// time and a value, stops the parse with what is wrong in detail. With chosen NO_INSTANCE it
// keeps no sample and only counts, for each instance asked for, the samples its series hold.
struct AnswerReader {
    // The members down to size, and fleet after them, are filled by position in ReadHistoryAnswer
    // and ReadFleetAnswer, so their order must match those lists. The pointers are borrowed and
    // must outlive the parse.
    const NodeMetric* metrics;
    ULONG count;
    const std::string* instances;
    size_t instanceCount;
    // An index into instances, or NO_INSTANCE for the counting pass. For an answer of every node
    // it is 0 and merely marks a usable label.
    int chosen;
    ULONG capacity;
    // Milliseconds since 1970. A sample later than this stops the parse.
    double latestMs;
    char* detail;
    ULONG size;
    // Set for an answer of every node: each series whole, of any instance, goes to it, and
    // nothing is kept here.
    const FleetSeriesSink* fleet = nullptr;

    // A stack of the open containers: places[depth - 1] is the innermost one and entries from
    // depth up are stale.
    Place places[HISTORY_MAX_DEPTH] = {};
    int depth = 0;
    // The key just read. The next Value or Start takes it and resets it, so it cannot reach a
    // later element.
    Key pendingKey = Key::OTHER;

    // These flags record the shape of the answer as it goes by; ReadAnswer judges them after the
    // parse, because the members of a JSON object may come in any order.
    bool answerObject = false;
    bool statusSeen = false;
    bool success = false;
    bool errorText = false;
    // Holds at most SHOWN_ERROR bytes, however long the server's error text is.
    std::string error{};
    bool dataObject = false;
    bool resultArray = false;
    bool matrix = false;

    // The series being read: its samples are kept until its name says whether it is wanted,
    // which may come after them.
    KeptSeries series{};
    bool named = false;
    // True until a name says otherwise, so that samples ahead of the labels are kept.
    bool nameWanted = true;
    int instanceAt = NO_INSTANCE;
    bool instanceGiven = false;
    // The instance label as given, kept only for an answer of every node.
    std::string instance{};
    // Whether a finished sample is added to the series. Judge derives it from the label fields
    // above and must run after each change to them.
    bool wanted = true;
    bool valuesArray = false;
    std::string name{};
    // The sample being read: which element comes next, and the time it gave.
    int element = 0;
    Sample sample{};

    // One slot for each metric, under the same index as in metrics.
    KeptSeries exact[MAX_COUNTERS]{};
    KeptSeries standIns[HISTORY_MAX_STAND_INS]{};
    std::string standInNames[HISTORY_MAX_STAND_INS]{};
    size_t standInCount = 0;
    bool tooManyStandIns = false;
    // Samples counted for each instance, under its index in instances; filled only in the counting
    // pass.
    uint64_t tallies[HISTORY_MAX_INSTANCES]{};

    // Tells a stop made by this handler, with the reason in detail, from a syntax error found by
    // the parser.
    bool malformed = false;
    // Where the parser met a syntax error. ReadAnswer uses it to tell text that ran out at the cut
    // from text that was wrong before it.
    size_t errorAt = 0;

    // Returns false so that a handler can return its result directly, which makes sax_parse stop.
    bool Malformed(const char* why) {
        std::snprintf(detail, size, "%s", why);
        malformed = true;
        return false;
    }

    bool Wanted(std::string_view metric) const {
        for (ULONG i = 0; i < count; ++i) {
            if (metric == metrics[i].metric) {
                return true;
            }
        }
        return IsStandInName(metrics, count, metric);
    }

    // Of an answer of every node, each instance counts as the one chosen; one without a label or
    // with one no window can name is passed over.
    int InstanceAt(const std::string* text) {
        // text is null where the label is not a string. Such a label gives NO_INSTANCE in both
        // kinds of answer, so its series is passed over.
        if (fleet != nullptr) {
            if (text == nullptr || text->empty() || text->size() >= FLEET_INSTANCE_SIZE) {
                return NO_INSTANCE;
            }
            instance = *text;
            return chosen;
        }
        for (size_t i = 0; text != nullptr && i < instanceCount; ++i) {
            if (*text == instances[i]) {
                return int(i);
            }
        }
        return NO_INSTANCE;
    }

    // The counting pass takes each instance asked for, and the reading pass the chosen one.
    // NO_INSTANCE is refused in both, which also keeps it from being used as an index into
    // tallies.
    bool InstanceTaken(int at) const {
        return at != NO_INSTANCE && (chosen == NO_INSTANCE || at == chosen);
    }

    // Samples that come before the labels are kept until the labels say.
    void Judge() { wanted = nameWanted && (!instanceGiven || InstanceTaken(instanceAt)); }

    // Of two label sets the last is the series'.
    void ForgetLabels() {
        named = false;
        nameWanted = true;
        instanceAt = NO_INSTANCE;
        instanceGiven = false;
        name.clear();
        instance.clear();
        // With the name wanted and no instance given, this sets wanted back to true, so samples
        // are kept again until new labels come.
        Judge();
    }

    // Each series starts from nothing, or one without labels or values would take over those of
    // the series before it.
    void StartSeries() {
        series = KeptSeries{};
        valuesArray = false;
        ForgetLabels();
    }

    // Runs when the series' object closes, the first moment at which its name, instance and values
    // are all known. Samples kept on trial for a series that turns out unwanted are dropped here
    // simply by not being passed on.
    void EndSeries() {
        if (!named || !valuesArray || !InstanceTaken(instanceAt)) {
            return;
        }
        if (chosen == NO_INSTANCE) {
            if (Wanted(name)) {
                tallies[instanceAt] += series.count;
            }
            return;
        }
        // Add leaves the samples unsorted and up to twice the capacity, while Keep's users and the
        // sink get them sorted, distinct and within capacity.
        Compact(&series, capacity);
        // The loop goes on after a match, so a metric asked for under two indexes is delivered for
        // both.
        for (ULONG i = 0; i < count; ++i) {
            if (name == metrics[i].metric && fleet != nullptr) {
                // The samples belong to this reader and are replaced when the next series starts,
                // so the sink must copy what it wants to keep.
                fleet->take(fleet->context, instance, i, series.samples.data(),
                            series.samples.size(), series.count);
            } else if (name == metrics[i].metric) {
                Keep(&exact[i], series);
            }
        }
        if (fleet != nullptr) {
            return;
        }
        if (!IsStandInName(metrics, count, name)) {
            return;
        }
        const auto known = std::find(standInNames, standInNames + standInCount, name);
        if (known != standInNames + standInCount) {
            Keep(&standIns[known - standInNames], series);
        } else if (standInCount < HISTORY_MAX_STAND_INS) {
            standInNames[standInCount] = name;
            Keep(&standIns[standInCount++], series);
        } else {
            tooManyStandIns = true;
        }
    }

    // A sample's time in seconds since 1970, checked before it is rounded to milliseconds.
    bool SampleTime(double seconds) {
        // Written as a negated range so that a NaN fails too. The bound must be tested before
        // llround, whose result is unspecified for values outside its type. For example
        // 1700000000.123 becomes 1700000000123.
        if (!(seconds >= 0 && seconds * 1000 <= latestMs)) {
            // Thirteen significant digits show a present-day time to the millisecond, as in
            // 1700000000.123. From 1e12 on, six digits keep the number short.
            std::snprintf(detail, size, "a sample at an impossible time: %.*g s since 1970, %s",
                          std::fabs(seconds) < 1e12 ? 13 : 6, seconds,
                          seconds < 0 ? "before 1970" : "more than a day after now");
            malformed = true;
            return false;
        }
        sample.utcMs = std::llround(seconds * 1000);
        return true;
    }

    // A sample's value: NaN where it is not a number, which no count is either.
    void SampleValue(const std::string* text) {
        // The whole text must be one number: "12.5" gives 12.5, while "12x", an empty text and
        // "1e999" stay NaN. A bad value does not stop the parse, unlike a bad time.
        sample.value = std::nan("");
        if (text != nullptr) {
            double value = 0;
            const char* end = text->data() + text->size();
            const auto [stop, fault] = std::from_chars(text->data(), end, value);
            if (fault == std::errc() && stop == end) {
                sample.value = value;
            }
        }
    }

    // A value in a sample: the time first, then the value, nothing after.
    bool SampleElement(const double* number, const std::string* text) {
        // element counts what has been read, so End can require exactly 2. A third element stops
        // the parse at once.
        switch (element++) {
            case 0:
                if (number != nullptr) {
                    return SampleTime(*number);
                }
                if (text != nullptr) {
                    char shown[SHOWN_TOKEN + 1];
                    Blank(*text, SHOWN_TOKEN, shown, sizeof shown);
                    std::snprintf(detail, size, "a sample time that is not a number: \"%s\"",
                                  shown);
                    malformed = true;
                    return false;
                }
                return Malformed("a sample time that is not a number");
            // Only a string is read as the value, the form in which Prometheus sends it; a bare
            // number, having no text, becomes NaN.
            case 1:
                SampleValue(text);
                return true;
            default:
                return Malformed("a sample that is more than a time and a value");
        }
    }

    // A scalar at the current place: number or text is set for a number or a string.
    bool Value(const double* number, const std::string* text) {
        // The key is taken before anything can return, so it applies to this one value.
        const Key at = pendingKey;
        pendingKey = Key::OTHER;
        // The whole answer is a bare scalar. Stopping without malformed set makes ReadAnswer
        // report NOT_THE_API.
        if (depth == 0) {
            return false;
        }
        switch (places[depth - 1]) {
            case Place::ANSWER:
                // Of repeated members the last one counts, so a later value of the wrong type
                // undoes what an earlier one set, here and in the places below.
                if (at == Key::STATUS) {
                    statusSeen = true;
                    success = text != nullptr && *text == "success";
                } else if (at == Key::ERROR) {
                    errorText = text != nullptr;
                    if (errorText) {
                        error.assign(*text, 0, SHOWN_ERROR);
                    }
                } else if (at == Key::DATA) {
                    dataObject = false;
                }
                return true;
            case Place::DATA:
                if (at == Key::RESULT_TYPE) {
                    matrix = text != nullptr && *text == "matrix";
                } else if (at == Key::RESULT) {
                    resultArray = false;
                }
                return true;
            case Place::SERIES:
                if (at == Key::METRIC) {
                    ForgetLabels();
                } else if (at == Key::VALUES) {
                    valuesArray = false;
                }
                return true;
            case Place::METRIC:
                if (at == Key::NAME) {
                    // A name that is not a string leaves the series unnamed, and EndSeries passes
                    // an unnamed series over.
                    named = text != nullptr;
                    name = named ? *text : std::string();
                    nameWanted = named && Wanted(name);
                    Judge();
                } else if (at == Key::INSTANCE) {
                    instanceGiven = true;
                    instanceAt = InstanceAt(text);
                    Judge();
                }
                return true;
            case Place::VALUES:
                return Malformed("a sample that is not a time and a value");
            case Place::SAMPLE:
                return SampleElement(number, text);
            default:
                return true;
        }
    }

    // Handles the opening of an object or array: works out from the enclosing place and the
    // pending key what the new container is, then pushes it. Whatever does not lie on the path to
    // the samples becomes OTHER, and so does all inside it.
    bool Start(bool object) {
        const Key at = pendingKey;
        pendingKey = Key::OTHER;
        // places has exactly this many entries, so the push below would otherwise write past its
        // end.
        if (depth == HISTORY_MAX_DEPTH) {
            DescribeFault(TextFault::TOO_DEEP, detail, size);
            malformed = true;
            return false;
        }
        Place into = Place::OTHER;
        if (depth == 0) {
            // An answer that is an array at the top stops here and is reported as NOT_THE_API.
            answerObject = object;
            if (!object) {
                return false;
            }
            into = Place::ANSWER;
        } else {
            switch (places[depth - 1]) {
                case Place::ANSWER:
                    if (at == Key::DATA) {
                        dataObject = object;
                        into = object ? Place::DATA : Place::OTHER;
                    }
                    break;
                case Place::DATA:
                    if (at == Key::RESULT) {
                        // The flag and the place are set together: an object under result is
                        // walked as OTHER, and the false flag makes ReadAnswer refuse the answer
                        // as a whole.
                        resultArray = !object;
                        into = object ? Place::OTHER : Place::RESULT;
                    }
                    break;
                case Place::RESULT:
                    if (object) {
                        StartSeries();
                        into = Place::SERIES;
                    }
                    break;
                case Place::SERIES:
                    if (at == Key::METRIC) {
                        ForgetLabels();
                        into = object ? Place::METRIC : Place::OTHER;
                    } else if (at == Key::VALUES) {
                        // Of two lists of values the last is the series', as of two labels.
                        valuesArray = !object;
                        // Discards the samples and the count of an earlier list, so a repeated one
                        // is not added to it.
                        series = KeptSeries{};
                        into = object ? Place::OTHER : Place::VALUES;
                    }
                    break;
                case Place::VALUES:
                    if (object) {
                        return Malformed("a sample that is not a time and a value");
                    }
                    element = 0;
                    into = Place::SAMPLE;
                    break;
                case Place::SAMPLE:
                    // A container inside a sample counts as one element: as the first it is a bad
                    // time, as the second a NaN value, as the third one too many. Where it is
                    // allowed, its content is walked as OTHER.
                    if (!SampleElement(nullptr, nullptr)) {
                        return false;
                    }
                    break;
                default:
                    break;
            }
        }
        places[depth++] = into;
        return true;
    }

    bool End() {
        // The pop comes first, so that places[depth - 1] is the parent again whatever the closed
        // container leads to.
        const Place closed = places[--depth];
        if (closed == Place::METRIC) {
            // The label set is whole: a label it lacks will not come.
            nameWanted = nameWanted && named;
            instanceGiven = true;
            Judge();
        } else if (closed == Place::SERIES) {
            EndSeries();
        } else if (closed == Place::SAMPLE) {
            // Catches samples with too few elements, such as [] or a time alone.
            if (element != 2) {
                return Malformed("a sample that is not a time and a value");
            }
            // sample still holds the time and value set by SampleElement. Where the labels already
            // ruled the series out nothing is stored, so an unwanted series costs no memory.
            if (wanted) {
                Add(&series, sample, capacity);
            }
        }
        return true;
    }

    // The parse's events, as nlohmann::json::sax_parse calls them.
    bool null() { return Value(nullptr, nullptr); }
    bool boolean(bool) { return Value(nullptr, nullptr); }
    bool number_integer(json::number_integer_t number) {
        // JSON whole numbers arrive as integers, and a scrape time on a full second is one.
        // Seconds of any plausible date fit a double exactly.
        const double seconds = double(number);
        return Value(&seconds, nullptr);
    }
    bool number_unsigned(json::number_unsigned_t number) {
        const double seconds = double(number);
        return Value(&seconds, nullptr);
    }
    bool number_float(json::number_float_t number, const json::string_t&) {
        return Value(&number, nullptr);
    }
    bool string(json::string_t& text) { return Value(nullptr, &text); }
    bool binary(json::binary_t&) { return Value(nullptr, nullptr); }
    bool start_object(std::size_t) { return Start(true); }
    bool start_array(std::size_t) { return Start(false); }
    bool end_object() { return End(); }
    bool end_array() { return End(); }
    // Keys come only inside an open object, so depth is at least 1 here.
    bool key(json::string_t& text) {
        // Reset first, because places without known keys fall through to default and must not keep
        // an older key.
        pendingKey = Key::OTHER;
        switch (places[depth - 1]) {
            case Place::ANSWER:
                pendingKey = text == "status"  ? Key::STATUS
                             : text == "error" ? Key::ERROR
                             : text == "data"  ? Key::DATA
                                               : Key::OTHER;
                break;
            case Place::DATA:
                pendingKey = text == "resultType" ? Key::RESULT_TYPE
                             : text == "result"   ? Key::RESULT
                                                  : Key::OTHER;
                break;
            case Place::SERIES:
                pendingKey = text == "metric"   ? Key::METRIC
                             : text == "values" ? Key::VALUES
                                                : Key::OTHER;
                break;
            case Place::METRIC:
                pendingKey = text == "__name__"   ? Key::NAME
                             : text == "instance" ? Key::INSTANCE
                                                  : Key::OTHER;
                break;
            default:
                break;
        }
        return true;
    }
    // Returning false ends the parse; the library's own message is not used.
    bool parse_error(std::size_t position, const std::string&, const json::exception&) {
        errorAt = position;
        return false;
    }
};

// Calls visit(index, value) for each sample of series at one of times.
template <typename Visit>
void ForEachKeptSample(const KeptSeries& series, const std::vector<int64_t>& times, Visit visit) {
    // times must be sorted and free of repeats for the search to find the one right index. Samples
    // whose time was cut off for capacity are not found and are skipped.
    for (const Sample& sample : series.samples) {
        const auto at = std::lower_bound(times.begin(), times.end(), sample.utcMs);
        if (at != times.end() && *at == sample.utcMs) {
            visit(size_t(at - times.begin()), sample.value);
        }
    }
}

// Repeats are welcome here; FillSamples sorts and removes them after all series are in.
void AddTimes(const KeptSeries& series, std::vector<int64_t>* times) {
    for (const Sample& sample : series.samples) {
        times->push_back(sample.utcMs);
    }
}

// One parse of the answer into reader: SAMPLES where it is the query API's matrix, whatever it
// holds, else what it is instead.
HistoryAnswer ReadAnswer(std::string_view text, const TextCut& cut, AnswerReader* reader) {
    const std::string_view parsed = text.substr(0, cut.at);
    // False for a syntax error and for a stop by the reader alike; malformed and errorAt tell the
    // two apart.
    const bool whole = json::sax_parse(parsed, reader);
    if (reader->malformed) {
        return HistoryAnswer::MALFORMED;
    }
    // The cut's fault stands where the text before it is the API's, cut short there.
    if (cut.fault != TextFault::NONE && (whole || reader->errorAt > parsed.size())) {
        // At the end of its input the parser reports a position one past the length: 11 for a
        // 10-byte prefix. An error at byte 5 of it is not the cut's doing, and the answer is then
        // judged as NOT_THE_API.
        DescribeFault(cut.fault, reader->detail, reader->size);
        return HistoryAnswer::MALFORMED;
    }
    if (!whole || !reader->answerObject || !reader->statusSeen) {
        return HistoryAnswer::NOT_THE_API;
    }
    // A refusal counts as the API's only with an error text; any other JSON that has some status
    // member is NOT_THE_API.
    if (!reader->success) {
        if (!reader->errorText) {
            return HistoryAnswer::NOT_THE_API;
        }
        Blank(reader->error, SHOWN_ERROR, reader->detail, reader->size);
        return HistoryAnswer::REFUSED;
    }
    if (!reader->dataObject || !reader->resultArray || !reader->matrix) {
        return HistoryAnswer::NOT_THE_API;
    }
    return HistoryAnswer::SAMPLES;
}

// The samples of the chosen series, one entry per scrape time, the newest capacity of them.
HistoryAnswer FillSamples(const AnswerReader& reader, COUNTERSAMPLE* samples, ULONG* filled) {
    const ULONG count = reader.count;
    const NodeMetric* metrics = reader.metrics;
    // Stand-ins count only for a pgsteal_file whose own series the server lacks.
    std::vector<ULONG> standingIn;
    // The union of the scrape times of all series used; each one left after the cut becomes a row
    // of samples.
    std::vector<int64_t> times;
    bool anySample = false;
    for (ULONG i = 0; i < count; ++i) {
        AddTimes(reader.exact[i], &times);
        // Looks at count and not at the kept samples, so samples that found no room still count as
        // there.
        anySample = anySample || reader.exact[i].count > 0;
        if (!reader.exact[i].present && &metrics[i] == StandingIn(metrics, count) &&
            reader.standInCount > 0 && !reader.tooManyStandIns) {
            standingIn.push_back(i);
        }
    }
    if (!standingIn.empty()) {
        for (size_t s = 0; s < reader.standInCount; ++s) {
            AddTimes(reader.standIns[s], &times);
            anySample = anySample || reader.standIns[s].count > 0;
        }
    }
    if (!anySample) {
        return HistoryAnswer::NO_SAMPLES;
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    // Each series was cut to capacity, but their union may be larger. With capacity 2, times 10
    // and 20 of one counter and 15 and 25 of another leave 20 and 25. Without this the loop below
    // would write past the caller's array.
    if (times.size() > reader.capacity) {
        times.erase(times.begin(), times.end() - reader.capacity);
    }

    for (size_t t = 0; t < times.size(); ++t) {
        samples[t] = COUNTERSAMPLE{};
        samples[t].utcMs = times[t];
        // All entries start as missing, also those from count up, so a counter without a sample at
        // this time is not taken for a zero.
        for (ULONG i = 0; i < MAX_COUNTERS; ++i) {
            samples[t].counters[i] = COUNTERVALUE{0, COUNTER_MISSING, 0};
        }
    }
    for (ULONG i = 0; i < count; ++i) {
        ForEachKeptSample(reader.exact[i], times, [&](size_t t, double value) {
            COUNTERVALUE& counter = samples[t].counters[i];
            // A value NodeCounterValue does not accept leaves the counter missing at that time;
            // the rest of the row is unaffected.
            if (NodeCounterValue(value, metrics[i].seconds, &counter.value)) {
                counter.state = COUNTER_PRESENT;
            }
        });
    }
    if (!standingIn.empty()) {
        // A time counts only where every stand-in series has a sample: a sum short of one is
        // no value of the counter.
        std::vector<double> sums(times.size(), 0);
        std::vector<size_t> found(times.size(), 0);
        for (size_t s = 0; s < reader.standInCount; ++s) {
            ForEachKeptSample(reader.standIns[s], times, [&](size_t t, double value) {
                sums[t] += value;
                ++found[t];
            });
        }
        for (const ULONG i : standingIn) {
            for (size_t t = 0; t < times.size(); ++t) {
                COUNTERVALUE& counter = samples[t].counters[i];
                if (found[t] == reader.standInCount &&
                    NodeCounterValue(sums[t], metrics[i].seconds, &counter.value)) {
                    counter.state = COUNTER_PRESENT;
                    counter.origin = 1;
                }
            }
        }
    }
    *filled = ULONG(times.size());
    return HistoryAnswer::SAMPLES;
}

// The sizes are compared first because std::equal takes b's length from a. tolower is undefined
// for negative values, hence the casts.
bool IgnoringCaseEqual(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool IsLoopback(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
    }
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    return IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr) != 0;
}

// Whether address is one of this machine's interfaces'.
bool IsOwnAddress(const sockaddr* address, const ifaddrs* own) {
    // own may be null, which means that no address is known and gives false.
    for (const ifaddrs* i = own; i != nullptr; i = i->ifa_next) {
        const sockaddr* mine = i->ifa_addr;
        // getifaddrs also lists interfaces without an address and entries of other families.
        if (mine == nullptr || mine->sa_family != address->sa_family) {
            continue;
        }
        if (address->sa_family == AF_INET &&
            reinterpret_cast<const sockaddr_in*>(mine)->sin_addr.s_addr ==
                reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) {
            return true;
        }
        if (address->sa_family == AF_INET6 &&
            IN6_ARE_ADDR_EQUAL(&reinterpret_cast<const sockaddr_in6*>(mine)->sin6_addr,
                               &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr)) {
            return true;
        }
    }
    return false;
}

// text inside a PromQL string: its quotes and backslashes escaped, and its control characters,
// which the string may not hold as they are.
void AppendQuoted(std::string_view text, std::string* quoted) {
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            *quoted += '\\';
            *quoted += c;
        } else if (static_cast<unsigned char>(c) < ' ' || c == '\x7f') {
            char escape[8];
            // A newline becomes the four characters \x0a, which the buffer holds with its
            // terminator. The cast keeps the value in one byte's range.
            std::snprintf(escape, sizeof escape, "\\x%02x",
                          unsigned(static_cast<unsigned char>(c)));
            *quoted += escape;
        } else {
            *quoted += c;
        }
    }
}

// A regular expression that matches text alone: an address's dots and brackets are no
// wildcards nor classes.
std::string RegexLiteral(std::string_view text) {
    std::string literal;
    for (const char c : text) {
        if (std::string_view("\\.+*?()|[]{}^$").find(c) != std::string_view::npos) {
            literal += '\\';
        }
        literal += c;
    }
    return literal;
}

// The instances asked for, quoted, as many as a message shows, and what to do when the server
// uses none of the names looked for.
std::string InstancesTried(const std::vector<std::string>& instances, bool given) {
    std::string tried = instances.size() == 1 ? "instance " : "any of the instances ";
    // Where the list itself begins, so that the leading words do not count against
    // SHOWN_INSTANCES.
    const size_t start = tried.size();
    size_t shown = 0;
    while (shown < instances.size() &&
           (shown == 0 || tried.size() - start + instances[shown].size() <= SHOWN_INSTANCES)) {
        if (shown > 0) {
            // The last name is joined with "or" only when it is the last of all; when the list is
            // cut short, the line below the loop adds the "or" itself. Five names of which two fit
            // read as "a", "b" or 3 more names.
            tried += shown + 1 == instances.size() ? " or " : ", ";
        }
        char quoted[SERVER_NAME_SIZE + 2];
        Blank(instances[shown], SERVER_NAME_SIZE, quoted, sizeof quoted);
        tried += '"' + std::string(quoted) + '"';
        ++shown;
    }
    if (shown < instances.size()) {
        tried += " or " + std::to_string(instances.size() - shown) + " more names";
    }
    // The hint is for names worked out by NodeInstanceNames. A label the user gave has nothing
    // left to try.
    if (!given && instances.size() > 1) {
        tried += " (--instance gives the one it uses)";
    }
    return tried;
}

// The reason from ParseServerUrl is placed after "address" and so has to read as the end of that
// sentence.
bool ParseHistoryServer(const char* text, ServerUrl* server, char* error, ULONG size) {
    char why[160];
    if (!ParseServerUrl(text, server, why, sizeof why)) {
        std::snprintf(error, size, "The Prometheus server's address %s.", why);
        return false;
    }
    return true;
}

}  // namespace

// Lists the names under which a server may know the node at host:port: the name as given, its
// numeric addresses, the host name of an address and, for this machine, the loopback names and its
// own. The order matters, since ReadHistoryAnswer prefers the earlier of two equally good names.
// It may wait on the system's name lookup.
std::vector<std::string> NodeInstanceNames(std::string_view name) {
    std::vector<std::string> names;
    // All names go through here, so the list has no repeats, respects HISTORY_MAX_INSTANCES and
    // has no name too long for a SERVER_NAME_SIZE buffer.
    const auto add = [&names](const std::string& instance) {
        if (instance.size() < SERVER_NAME_SIZE && names.size() < HISTORY_MAX_INSTANCES &&
            std::find(names.begin(), names.end(), instance) == names.end()) {
            names.push_back(instance);
        }
    };
    add(std::string(name));
    // The last colon separates the port, so [::1]:9100 splits into [::1] and 9100. A name without
    // a host or a port separator is returned alone.
    const size_t colon = name.rfind(':');
    if (colon == std::string_view::npos || colon == 0) {
        return names;
    }
    const std::string port(name.substr(colon + 1));
    std::string_view host = name.substr(0, colon);
    // The brackets belong to the host:port notation; inet_pton and getaddrinfo want the bare
    // address.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    const std::string bare(host);
    // Room for either family; only whether the text parses is used.
    in6_addr numeric{};
    const bool isAddress = inet_pton(AF_INET, bare.c_str(), &numeric) == 1 ||
                           inet_pton(AF_INET6, bare.c_str(), &numeric) == 1;
    char machine[HOST_NAME_MAX + 1] = "";
    // A name that does not fit may be cut without a terminator, which shows as a last byte that is
    // no longer zero. It is then treated as unknown.
    if (gethostname(machine, sizeof machine) != 0 || machine[sizeof machine - 1] != '\0') {
        machine[0] = '\0';
    }
    // Settled by name first, so that the loopback names are added even when the lookup below
    // fails.
    bool thisMachine = IgnoringCaseEqual(bare, "localhost") ||
                       (machine[0] != '\0' && IgnoringCaseEqual(bare, machine));

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // With one socket type asked for, getaddrinfo does not repeat each address for every type.
    hints.ai_socktype = SOCK_STREAM;
    // An address needs no lookup, and AI_NUMERICHOST makes sure none is made.
    hints.ai_flags = isAddress ? AI_NUMERICHOST : 0;
    addrinfo* found = nullptr;
    if (getaddrinfo(bare.c_str(), nullptr, &hints, &found) == 0) {
        ifaddrs* own = nullptr;
        // A null list makes IsOwnAddress find nothing and skips the freeing below; loopback
        // addresses are still recognised.
        if (getifaddrs(&own) != 0) {
            own = nullptr;
        }
        // A name of many addresses (round robin) gives a handful: the query stays small.
        size_t taken = 0;
        for (const addrinfo* a = found; a != nullptr && taken < HISTORY_MAX_ADDRESSES;
             a = a->ai_next) {
            char text[NI_MAXHOST];
            if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) ||
                getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof text, nullptr, 0,
                            NI_NUMERICHOST) != 0) {
                continue;
            }
            ++taken;
            // IPv6 addresses get their brackets back, as otherwise their colons would run into the
            // port's.
            add(a->ai_family == AF_INET6 ? "[" + std::string(text) + "]:" + port
                                         : std::string(text) + ":" + port);
            thisMachine = thisMachine || IsLoopback(a->ai_addr) || IsOwnAddress(a->ai_addr, own);
        }
        // The name a server's configuration would more likely give than the address.
        char hostName[NI_MAXHOST];
        if (isAddress && found != nullptr &&
            getnameinfo(found->ai_addr, found->ai_addrlen, hostName, sizeof hostName, nullptr, 0,
                        NI_NAMEREQD) == 0) {
            add(std::string(hostName) + ":" + port);
        }
        if (own != nullptr) {
            freeifaddrs(own);
        }
        freeaddrinfo(found);
    }
    if (thisMachine) {
        for (const char* loopback : {"localhost", "127.0.0.1", "[::1]"}) {
            add(std::string(loopback) + ":" + port);
        }
        if (machine[0] != '\0') {
            add(std::string(machine) + ":" + port);
        }
    }
    return names;
}

std::string HistorySelector(const NodeMetric* metrics, ULONG count,
                            const std::vector<std::string>& instances, ULONG seconds) {
    std::string selector = "{__name__=~\"";
    for (ULONG i = 0; i < count; ++i) {
        if (i > 0) {
            selector += '|';
        }
        selector += metrics[i].metric;
    }
    const NodeMetric* standing = StandingIn(metrics, count);
    for (ULONG s = 0; standing != nullptr && s < standing->standInCount; ++s) {
        selector += '|';
        selector += standing->standIns[s];
        // Prometheus anchors regular expressions at both ends, so a prefix needs this to match
        // longer names.
        selector += ".*";
    }
    // An equality match takes the name literally, so only the quoting is needed.
    if (instances.size() == 1) {
        selector += "\",instance=\"";
        AppendQuoted(instances[0], &selector);
    } else {
        selector += "\",instance=~\"";
        for (size_t i = 0; i < instances.size(); ++i) {
            if (i > 0) {
                selector += '|';
            }
            // The order matters: the regular expression's backslashes must themselves be escaped
            // for the string, so a dot ends up as \\. in the query.
            AppendQuoted(RegexLiteral(instances[i]), &selector);
        }
    }
    selector += "\"}[";
    selector += std::to_string(seconds);
    selector += "s]";
    return selector;
}

HistoryAnswer ReadHistoryAnswer(std::string_view text, const NodeMetric* metrics, ULONG count,
                                const std::vector<std::string>& instances, int64_t nowUtcMs,
                                COUNTERSAMPLE* samples, ULONG capacity, ULONG* filled, char* detail,
                                ULONG size) {
    *filled = 0;
    std::snprintf(detail, size, "%s", "");
    // Scanned once; the cut is the same for both passes below.
    const TextCut cut = ScanText(text);
    const double latestMs = std::min(double(nowUtcMs) + double(HISTORY_AHEAD_MS), LATEST_MS);
    // The tallies array has HISTORY_MAX_INSTANCES entries, and names beyond that are not looked
    // at.
    const size_t instanceCount = std::min(instances.size(), HISTORY_MAX_INSTANCES);
    if (instanceCount > 1) {
        // The instance is chosen first, so that only its series are kept: the memory stays one
        // instance's.
        AnswerReader tally{metrics, count,    instances.data(), instanceCount, NO_INSTANCE,
                           0,       latestMs, detail,           size};
        const HistoryAnswer answer = ReadAnswer(text, cut, &tally);
        if (answer != HistoryAnswer::SAMPLES) {
            return answer;
        }
        // max_element returns the first of equal maxima, so on a tie the earlier name wins, which
        // puts the name as given ahead of those worked out.
        const uint64_t* most = std::max_element(tally.tallies, tally.tallies + instanceCount);
        if (*most == 0) {
            return HistoryAnswer::NO_SAMPLES;
        }
        AnswerReader reader{
            metrics,  count,    instances.data(), instanceCount, int(most - tally.tallies),
            capacity, latestMs, detail,           size};
        // The same text is parsed a second time: this costs time but spares keeping the samples of
        // every instance until the best one is known.
        const HistoryAnswer again = ReadAnswer(text, cut, &reader);
        return again == HistoryAnswer::SAMPLES ? FillSamples(reader, samples, filled) : again;
    }
    // With a single name there is nothing to choose, so one pass is enough.
    AnswerReader reader{metrics,  count,    instances.data(), instanceCount, 0,
                        capacity, latestMs, detail,           size};
    const HistoryAnswer answer = ReadAnswer(text, cut, &reader);
    return answer == HistoryAnswer::SAMPLES ? FillSamples(reader, samples, filled) : answer;
}

// Sample times are Unix times, so the wall clock is needed and not a monotonic one. 5 s and
// 1999999 ns give 5001.
int64_t WallClockMs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// On success the caller must end with CloseQueryFetch; on failure the fetch is already closed and
// error holds the reason.
bool OpenQueryFetch(HttpFetch* fetch, const ServerUrl& server, const HttpFetchLimits& limits,
                    char* error, ULONG size) {
    std::string path = server.path;
    // A server address ending in a slash would otherwise give a double one: /prom/ becomes
    // /prom/api/v1/query.
    while (path.ends_with('/')) {
        path.pop_back();
    }
    if (OpenHttpFetch(fetch, server, path + "/api/v1/query", "application/json", "", limits)) {
        return true;
    }
    CloseHttpFetch(fetch);
    const char* failure = CurlLoadFailure();
    std::snprintf(error, size, "Prometheus cannot be asked: %s.",
                  failure != nullptr ? failure : "libcurl has no handle");
    return false;
}

void CloseQueryFetch(HttpFetch* fetch) {
    // Must be read before the fetch is closed, while the body still has its room.
    const bool large = fetch->body.capacity() > TRIMMED_BODY;
    CloseHttpFetch(fetch);
    if (large) {
        malloc_trim(0);
    }
}

// Writes the body of the POST. The selector is full of braces, quotes and brackets and must be
// percent-encoded. An end time of 0 or less is left out, and the server then evaluates the query
// at its own present time.
void QueryForm(CURL* curl, const std::string& selector, int64_t endUtcMs, std::string* form) {
    char* escaped = curl_easy_escape(curl, selector.c_str(), int(selector.size()));
    form->assign("query=");
    form->append(escaped != nullptr ? escaped : "");
    curl_free(escaped);
    if (endUtcMs > 0) {
        char time[48];
        // The API takes seconds with a fraction: 1700000000005 ms is sent as 1700000000.005, for
        // which the padding to three digits is needed.
        std::snprintf(time, sizeof time, "&time=%lld.%03lld",
                      static_cast<long long>(endUtcMs / 1000),
                      static_cast<long long>(endUtcMs % 1000));
        form->append(time);
    }
}

// Turns an answer without samples into a sentence for the user. detail is used for REFUSED and
// MALFORMED, the two results for which ReadAnswer has filled it.
void DescribeAnswerFault(HistoryAnswer answer, const char* server, long status, const char* detail,
                         char* error, ULONG size) {
    switch (answer) {
        case HistoryAnswer::REFUSED:
            std::snprintf(error, size, "The Prometheus server %s refused the query: %s.", server,
                          detail);
            return;
        case HistoryAnswer::MALFORMED:
            std::snprintf(error, size, "The Prometheus server %s answered with %s.", server,
                          detail);
            return;
        case HistoryAnswer::NOT_THE_API:
            // The status matters only when the body was not the API's: Prometheus sends its own
            // errors with other statuses too, and their text says more than a number.
            if (status != 200) {
                std::snprintf(error, size,
                              "The Prometheus server %s answered with HTTP status %ld instead of "
                              "the samples.",
                              server, status);
            } else {
                std::snprintf(error, size,
                              "The Prometheus server %s does not answer as Prometheus' query API "
                              "does.",
                              server);
            }
            return;
        case HistoryAnswer::SAMPLES:
        case HistoryAnswer::NO_SAMPLES:
            std::snprintf(error, size, "%s", "");
            return;
    }
}

// Hands each wanted series to the sink while the text is still being parsed. The sink may thus
// have received series before a fault further on is found, so the caller must look at the result
// before using them. SAMPLES is returned even when no series matched.
HistoryAnswer ReadFleetAnswer(std::string_view text, const NodeMetric* metrics, ULONG count,
                              int64_t nowUtcMs, ULONG capacity, const FleetSeriesSink& sink,
                              char* detail, ULONG size) {
    std::snprintf(detail, size, "%s", "");
    const TextCut cut = ScanText(text);
    const double latestMs = std::min(double(nowUtcMs) + double(HISTORY_AHEAD_MS), LATEST_MS);
    // No instances are listed; chosen is 0 because InstanceAt returns it for each usable label,
    // and InstanceTaken then accepts the series.
    AnswerReader reader{metrics, count, nullptr, 0, 0, capacity, latestMs, detail, size, &sink};
    return ReadAnswer(text, cut, &reader);
}

// Checks the whole query first, then asks the server once and reads the answer into samples.
// Returns 0 with an empty error only when samples were found; otherwise error says why and filled
// is 0.
USHORT ReadCounterHistory(const COUNTERHISTORYQUERY* query, COUNTERSAMPLE* samples, ULONG capacity,
                          ULONG* filled, char* error, ULONG errorSize) {
    *filled = 0;
    ServerUrl server;
    if (!ParseHistoryServer(query->server, &server, error, errorSize)) {
        return HISTORY_FAILED;
    }
    const std::string_view instance = query->instance == nullptr ? "" : query->instance;
    const std::string_view label = query->label == nullptr ? "" : query->label;
    // The instance is required even when a label is given, since the messages name the node by it.
    if (instance.empty() || instance.size() >= SERVER_NAME_SIZE ||
        label.size() >= SERVER_NAME_SIZE) {
        std::snprintf(error, errorSize, "No node is named to read from the Prometheus server %s.",
                      server.name);
        return HISTORY_FAILED;
    }
    // metrics below and the counters of a sample have MAX_COUNTERS entries.
    if (query->count > MAX_COUNTERS) {
        std::snprintf(error, errorSize, "%s",
                      "A history is asked for more counters than it holds.");
        return HISTORY_FAILED;
    }
    NodeMetric metrics[MAX_COUNTERS];
    for (ULONG i = 0; i < query->count; ++i) {
        if (!NodeMetricOf(query->descriptions[i], &metrics[i])) {
            std::snprintf(
                error, errorSize, "No node serves a counter named \"%.60s\".",
                query->descriptions[i].name != nullptr ? query->descriptions[i].name : "");
            return HISTORY_FAILED;
        }
    }

    HttpFetch fetch;
    const HttpFetchLimits limits{HISTORY_TIMEOUT_MS, HISTORY_CONNECT_TIMEOUT_MS, HISTORY_MAX_BODY};
    if (!OpenQueryFetch(&fetch, server, limits, error, errorSize)) {
        return HISTORY_FAILED;
    }
    const std::vector<std::string> instances =
        label.empty() ? NodeInstanceNames(instance) : std::vector<std::string>{std::string(label)};
    const std::string selector = HistorySelector(metrics, query->count, instances, query->seconds);
    std::string form;
    QueryForm(fetch.curl, selector, query->endUtcMs, &form);
    long status = 0;
    char why[CURL_ERROR_SIZE + 64];
    const bool answered = RunHttpFetch(&fetch, form.c_str(), &status, why, sizeof why);
    USHORT result = HISTORY_FAILED;
    if (!answered) {
        std::snprintf(error, errorSize, "The Prometheus server %s %s.", server.name, why);
    } else {
        char detail[256];
        // A view into the fetch's own buffer, so the fetch must stay open until the answer has
        // been read.
        const std::string_view body(fetch.body.data(), fetch.body.size());
        const HistoryAnswer answer =
            ReadHistoryAnswer(body, metrics, query->count, instances, WallClockMs(), samples,
                              capacity, filled, detail, sizeof detail);
        switch (answer) {
            case HistoryAnswer::SAMPLES:
                std::snprintf(error, errorSize, "%s", "");
                result = 0;
                break;
            case HistoryAnswer::NO_SAMPLES:
                std::snprintf(error, errorSize,
                              "The Prometheus server %s holds no samples of the node %.*s from "
                              "the last %u s: it does not scrape it as %s.",
                              server.name, int(instance.size()), instance.data(), query->seconds,
                              InstancesTried(instances, !label.empty()).c_str());
                break;
            case HistoryAnswer::REFUSED:
            case HistoryAnswer::MALFORMED:
            case HistoryAnswer::NOT_THE_API:
                DescribeAnswerFault(answer, server.name, status, detail, error, errorSize);
                break;
        }
    }
    // Reached by the failed request and the read answer alike. The messages are already in error
    // by now, so nothing depends on the fetch any more.
    CloseQueryFetch(&fetch);
    return result;
}

// Checks only that the address can be parsed; the server is not contacted. reason is emptied on
// success.
USHORT CheckHistoryServer(const char* server, char* reason, ULONG size) {
    ServerUrl url;
    if (!ParseHistoryServer(server, &url, reason, size)) {
        return HISTORY_FAILED;
    }
    std::snprintf(reason, size, "%s", "");
    return 0;
}
