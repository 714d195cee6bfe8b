// SPDX-License-Identifier: MIT
// Counts and byte rates as the Qt layer writes them in the locale of LC_ALL, which ctest sets
// for each run of this test, against Qt's own text for that locale. Qt carries its own locale
// data, so the locale need not be generated on the machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QLocale>
#include <QString>

#include "platform/number_format.h"

namespace {

QLocale NamedLocale() {
    const char* name = std::getenv("LC_ALL");
    return QLocale(QString::fromUtf8(name != nullptr ? name : "C"));
}

std::string Count(uint64_t value) {
    char out[LOCALE_NUMBER_SIZE];
    const size_t length = FormatLocaleCount(value, out, sizeof out);
    EXPECT_EQ(length, std::strlen(out));
    return out;
}

std::string Rate(uint64_t bytes) {
    char out[LOCALE_NUMBER_SIZE];
    const size_t length = FormatLocaleBytesPerSecond(bytes, out, sizeof out);
    EXPECT_EQ(length, std::strlen(out));
    return out;
}

// What a reader of each locale expects, written out, so that a locale Qt did not take from the
// environment shows as such rather than as two texts in the C locale that agree.
TEST(NumberFormat, TheLocaleTakenFromTheEnvironment) {
    const struct {
        const char* locale;
        const char* count;
        const char* rate;
    } cases[] = {
        {"en_US.UTF-8", "1,242,950", "99.7 MiB/s"},
        {"de_DE.UTF-8", "1.242.950", "99,7 MiB/s"},
        {"de_CH.UTF-8", "1\u2019242\u2019950", "99.7 MiB/s"},
        {"fr_FR.UTF-8", "1\u202F242\u202F950", "99,7 MiB/s"},
        {"en_IN.UTF-8", "12,42,950", "99.7 MiB/s"},
    };
    const char* locale = std::getenv("LC_ALL");
    ASSERT_NE(locale, nullptr) << "ctest sets LC_ALL";
    for (const auto& c : cases) {
        if (std::string(c.locale) == locale) {
            EXPECT_EQ(Count(1242950), c.count);
            EXPECT_EQ(Rate(104543232), c.rate);
            return;
        }
    }
    ADD_FAILURE() << "no text written out for " << locale;
}

TEST(NumberFormat, CountsAreTheLocalesOwn) {
    const QLocale locale = NamedLocale();
    const uint64_t values[] = {0, 7, 999, 1000, 99999, 100000, 1242950, 4294967295u, UINT64_MAX};
    for (uint64_t value : values) {
        SCOPED_TRACE(value);
        EXPECT_EQ(Count(value), locale.toString(qulonglong(value)).toStdString());
    }
}

// One decimal rounded half up, in the largest unit that keeps the figure at least 1, with the
// locale's decimal mark and digits.
TEST(NumberFormat, RatesAroundTheUnitsBoundariesAreInTheLocalesDecimals) {
    QLocale locale = NamedLocale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    constexpr uint64_t KIB = 1024;
    constexpr uint64_t MIB = KIB * 1024;
    constexpr uint64_t GIB = MIB * 1024;
    const struct {
        uint64_t bytes;
        double figure;
        const char* unit;
    } cases[] = {
        {0, 0.0, "KiB"},
        {51, 0.0, "KiB"},
        {52, 0.1, "KiB"},
        {256, 0.3, "KiB"},  // a quarter, exactly half a tenth: up
        {KIB - 1, 1.0, "KiB"},
        {KIB, 1.0, "KiB"},
        {MIB - 1, 1024.0, "KiB"},
        {MIB, 1.0, "MiB"},
        {104543232, 99.7, "MiB"},
        {GIB - 1, 1024.0, "MiB"},
        {GIB, 1.0, "GiB"},
        {GIB + GIB / 20, 1.0, "GiB"},  // a byte short of half a tenth: down
        {GIB + GIB / 20 + 1, 1.1, "GiB"},
        {4294967295u * uint64_t(4096), 16384.0, "GiB"},
        {UINT64_MAX, 17179869184.0, "GiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Rate(c.bytes), (locale.toString(c.figure, 'f', 1) + QLatin1Char(' ') +
                                  QLatin1String(c.unit) + QLatin1String("/s"))
                                     .toStdString());
    }
}

// Every buffer from none to one larger than the text: what fits, as long a start of the text as
// ends between two characters, the zero after it, and nothing written past the buffer.
TEST(NumberFormat, TextIsCutOnlyBetweenCharacters) {
    const struct {
        const char* name;
        size_t (*format)(uint64_t, char*, size_t);
        uint64_t value;
    } cases[] = {
        {"count", FormatLocaleCount, UINT64_MAX},
        {"rate", FormatLocaleBytesPerSecond, UINT64_MAX},
    };
    for (const auto& c : cases) {
        char whole[LOCALE_NUMBER_SIZE];
        const size_t full = c.format(c.value, whole, sizeof whole);
        ASSERT_GT(full, 0u);
        for (size_t size = 0; size <= full + 1; ++size) {
            SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(size) + " bytes");
            char out[LOCALE_NUMBER_SIZE + 1];
            std::memset(out, '#', sizeof out);
            const size_t length = c.format(c.value, out, size);
            if (size == 0) {
                EXPECT_EQ(length, 0u);
                EXPECT_EQ(out[0], '#');
                continue;
            }
            ASSERT_LT(length, size);
            EXPECT_EQ(out[length], '\0');
            EXPECT_EQ(out[size], '#');
            EXPECT_EQ(std::string(out, length), std::string(whole, length));
            // The cut stands before a character's first byte, as near the end as the room allows.
            size_t boundary = std::min(full, size - 1);
            while (boundary < full &&
                   (static_cast<unsigned char>(whole[boundary]) & 0xC0) == 0x80) {
                --boundary;
            }
            EXPECT_EQ(length, boundary);
        }
    }
}

}  // namespace
