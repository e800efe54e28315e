/*
 * Checks which texts count as a 32-bit signed integer in the settings file and which give no value
 * at all.
 */
#include "settings/profile_integer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quarvelin {
namespace {

struct IntegerCase {
  std::string text;
  std::optional<std::int32_t> expected;
};

// Leading zeros do not make a number octal or too long. The smallest value is written as
// -2147483647 - 1 because 2147483648 does not fit an int.
TEST(ParseProfileInteger, ReadsDecimalAndHexadecimalForms) {
  const IntegerCase cases[] = {
      {"0", 0},
      {"1", 1},
      {"-1", -1},
      {"+7", 7},
      {"2000", 2000},
      {"  90\t", 90},
      {"007", 7},
      {"0x1", 1},
      {"0X1F", 31},
      {"$1", 1},
      {"$ff", 255},
      {"-$10", -16},
      {"0x7FFFFFFF", 2147483647},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-0x80000000", -2147483647 - 1},
      {"0000000000000000000000000012", 12},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseProfileInteger(c.text), c.expected) << '"' << c.text << '"';
}

// Hexadecimal is held to the signed range too: 0x80000000 is refused, though -0x80000000 is read.
// The explicit length 2 keeps the NUL byte in the last text.
TEST(ParseProfileInteger, AnythingElseIsNoValue) {
  const std::string cases[] = {
      "",
      "   ",
      "-",
      "+",
      "0x",
      "$",
      "abc",
      "12abc",
      "1 2",
      "1.5",
      "+-1",
      "--1",
      "0x1G",
      "$-1",
      "1e3",
      "2147483648",
      "-2147483649",
      "0x80000000",
      "$FFFFFFFF",
      "99999999999999999999999999999999",
      std::string("1\0", 2),
  };
  for (const auto& text : cases) EXPECT_EQ(ParseProfileInteger(text), std::nullopt) << '"' << text << '"';
}

}  // namespace
}  // namespace quarvelin
