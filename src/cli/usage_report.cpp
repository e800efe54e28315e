#include "cli/usage_report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "cli/drive_view.h"
#include "cli/human_size.h"
#include "drives/size_texts.h"

namespace quarvelin {
namespace {

using Json = nlohmann::ordered_json;

bool Kept(const UsageEntry& entry, std::uint64_t scanned) {
  if (entry.kind == UsageEntryKind::kOtherDrive || entry.totals.bytes == 0) return false;
  return entry.totals.bytes * 100 >= scanned * kKeptSharePerCent;
}

// The name an entry is shown by: its own, or what a group of entries stands for.
std::string ShownName(const UsageEntry& entry) {
  switch (entry.kind) {
    case UsageEntryKind::kSmallerFiles:
      return "(" + GroupThousands(std::to_string(entry.totals.files)) + " smaller files)";
    case UsageEntryKind::kMore:
      return "(" + GroupThousands(std::to_string(entry.id)) + " more)";
    default:
      return EscapedName(entry.name);
  }
}

std::string ChildPath(const std::string& parent, const std::string& name) {
  return parent.ends_with('/') ? parent + name : parent + "/" + name;
}

// Length of the UTF-8 sequence starting at text[at], 0 when it is not a valid one.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
  const auto second = static_cast<unsigned char>(text[at + 1]);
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

std::string Counted(std::uint64_t count, std::string_view one, std::string_view many) {
  return GroupThousands(std::to_string(count)) + " " + std::string(count == 1 ? one : many);
}

std::string SizeOf(std::uint64_t bytes, SizeUnits units) {
  switch (units) {
    case SizeUnits::kBinary:
      return HumanSize(static_cast<std::int64_t>(bytes), 1024);
    case SizeUnits::kDecimal:
      return HumanSize(static_cast<std::int64_t>(bytes), 1000);
    default:
      return UsageSizeText(bytes);
  }
}

// Whole percent from 10 % up, one decimal below ("0.4%").
std::string ShareText(std::uint64_t bytes, std::uint64_t whole) {
  if (whole == 0) return "-";
  const std::uint64_t tenths = std::min<std::uint64_t>(1000, (bytes * 1000 + whole / 2) / whole);
  if (tenths >= 100) return std::to_string((tenths + 5) / 10) + "%";
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

struct Line {
  std::string size, share, files, name;
};

void CollectLines(const UsageNode& node, int level, std::uint64_t used, SizeUnits units, std::vector<Line>& lines) {
  const std::string indent(static_cast<std::size_t>(level) * 2, ' ');
  const std::string name = level == 0 ? EscapedName(node.path) : ShownName(node.entry);
  lines.push_back({SizeOf(node.entry.totals.bytes, units), ShareText(node.entry.totals.bytes, used),
                   GroupThousands(std::to_string(node.entry.totals.files)), indent + name});
  for (const UsageNode& child : node.children) CollectLines(child, level + 1, used, units, lines);
}

Json EntryJson(const UsageNode& node, bool root) {
  Json entry;
  entry["name"] = root ? EscapedName(node.path) : ShownName(node.entry);
  entry["path"] = EscapedName(node.path);
  entry["bytes"] = node.entry.totals.bytes;
  entry["apparentBytes"] = node.entry.totals.apparentBytes;
  entry["files"] = node.entry.totals.files;
  Json children = Json::array();
  for (const UsageNode& child : node.children) children.push_back(EntryJson(child, false));
  entry["children"] = std::move(children);
  return entry;
}

}  // namespace

std::string EscapedName(std::string_view name) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    const auto byte = static_cast<unsigned char>(name[at]);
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

UsageNode PrunedUsageTree(DriveUsageScan& scan, const std::string& mountPoint, int depth,
                          const std::function<bool()>& waitForScan) {
  UsageNode root;
  root.path = mountPoint;
  // Each folder's listing is asked, waited for and let go, level by level.
  auto listingOf = [&](std::uint32_t folder) -> UsageListing {
    scan.Watch(folder);
    while (scan.Listing(folder) == nullptr && waitForScan()) {
    }
    UsageListing listing = scan.Listing(folder) != nullptr ? *scan.Listing(folder) : UsageListing{};
    scan.Unwatch(folder);
    return listing;
  };
  const UsageListing top = listingOf(0);
  root.entry = top.self;
  const std::uint64_t scanned = root.entry.totals.bytes;
  std::vector<std::pair<UsageNode*, int>> open{{&root, 0}};
  while (!open.empty()) {
    auto [node, level] = open.back();
    open.pop_back();
    if (level >= depth) continue;
    const UsageListing listing = node == &root ? top : listingOf(node->entry.id);
    for (const UsageEntry& entry : listing.entries)
      if (Kept(entry, scanned)) node->children.push_back({entry, ChildPath(node->path, entry.name), {}});
    for (UsageNode& child : node->children)
      if (child.entry.kind == UsageEntryKind::kFolder && (child.entry.flags & kHasEntries) != 0)
        open.emplace_back(&child, level + 1);
  }
  return root;
}

std::string FormatUsageTable(const UsageReport& report, const UsageTableStyle& style) {
  std::vector<Line> lines{{"Size", "Share", "Files", "Folder"}};
  if (report.progress.state != ScanProgress::State::kRootFailed)
    CollectLines(report.root, 0, report.drive.usedBytes, style.units, lines);
  std::size_t sizeWidth = 0, shareWidth = 0, filesWidth = 0;
  for (const Line& line : lines) {
    sizeWidth = std::max(sizeWidth, line.size.size());
    shareWidth = std::max(shareWidth, line.share.size());
    filesWidth = std::max(filesWidth, line.files.size());
  }
  const std::size_t fixed = sizeWidth + shareWidth + filesWidth + 6;
  std::string text;
  for (const Line& line : lines) {
    text += std::string(sizeWidth - line.size.size(), ' ') + line.size + "  ";
    text += std::string(shareWidth - line.share.size(), ' ') + line.share + "  ";
    text += std::string(filesWidth - line.files.size(), ' ') + line.files + "  ";
    text += style.width > fixed ? ShortenedInTheMiddle(line.name, style.width - fixed) : line.name;
    text += '\n';
  }
  return text + UsageClosingLine(report.progress, report.drive.mountPoint) + "\n";
}

std::string FormatUsageJson(const UsageReport& report) {
  Json json;
  json["drive"] = report.drive.name;
  json["mountPoint"] = EscapedName(report.drive.mountPoint);
  json["complete"] = report.progress.state == ScanProgress::State::kComplete;
  json["unreadableFolders"] = report.progress.unreadableFolders;
  json["leftOutMounts"] = report.progress.otherDrives;
  json["root"] = report.progress.state == ScanProgress::State::kRootFailed ? Json() : EntryJson(report.root, true);
  return json.dump(2) + "\n";
}

}  // namespace quarvelin
