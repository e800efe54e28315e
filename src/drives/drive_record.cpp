/*
 * Writes a drive's facts as one comma-separated line and takes such a line apart again.
 * FormatDriveRecord appends field after field and passes the label and file system through
 * FieldChar, so SplitDriveRecord can cut at plain commas. That replacement cannot be undone, so
 * IsFieldTextOf applies it to the original text when comparing.
 */
#include "drives/drive_record.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "base/rounded_percent.h"
#include "platform/drive_system.h"

namespace quarvelin {
namespace {

// FormatDriveRecord writes the type as digits while readers compare with this text, so the two
// must name the same kind.
static_assert(kFixedDriveTypeCode.size() == 1 && kFixedDriveTypeCode[0] - '0' == kDriveFixed);

void AppendHex16(std::string& out, unsigned value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kDigits[(value >> shift) & 0xF]);
}

void AppendSerial(std::string& out, std::uint32_t serial) {
  AppendHex16(out, serial >> 16);
  out.push_back('-');
  AppendHex16(out, serial & 0xFFFF);
}

void AppendNumber(std::string& out, std::int64_t value) {
  // The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out of
  // room.
  std::array<char, 24> buffer{};
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
  out.append(buffer.data(), end);
}

bool IsControl(char c) {
  // Where char is signed, bytes from 0x80 up are negative and would pass as below 0x20, turning
  // UTF-8 letters into "?".
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// A character as a record field writes it.
char FieldChar(char c) { return c == ',' ? ';' : IsControl(c) ? '?' : c; }

// Cuts the next field off the front of rest, up to the next comma.
std::string_view TakeField(std::string_view& rest) {
  const auto comma = rest.find(',');
  const auto field = rest.substr(0, comma);
  // Without a comma, npos + 1 would wrap to 0 and hand out the same text again; emptying rest
  // makes the later fields empty.
  rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  return field;
}

}  // namespace

std::string VolumeSerialText(std::uint32_t serial) {
  std::string text;
  text.reserve(9);
  AppendSerial(text, serial);
  return text;
}

void AppendFieldText(std::string& out, std::string_view text) {
  for (const char c : text) out.push_back(FieldChar(c));
}

bool IsFieldTextOf(std::string_view field, std::string_view text) {
  return std::equal(field.begin(), field.end(), text.begin(), text.end(),
                    [](char written, char c) { return written == FieldChar(c); });
}

std::int64_t FreePercent(std::int64_t freeBytes, std::int64_t totalBytes) {
  // Only absurd figures (free far above total) leave the range; keep the conversion defined.
  constexpr long double kLimit = 9.2e18L;
  const long double share = static_cast<long double>(freeBytes) / static_cast<long double>(totalBytes) * 100.0L;
  // 9e18 bytes free of a total of 1 gives 9e20 percent, beyond 64 bits, and returns the maximum
  // here.
  if (share >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (share <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  return RoundedPercent(freeBytes, totalBytes);
}

std::string FormatDriveRecord(const DriveFacts& facts) {
  std::string record;
  record.reserve(48 + facts.label.size() + facts.fileSystem.size());
  record.push_back(facts.letter);
  record.append(":,");
  // The sign is written apart from the number so that an unreachable drive of type 0 still shows
  // it, as "-0".
  if (facts.unreachable) record.push_back('-');
  AppendNumber(record, facts.type);
  record.push_back(',');
  AppendFieldText(record, facts.label);
  record.push_back(',');
  AppendFieldText(record, facts.fileSystem);
  record.push_back(',');
  if (facts.serial) AppendSerial(record, *facts.serial);
  record.push_back(',');
  // Division truncates toward zero, so an unreadable -1 is written as 0 KB; the percentage below
  // is taken from the bytes instead.
  AppendNumber(record, facts.totalBytes / 1024);
  record.push_back(',');
  AppendNumber(record, facts.freeBytes / 1024);
  record.push_back(',');
  AppendNumber(record, FreePercent(facts.freeBytes, facts.totalBytes));
  return record;
}

DriveRecordFields SplitDriveRecord(std::string_view record) {
  DriveRecordFields fields;
  fields.drive = TakeField(record);
  fields.typeCode = TakeField(record);
  fields.label = TakeField(record);
  fields.fileSystem = TakeField(record);
  fields.serial = TakeField(record);
  fields.totalKb = TakeField(record);
  fields.freeKb = TakeField(record);
  fields.freePercent = record;
  return fields;
}

std::optional<std::int64_t> ReadRecordNumber(std::string_view field) {
  std::int64_t value = 0;
  const char* const end = field.data() + field.size();
  const auto [ptr, error] = std::from_chars(field.data(), end, value);
  // from_chars stops at the first character that does not fit: "12x" yields 12 with ptr short of
  // end, and is refused.
  if (field.empty() || error != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

}  // namespace quarvelin
