/*
 * Builds the texts that describe a folder scan: counts, sizes, shares, names and the closing line.
 * UsageClosingLine chooses its wording by the scan's state; stopped and complete scans share one
 * line, which gains notes on unreadable folders and other drives, while the other states return
 * their own text at once. Paths go through EscapedName, which relies on Utf8Length to tell
 * readable characters from bytes that must be shown as hex.
 */
#include "drives/usage_texts.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "drives/size_texts.h"

namespace quarvelin {
namespace {

// Length of the UTF-8 sequence starting at text[at], 0 when it is not a valid one.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  // 0xC0 and 0xC1 could only begin overlong forms of ASCII, and leads above 0xF4 lie past
  // U+10FFFF, so they get no length.
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  // This must come before the loop, which would otherwise read past the end of a name cut off
  // inside a sequence.
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
  const auto second = static_cast<unsigned char>(text[at + 1]);
  // Some leads narrow the range of the second byte: after 0xE0 and 0xF0 to refuse overlong forms,
  // after 0xED to refuse surrogates, after 0xF4 to stay within U+10FFFF. The bytes ED A0 80, which
  // would be U+D800, fail here.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second > 0x8F))
    return 0;
  return length;
}

std::string OneDecimal(double value) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%.1f", value);
  return text.data();
}

std::string SecondsText(std::uint64_t milliseconds) {
  return OneDecimal(static_cast<double>(milliseconds) / 1000.0) + " s";
}

}  // namespace

std::string Counted(std::uint64_t count, std::string_view one, std::string_view many) {
  return GroupThousands(std::to_string(count)) + " " + std::string(count == 1 ? one : many);
}

std::string EscapedName(std::string_view name) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    const auto byte = static_cast<unsigned char>(name[at]);
    // Doubled, so that a backslash in the name cannot be mistaken for the start of a hex escape.
    if (byte == '\\') {
      shown += "\\\\";
      ++at;
    } else if (byte >= 0x20 && byte < 0x7F) {
      shown.push_back(static_cast<char>(byte));
      ++at;
    } else if (const std::size_t length = byte >= 0x80 ? Utf8Length(name, at) : 0; length > 0) {
      shown.append(name.substr(at, length));
      at += length;
    } else {
      // ASCII control characters, 0x7F and invalid UTF-8 come here one byte at a time, so a bad
      // lead byte does not swallow the text after it. A line feed shows as \x0a.
      shown += "\\x";
      shown.push_back(kHex[byte >> 4]);
      shown.push_back(kHex[byte & 0xF]);
      ++at;
    }
  }
  return shown;
}

std::string UsageSizeText(std::uint64_t bytes) {
  static constexpr std::array<const char*, 6> kUnits{"KB", "MB", "GB", "TB", "PB", "EB"};
  if (bytes < 1024) return GroupThousands(std::to_string(bytes)) + (bytes == 1 ? " byte" : " bytes");
  double value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  // The unit steps up at 1000, not 1024, to keep the figures short: 1000 KB is about 0.98 MB and
  // reads "1.0 MB". The second condition stops at the last unit.
  while (value >= 1000.0 && unit + 1 < kUnits.size()) {
    value /= 1024.0;
    ++unit;
  }
  return OneDecimal(value) + " " + kUnits[unit];
}

std::string UsageClosingLine(const ScanProgress& progress, std::string_view mountPoint) {
  switch (progress.state) {
    case ScanProgress::State::kRunning:
      return Counted(progress.totals.files, "file", "files") + ", " + UsageSizeText(progress.totals.bytes) + ", " +
             SecondsText(progress.elapsedMilliseconds);
    case ScanProgress::State::kRootFailed:
      return "Cannot read " + EscapedName(mountPoint) + ": " + std::strerror(progress.rootError);
    case ScanProgress::State::kHelperFailed:
      return "The drive cannot be scanned: " + progress.failure;
    case ScanProgress::State::kStalled:
      return "The drive stopped answering at " + EscapedName(progress.stalledPath) +
             "; the sizes shown are what was read before";
    case ScanProgress::State::kStopped:
    case ScanProgress::State::kComplete:
      break;
  }
  std::string line =
      Counted(progress.totals.files, "file", "files") + " in " + SecondsText(progress.elapsedMilliseconds);
  if (progress.state == ScanProgress::State::kStopped) line = "Stopped after " + line;
  if (progress.unreadableFolders > 0)
    line += "; " + Counted(progress.unreadableFolders, "folder", "folders") + " could not be read";
  if (progress.otherDrives > 0)
    line += "; " + Counted(progress.otherDrives, "other drive", "other drives") + " mounted inside " +
            (progress.otherDrives == 1 ? "was" : "were") + " not counted";
  return line;
}

std::string GroupHint(const UsageEntry& entry, std::uint32_t page) {
  if (entry.kind == UsageEntryKind::kSmallerFiles) {
    // For this kind the id holds the size limit in KB, while for kMore it holds a number of
    // entries. It is widened before the multiplication, as 4194304 KB already makes more bytes
    // than 32 bits can hold.
    return "Files under " + UsageSizeText(std::uint64_t{entry.id} * 1024) +
           " each (1/10 000 of the drive's used space, at least 64.0 KB), counted together: the scan keeps a record" +
           " of every folder and large file, not of every small file";
  }
  if (entry.kind == UsageEntryKind::kMore) {
    // The last page may be short: with 30 entries left and a page of 100, the text says 30.
    const std::string next = GroupThousands(std::to_string(std::min<std::uint64_t>(entry.id, page)));
    return "The " + Counted(entry.id, "entry", "entries") + " after the largest ones listed above, each smaller" +
           " than those; open to list the next " + next;
  }
  return {};
}

// Whole percent from 10 % up, one decimal below ("0.4%").
std::string UsageShareText(std::uint64_t bytes, std::uint64_t whole) {
  if (whole == 0) return "-";
  // Adding half of the whole rounds to the nearest tenth: 1 of 300 gives 1150 / 300 = 3, shown as
  // "0.3%". The cap holds a part larger than the whole at 100%.
  const std::uint64_t tenths = std::min<std::uint64_t>(1000, (bytes * 1000 + whole / 2) / whole);
  // 99 tenths still reads "9.9%", while 125 tenths becomes 130 / 10, "13%".
  if (tenths >= 100) return std::to_string((tenths + 5) / 10) + "%";
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

}  // namespace quarvelin
