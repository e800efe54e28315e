#pragma once

#include <cstdint>

namespace quarvelin {

// Whether a drive's sizes, in KB as its record gives them, can be shown: a total above zero and a
// free size within it. Anything else (a drive that could not be measured, or figures no file
// system can have) is shown as not measurable, by the window and the terminal view alike.
constexpr bool SizesMeasurable(std::int64_t totalKb, std::int64_t freeKb) {
  return totalKb > 0 && freeKb >= 0 && freeKb <= totalKb;
}

}  // namespace quarvelin
