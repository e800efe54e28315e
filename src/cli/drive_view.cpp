#include "cli/drive_view.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "cli/drive_forecasts.h"
#include "cli/terminal_text.h"
#include "drives/full_drive_alerts.h"
#include "drives/size_texts.h"

namespace quarvelin {
namespace {

using Json = nlohmann::ordered_json;
using Line = std::vector<std::string>;

constexpr std::string_view kRed = "\x1b[31m";
constexpr std::string_view kColourEnd = "\x1b[0m";
constexpr std::string_view kColumnGap = "  ";
constexpr std::string_view kCut = "...";
// Leaves seven cells of text beside the three dots.
constexpr std::size_t kNarrowestShortened = 10;

// Other machines' tables start with the machine's name (see TableStyle::machines).
constexpr DriveColumn kMachineColumn{"machine", "Machine", "machine", false, true, nullptr, nullptr};

// The machine column goes first, whatever columns were chosen. A name that FindDriveColumn does
// not know is dropped without a message.
std::vector<const DriveColumn*> ColumnsOf(const TableStyle& style) {
  std::vector<const DriveColumn*> columns;
  if (!style.machines.empty()) columns.push_back(&kMachineColumn);
  const bool byDefault = style.columns.empty();
  const std::span<const std::string_view> names = DefaultTableColumns();
  for (std::string_view name : byDefault ? std::vector<std::string_view>(names.begin(), names.end()) : style.columns)
    if (const DriveColumn* column = FindDriveColumn(name)) columns.push_back(column);
  return columns;
}

// Columns left out, in this order, when shortening the mount points does not make the table fit.
constexpr std::array<std::string_view, 2> kLeastNeeded{"kind", "fstype"};

using Headings = std::array<std::pair<std::string_view, std::string_view>, 6>;
// df -P's headings where they differ from ours: in blocks, and with -h or -H.
constexpr Headings kPosixHeadings{{
    {"source", "Filesystem"},
    {"fstype", "Type"},
    {"avail", "Available"},
    {"pcent", "Capacity"},
    {"target", "Mounted on"},
    {"size", "Size"},
}};
constexpr Headings kPosixHumanHeadings{{
    {"source", "Filesystem"},
    {"fstype", "Type"},
    {"avail", "Avail"},
    {"pcent", "Use%"},
    {"target", "Mounted on"},
    {"size", "Size"},
}};

CellUnits UnitsOf(const TableStyle& style) { return {style.units, style.blockSize}; }

std::string HeadingOf(const DriveColumn& column, const TableStyle& style) {
  // Answered before the heading tables are searched, so their "size" entry is used only when sizes
  // are not in blocks.
  if (column.name == "size" && style.units == SizeUnits::kBlocks)
    return (style.posixHeadings && style.blockSize == 1024 ? "1024" : BlockSizeName(style.blockSize)) + "-blocks";
  if (style.posixHeadings) {
    for (const auto& [name, heading] : style.units == SizeUnits::kBlocks ? kPosixHeadings : kPosixHumanHeadings)
      if (name == column.name) return std::string(heading);
  }
  return std::string(column.header);
}

std::string TotalSize(std::int64_t bytes, std::int64_t kb, const CellUnits& units) {
  // The window's units are made from the KB total, the others from the exact bytes, so both have
  // to be passed in.
  return units.sizes == SizeUnits::kWindow ? MbText(kb) : SizeText(bytes, kb, units);
}

// A chosen table's "total" line (df --total): the figures summed over every drive listed.
Line SumLine(const std::vector<const DriveColumn*>& columns, const DriveSurvey& survey, const CellUnits& units) {
  // The sums are put into a drive row so that the columns' own text functions can format them. A
  // percentage then comes from the summed figures: 50 of 100 bytes available and 90 of 900 make
  // 140 of 1000, not the mean of the two shares.
  SurveyedDrive sum;
  sum.bytes = DriveBytes{};
  sum.inodes = DriveInodes{};
  for (const SurveyedDrive& drive : survey.rows) {
    // Measurable() also guarantees that bytes is set, which the additions below rely on.
    if (!drive.Measurable()) continue;
    sum.bytes->total += drive.bytes->total;
    sum.bytes->free += drive.bytes->free;
    sum.bytes->available += drive.bytes->available;
    sum.totalKb += drive.totalKb;
    sum.freeKb += drive.freeKb;
    // A file system without inode counts is passed over here, so the inode sums can cover fewer
    // drives than the sizes do.
    if (drive.inodes) {
      sum.inodes->total += drive.inodes->total;
      sum.inodes->free += drive.inodes->free;
    }
  }
  if (sum.totalKb <= 0) sum.bytes.reset();  // nothing measured: "-"
  constexpr std::array<std::string_view, 9> kSummed{"size",  "used",   "avail",  "pcent", "itotal",
                                                    "iused", "iavail", "ipcent", "share"};
  Line line;
  for (const DriveColumn* column : columns) {
    // Other columns show "-", or "total" when such a column is the first. The machine column is
    // not in the list either, so its null text function is not called.
    if (std::find(kSummed.begin(), kSummed.end(), column->name) != kSummed.end())
      line.push_back(column->text(sum, units));
    else
      line.emplace_back(line.empty() ? "total" : "-");
  }
  return line;
}

// The default table's last line: the fixed drives' totals as the window's TOTAL row shows them.
Line TotalLine(const std::vector<const DriveColumn*>& columns, const DriveSurvey& survey, const CellUnits& units) {
  const FixedTotals& totals = survey.fixedTotals;
  Line line;
  for (const DriveColumn* column : columns) {
    const std::string_view name = column->name;
    if (name == "drive") {
      line.emplace_back("TOTAL");
    } else if (name == "place") {
      line.emplace_back("fixed drives");
    } else if (name == "size") {
      line.push_back(TotalSize(survey.fixedBytes.total, totals.totalKB, units));
    } else if (name == "avail") {
      line.push_back(TotalSize(survey.fixedBytes.available, totals.freeKB, units));
    } else if (name == "share") {
      line.push_back(std::to_string(totals.utilizationPercent) + "%");
    } else {
      // Every column needs a cell, even a blank one, because later steps index the line by column.
      line.emplace_back();
    }
  }
  return line;
}

bool IsWarned(const DriveSurvey& survey, std::size_t row, const TableStyle& style) {
  const SurveyedDrive& drive = survey.rows[row];
  // Levels given per row replace the common level and are indexed like survey.rows.
  const int level = style.rowWarningLevels.empty() ? style.warningLevel : style.rowWarningLevels[row];
  // Files (inodes) at the level warn as space does: the drive says "No space left" either way.
  return style.colour && drive.Measurable() && (drive.UsedShare() >= level || FilesUsedPercent(drive.inodes) >= level);
}

std::size_t LineWidth(const std::vector<std::size_t>& widths) {
  // There is one gap fewer than columns: widths 10, 5 and 8 make 23 + 2 * 2 = 27. The test for no
  // columns keeps the unsigned subtraction from wrapping.
  std::size_t total = kColumnGap.size() * (widths.empty() ? 0 : widths.size() - 1);
  for (const std::size_t w : widths) total += w;
  return total;
}

// Narrows the shortenable columns, widest first, until the lines fit in width (or cannot narrow more).
void FitWidths(std::vector<std::size_t>& widths, const std::vector<const DriveColumn*>& columns, std::size_t width) {
  const std::size_t total = LineWidth(widths);
  // A width of 0 means no limit.
  if (width == 0 || total <= width) return;
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i]->shortenable) order.push_back(i);
  // Being stable, the sort leaves columns of equal width in their order from left to right.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return widths[a] > widths[b]; });
  std::size_t excess = total - width;
  for (const std::size_t i : order) {
    if (excess == 0 || widths[i] <= kNarrowestShortened) continue;
    // Each column gives all it can before the next is touched. With widths 40 and 25 and an excess
    // of 35, the first gives 30 and ends at 10, the second gives 5 and ends at 20. The check above
    // keeps the subtraction from going below zero.
    const std::size_t cut = std::min(excess, widths[i] - kNarrowestShortened);
    widths[i] -= cut;
    excess -= cut;
  }
}

void AppendCell(std::string& out, const std::string& cell, std::size_t width, bool right, bool red) {
  const std::string shown = CellWidth(cell) > width ? ShortenedInTheMiddle(cell, width) : cell;
  // Cannot wrap, since a cell wider than the column has just been shortened to it. The padding is
  // counted from the text alone, so the colour codes, which take no cells on screen, do not shift
  // the columns.
  const std::size_t pad = width - CellWidth(shown);
  if (right) out.append(pad, ' ');
  if (red) out += kRed;
  out += shown;
  if (red) out += kColourEnd;
  if (!right) out.append(pad, ' ');
}

void AppendLine(std::string& out, const Line& line, const std::vector<const DriveColumn*>& columns,
                const std::vector<std::size_t>& widths, bool red) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out += kColumnGap;
    // On a warned line only the percentage cell turns red, not the whole line.
    const bool share = columns[i]->name == "share" || columns[i]->name == "pcent";
    AppendCell(out, line[i], widths[i], columns[i]->rightAligned, red && share);
  }
  // No line ends in blanks.
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out += '\n';
}

// A row that tells something in place of figures: its first cell, then the note.
void AppendNoteLine(std::string& out, const std::string& first, std::size_t width, const std::string& note) {
  AppendCell(out, first, width, false, false);
  // The note is written in full and may run past the table's width.
  out.append(kColumnGap).append(SafeText(note)).push_back('\n');
}

Json JsonOfDrive(const SurveyedDrive& drive, const std::vector<std::string_view>& columns) {
  Json object = Json::object();
  // Keys follow the order of DriveColumns(), not the order in which the columns were asked for,
  // and a column without a JSON key is left out.
  for (const DriveColumn& column : DriveColumns()) {
    if (column.jsonKey.empty()) continue;
    if (!columns.empty() && std::find(columns.begin(), columns.end(), column.name) == columns.end()) continue;
    object[std::string(column.jsonKey)] = column.json(drive);
  }
  return object;
}

}  // namespace

// Keeps both ends of the text. At width 10, seven cells remain beside the dots, four for the head
// and three for the tail, so "/mnt/backups" becomes "/mnt...ups".
std::string ShortenedInTheMiddle(std::string_view text, std::size_t width) {
  if (CellWidth(text) <= width) return std::string(text);
  // With no room for more than the dots, the text is simply cut at its start.
  if (width <= kCut.size()) return std::string(text.substr(0, BytesWithinCells(text, width)));
  const std::size_t kept = width - kCut.size();
  const std::size_t head = (kept + 1) / 2;
  std::string shortened(text.substr(0, BytesWithinCells(text, head)));
  // A wide character that does not fit in the head leaves its cell to the tail.
  const std::size_t tail = kept - CellWidth(shortened);
  shortened += kCut;
  // At this point shortened holds the head and the dots, so its size less the dots is where the
  // head ended in text. Starting no earlier than that keeps the tail from repeating part of the
  // head.
  shortened += text.substr(std::max(TailWithinCells(text, tail), shortened.size() - kCut.size()));
  return shortened;
}

// The widths that fit the lines in width: shortened columns, and when that is not enough, the least
// needed columns left out (from columns and lines).
std::vector<std::size_t> FitTable(std::vector<const DriveColumn*>& columns, std::vector<Line>& lines,
                                  std::size_t width) {
  // Each pass measures the cells afresh, so a column shortened in vain gets its full width back
  // once another has been dropped.
  for (std::size_t dropped = 0;; ++dropped) {
    std::vector<std::size_t> widths(columns.size(), 0);
    for (const Line& line : lines)
      for (std::size_t i = 0; i < columns.size(); ++i) widths[i] = std::max(widths[i], CellWidth(line[i]));
    FitWidths(widths, columns, width);
    // When nothing is left to drop, the widths are returned even if the lines are still too wide.
    if (width == 0 || LineWidth(widths) <= width || dropped == kLeastNeeded.size()) return widths;
    const auto found = std::find_if(columns.begin(), columns.end(),
                                    [&](const DriveColumn* column) { return column->name == kLeastNeeded[dropped]; });
    // A column that is not in this table is no gain, so the next name is tried.
    if (found == columns.end()) continue;
    // The index is taken before the erase, which invalidates the iterator; the same cell must then
    // leave every line, heading and total included.
    const auto index = found - columns.begin();
    columns.erase(found);
    for (Line& line : lines) line.erase(line.begin() + index);
  }
}

std::string FormatTable(const DriveSurvey& survey, const TableStyle& style) {
  std::vector<const DriveColumn*> columns = ColumnsOf(style);
  const CellUnits units = UnitsOf(style);
  std::vector<Line> lines;
  lines.reserve(survey.rows.size() + 2);
  Line& heading = lines.emplace_back();
  for (const DriveColumn* column : columns) heading.push_back(HeadingOf(*column, style));
  for (std::size_t row = 0; row < survey.rows.size(); ++row) {
    Line& line = lines.emplace_back();
    // Cells of a row with a note stay blank, so figures that will not be printed do not widen the
    // columns.
    const bool noted = !style.notes.empty() && !style.notes[row].empty();
    for (const DriveColumn* column : columns) {
      // Recognised by its address, as it has no text function to call; the name comes from
      // style.machines, which needs an entry for each row.
      if (column == &kMachineColumn)
        line.push_back(SafeText(style.machines[row]));
      else
        line.push_back(noted ? std::string() : column->text(survey.rows[row], units));
    }
  }
  // The default table always ends in the fixed drives' totals; totalLine matters only when columns
  // were chosen.
  if (style.columns.empty())
    lines.push_back(TotalLine(columns, survey, units));
  else if (style.totalLine)
    lines.push_back(SumLine(columns, survey, units));
  const std::vector<std::size_t> widths = FitTable(columns, lines, style.width);

  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Only drive lines turn red: the window's totals gauge ignores the warning level too.
    const bool red = i > 0 && i <= survey.rows.size() && IsWarned(survey, i - 1, style);
    // Notes are indexed by row, hence the step back by one for the heading line.
    if (i > 0 && i <= style.notes.size() && !style.notes[i - 1].empty()) {
      AppendNoteLine(out, lines[i].front(), widths.front(), style.notes[i - 1]);
      continue;
    }
    AppendLine(out, lines[i], columns, widths, red);
  }
  return out;
}

std::string FormatRecords(const DriveSurvey& survey) {
  std::string out;
  for (const SurveyedDrive& drive : survey.rows)
    if (drive.letter != '\0') out.append(SafeText(DriveRecordOf(drive))).push_back('\n');
  return out;
}

std::string FormatJson(const DriveSurvey& survey, const std::vector<std::string_view>& columns) {
  Json document;
  document["drives"] = Json::array();
  for (const SurveyedDrive& drive : survey.rows) document["drives"].push_back(JsonOfDrive(drive, columns));
  // Both freeBytes and availableBytes carry what the caller can use; the figure with root's
  // reserve has its own key. The percentage comes from the KB totals, not from these bytes.
  const DriveBytes& totals = survey.fixedBytes;
  document["fixedTotals"] = {
      {"totalBytes", totals.total},          {"freeBytes", totals.available},
      {"freeWithReserveBytes", totals.free}, {"availableBytes", totals.available},
      {"usedBytes", totals.Used()},          {"usedPercent", survey.fixedTotals.utilizationPercent}};
  // The key is absent, not empty, when there is no status to tell.
  if (!HistoryStatus().empty()) document["history"] = HistoryStatus();
  // Texts taken from the system that are not UTF-8 get the replacement character.
  return JsonWithControlsEscaped(document.dump(2, ' ', false, Json::error_handler_t::replace)) + "\n";
}

}  // namespace quarvelin
