// SPDX-License-Identifier: MIT
// Reading a typed number the way both option dialogs read their field.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/decimal.h"

namespace {

TEST(DecimalToLong, ReadsBlanksSignAndDigitsAndSaturatesLongStrings) {
    const std::vector<std::pair<std::string, LONG>> cases = {
        {"  42", 42},
        {"+7", 7},
        {"12ab", 12},
        {"-5", -5},
        {"", 0},
        {"abc", 0},
        {"- 5", 0},
        {"\t9", 9},
        {"\n9", 0},  // only blanks and tabs are skipped
        {"+-5", 0},
        {"-", 0},
        {"0005", 5},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", INT32_MAX},
        {"-2147483649", INT32_MIN},
        {"99999999999999999999999999", INT32_MAX},
        {"-99999999999999999999999999", INT32_MIN},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(DecimalToLong(text.c_str()), value) << '"' << text << '"';
    }
}

}  // namespace
