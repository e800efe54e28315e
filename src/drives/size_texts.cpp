/*
 * Writes KB counts as grouped text and works out the share in use. MB and GB figures come from
 * shifting the KB count right, so fractions are dropped, not rounded.
 */
#include "drives/size_texts.h"

#include "base/rounded_percent.h"

namespace quarvelin {
namespace {

std::uint64_t WholeMb(std::int64_t kb) { return static_cast<std::uint64_t>(kb) >> 10; }
std::uint64_t WholeGb(std::int64_t kb) { return static_cast<std::uint64_t>(kb) >> 20; }

std::string Grouped(std::uint64_t value) { return GroupThousands(std::to_string(value)); }

}  // namespace

std::string GroupThousands(std::string_view text) {
  std::string result;
  result.reserve(text.size() + text.size() / 3);
  // The first group takes the characters left over by three, or three when none are: "1234567"
  // leaves 1, so blanks go in before indexes 1 and 4.
  const std::size_t leading = text.size() % 3 == 0 ? 3 : text.size() % 3;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i >= leading && (i - leading) % 3 == 0) result.push_back(' ');
    result.push_back(text[i]);
  }
  return result;
}

std::string KbText(std::int64_t kb) {
  if (WholeMb(kb) > 1) return Grouped(WholeMb(kb)) + " MB";
  return GroupThousands(std::to_string(kb)) + " KB";
}

std::string MbText(std::int64_t kb) { return Grouped(WholeMb(kb)) + " MB"; }

std::string MbGbText(std::int64_t kb) {
  if (WholeMb(kb) >= 1024) return Grouped(WholeMb(kb)) + " MB  (" + std::to_string(WholeGb(kb)) + " GB)";
  return MbText(kb);
}

std::string BytesText(std::int64_t kb) {
  // Shifted as unsigned, because a signed shift could overflow on a huge count.
  const auto bytes = static_cast<std::int64_t>(static_cast<std::uint64_t>(kb) << 10);
  return GroupThousands(std::to_string(bytes)) + "  bytes";
}

int UsedPercent(std::int64_t free, std::int64_t total) {
  if (free < 0 || total <= 0) return 0;
  // The free share is the one rounded, so used and free add up to 100.
  return static_cast<int>(100 - RoundedPercent(free, total));
}

}  // namespace quarvelin
