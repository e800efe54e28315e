/*
 * Builds a pruned tree from a drive scan and prints it as a table or as JSON. PrunedUsageTree asks
 * the scan for one folder's listing at a time and keeps the entries that are large enough; the
 * caller puts the tree into a UsageReport for either formatter. Paths stay raw in the tree,
 * because child paths are built from them, and are escaped only when printed. Both formatters
 * leave the tree out when the scan failed at its root.
 */
#include "cli/usage_report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "cli/drive_view.h"
#include "cli/human_size.h"
#include "cli/terminal_text.h"
#include "drives/size_texts.h"

namespace quarvelin {
namespace {

using Json = nlohmann::ordered_json;

// Multiplies instead of dividing, so no share is rounded: of 5000 scanned bytes, 50 are kept (5000
// >= 5000) and 49 are not (4900). The test for 0 bytes matters when nothing was scanned, as 0 >= 0
// would keep everything.
bool Kept(const UsageEntry& entry, std::uint64_t scanned) {
  if (entry.kind == UsageEntryKind::kOtherDrive || entry.totals.bytes == 0) return false;
  return entry.totals.bytes * 100 >= scanned * kKeptSharePerCent;
}

// The name an entry is shown by: its own, or what a group of entries stands for.
std::string ShownName(const UsageEntry& entry) {
  switch (entry.kind) {
    case UsageEntryKind::kSmallerFiles:
      return "(" + GroupThousands(std::to_string(entry.totals.files)) + " smaller files)";
    // For this kind the id holds the number of entries left out, not a folder to ask the scan for.
    case UsageEntryKind::kMore:
      return "(" + GroupThousands(std::to_string(entry.id)) + " more)";
    default:
      return EscapedName(entry.name);
  }
}

// A parent that ends with a slash gets no second one: "/" and "home" give "/home".
std::string ChildPath(const std::string& parent, const std::string& name) {
  return parent.ends_with('/') ? parent + name : parent + "/" + name;
}

// 1536 bytes give "1.5K" in binary units and, rounded up, "1.6k" in decimal ones.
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

struct Line {
  std::string size, share, files, name;
};

// Writes a parent before its children. The share is of the drive's used bytes, while Kept measures
// against the scanned bytes, so a kept entry can show less than 1 %.
void CollectLines(const UsageNode& node, int level, std::uint64_t used, SizeUnits units, std::vector<Line>& lines) {
  const std::string indent(static_cast<std::size_t>(level) * 2, ' ');
  const std::string name = SafeText(level == 0 ? EscapedName(node.path) : ShownName(node.entry));
  lines.push_back({SizeOf(node.entry.totals.bytes, units), UsageShareText(node.entry.totals.bytes, used),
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

UsageNode PrunedUsageTree(DriveUsageScan& scan, const std::string& mountPoint, int depth,
                          const std::function<bool()>& waitForScan) {
  UsageNode root;
  root.path = mountPoint;
  // Each folder's listing is asked, waited for and let go, level by level.
  auto listingOf = [&](std::uint32_t folder) -> UsageListing {
    scan.Watch(folder);
    while (scan.Listing(folder) == nullptr && waitForScan()) {
    }
    // When waitForScan gave up, the listing may still be missing; an empty one then leaves the
    // folder without children. The listing is copied because Unwatch lets the scan's own go.
    UsageListing listing = scan.Listing(folder) != nullptr ? *scan.Listing(folder) : UsageListing{};
    scan.Unwatch(folder);
    return listing;
  };
  const UsageListing top = listingOf(0);
  root.entry = top.self;
  const std::uint64_t scanned = root.entry.totals.bytes;
  // Holds pointers into the children vectors. They stay valid because a node's children are all
  // added before the address of one is taken, and none is added to that node later.
  std::vector<std::pair<UsageNode*, int>> open{{&root, 0}};
  while (!open.empty()) {
    auto [node, level] = open.back();
    open.pop_back();
    // depth 0 gives the root alone, depth 1 its direct entries too.
    if (level >= depth) continue;
    const UsageListing listing = node == &root ? top : listingOf(node->entry.id);
    // Nothing is sorted here: children keep the order of the listing.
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
  // The 6 is the three gaps of two spaces. With widths 6, 5 and 7 that makes 24, so 80 columns
  // leave 56 for the name; at 24 or fewer, names are printed whole and the subtraction cannot
  // wrap.
  const std::size_t fixed = sizeWidth + shareWidth + filesWidth + 6;
  std::string text;
  for (const Line& line : lines) {
    text += std::string(sizeWidth - line.size.size(), ' ') + line.size + "  ";
    text += std::string(shareWidth - line.share.size(), ' ') + line.share + "  ";
    text += std::string(filesWidth - line.files.size(), ' ') + line.files + "  ";
    text += style.width > fixed ? ShortenedInTheMiddle(line.name, style.width - fixed) : line.name;
    text += '\n';
  }
  return text + SafeText(UsageClosingLine(report.progress, report.drive.mountPoint)) + "\n";
}

std::string FormatUsageJson(const UsageReport& report) {
  Json json;
  json["drive"] = report.drive.name;
  json["mountPoint"] = EscapedName(report.drive.mountPoint);
  json["complete"] = report.progress.state == ScanProgress::State::kComplete;
  json["unreadableFolders"] = report.progress.unreadableFolders;
  json["leftOutMounts"] = report.progress.otherDrives;
  // After a failed root this is null, so a reader can tell it from an empty drive.
  json["root"] = report.progress.state == ScanProgress::State::kRootFailed ? Json() : EntryJson(report.root, true);
  return JsonWithControlsEscaped(json.dump(2)) + "\n";
}

}  // namespace quarvelin
