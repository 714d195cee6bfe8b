// SPDX-License-Identifier: MIT
// The user's country conventions as the Qt layer reads them from the locale in LC_ALL, which
// ctest sets for each run of this test: the C locale's are the readout's old text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/doscalls.h"

namespace {

struct Expected {
    const char* locale;
    const char* thousands;
    const char* decimal;
    const char* time;
    UCHAR fsTimeFmt;
};

const Expected EXPECTED[] = {
    {"C", ",", ".", ":", 1},
    {"de_DE.UTF-8", ".", ",", ":", 1},
    {"fr_FR.UTF-8", "\xC2\xA0", ",", ":", 1},
    {"fi_FI.UTF-8", "\xC2\xA0", ",", ".", 1},
    {"en_US.UTF-8", ",", ".", ":", 0},
};

TEST(CountryInfo, TheLocalesSeparatorsAndClock) {
    const char* locale = std::getenv("LC_ALL");
    ASSERT_NE(locale, nullptr) << "ctest sets LC_ALL";
    const Expected* expected = nullptr;
    for (const Expected& e : EXPECTED) {
        if (std::string(e.locale) == locale) {
            expected = &e;
        }
    }
    ASSERT_NE(expected, nullptr) << locale;
    COUNTRYINFO info{};
    ASSERT_EQ(DosGetCtryInfo(&info), 0);
    EXPECT_STREQ(info.szThousandsSeparator, expected->thousands);
    EXPECT_STREQ(info.szDecimal, expected->decimal);
    EXPECT_STREQ(info.szTimeSeparator, expected->time);
    EXPECT_EQ(info.fsTimeFmt, expected->fsTimeFmt);
    if (info.fsTimeFmt == 0) {
        EXPECT_STREQ(info.szAm, "AM");
        EXPECT_STREQ(info.szPm, "PM");
    }
}

}  // namespace
