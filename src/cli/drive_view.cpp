#include "cli/drive_view.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "cli/terminal_text.h"
#include "drives/size_texts.h"

namespace quarvelin {
namespace {

using Json = nlohmann::ordered_json;
using Line = std::vector<std::string>;

constexpr std::string_view kRed = "\x1b[31m";
constexpr std::string_view kColourEnd = "\x1b[0m";
constexpr std::string_view kColumnGap = "  ";
constexpr std::string_view kCut = "...";
constexpr std::size_t kNarrowestShortened = 10;

std::vector<const DriveColumn*> ColumnsOf(const TableStyle& style) {
  std::vector<const DriveColumn*> columns;
  const bool byDefault = style.columns.empty();
  const std::span<const std::string_view> names = DefaultTableColumns();
  for (std::string_view name : byDefault ? std::vector<std::string_view>(names.begin(), names.end()) : style.columns)
    if (const DriveColumn* column = FindDriveColumn(name)) columns.push_back(column);
  return columns;
}

std::string TotalSize(std::int64_t bytes, std::int64_t kb, SizeUnits units) {
  return units == SizeUnits::kWindow ? MbText(kb) : SizeText(bytes, kb, units);
}

// The default table's last line: the fixed drives' totals as the window's TOTAL row shows them.
Line TotalLine(const std::vector<const DriveColumn*>& columns, const DriveSurvey& survey, SizeUnits units) {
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
      line.emplace_back();
    }
  }
  return line;
}

bool IsWarned(const SurveyedDrive& drive, const TableStyle& style) {
  return style.colour && drive.Measurable() && drive.UsedShare() >= style.warningLevel;
}

// Narrows the shortenable columns, widest first, until the lines fit in width (or cannot narrow more).
void FitWidths(std::vector<std::size_t>& widths, const std::vector<const DriveColumn*>& columns, std::size_t width) {
  std::size_t total = kColumnGap.size() * (widths.empty() ? 0 : widths.size() - 1);
  for (const std::size_t w : widths) total += w;
  if (width == 0 || total <= width) return;
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i]->shortenable) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return widths[a] > widths[b]; });
  std::size_t excess = total - width;
  for (const std::size_t i : order) {
    if (excess == 0 || widths[i] <= kNarrowestShortened) continue;
    const std::size_t cut = std::min(excess, widths[i] - kNarrowestShortened);
    widths[i] -= cut;
    excess -= cut;
  }
}

void AppendCell(std::string& out, const std::string& cell, std::size_t width, bool right, bool red) {
  const std::string shown = CellWidth(cell) > width ? ShortenedInTheMiddle(cell, width) : cell;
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
    const bool share = columns[i]->name == "share" || columns[i]->name == "pcent";
    AppendCell(out, line[i], widths[i], columns[i]->rightAligned, red && share);
  }
  // No line ends in blanks.
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out += '\n';
}

Json JsonOfDrive(const SurveyedDrive& drive, const std::vector<std::string_view>& columns) {
  Json object = Json::object();
  for (const DriveColumn& column : DriveColumns()) {
    if (column.jsonKey.empty()) continue;
    if (!columns.empty() && std::find(columns.begin(), columns.end(), column.name) == columns.end()) continue;
    object[std::string(column.jsonKey)] = column.json(drive);
  }
  return object;
}

}  // namespace

std::string ShortenedInTheMiddle(std::string_view text, std::size_t width) {
  if (CellWidth(text) <= width) return std::string(text);
  if (width <= kCut.size()) return std::string(text.substr(0, BytesWithinCells(text, width)));
  const std::size_t kept = width - kCut.size();
  const std::size_t head = (kept + 1) / 2;
  std::string shortened(text.substr(0, BytesWithinCells(text, head)));
  // A wide character that does not fit in the head leaves its cell to the tail.
  const std::size_t tail = kept - CellWidth(shortened);
  shortened += kCut;
  shortened += text.substr(std::max(TailWithinCells(text, tail), shortened.size() - kCut.size()));
  return shortened;
}

std::string FormatTable(const DriveSurvey& survey, const TableStyle& style) {
  const std::vector<const DriveColumn*> columns = ColumnsOf(style);
  std::vector<Line> lines;
  lines.reserve(survey.rows.size() + 2);
  Line& heading = lines.emplace_back();
  for (const DriveColumn* column : columns) heading.emplace_back(column->header);
  for (const SurveyedDrive& drive : survey.rows) {
    Line& line = lines.emplace_back();
    for (const DriveColumn* column : columns) line.push_back(column->text(drive, style.units));
  }
  if (style.columns.empty()) lines.push_back(TotalLine(columns, survey, style.units));

  std::vector<std::size_t> widths(columns.size(), 0);
  for (const Line& line : lines)
    for (std::size_t i = 0; i < columns.size(); ++i) widths[i] = std::max(widths[i], CellWidth(line[i]));
  FitWidths(widths, columns, style.width);

  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Only drive lines turn red: the window's totals gauge ignores the warning level too.
    const bool red = i > 0 && i <= survey.rows.size() && IsWarned(survey.rows[i - 1], style);
    AppendLine(out, lines[i], columns, widths, red);
  }
  return out;
}

std::string FormatRecords(const DriveSurvey& survey) {
  std::string out;
  for (const SurveyedDrive& drive : survey.rows) out.append(drive.record).push_back('\n');
  return out;
}

std::string FormatJson(const DriveSurvey& survey, const std::vector<std::string_view>& columns) {
  Json document;
  document["drives"] = Json::array();
  for (const SurveyedDrive& drive : survey.rows) document["drives"].push_back(JsonOfDrive(drive, columns));
  const DriveBytes& totals = survey.fixedBytes;
  document["fixedTotals"] = {
      {"totalBytes", totals.total},          {"freeBytes", totals.available},
      {"freeWithReserveBytes", totals.free}, {"availableBytes", totals.available},
      {"usedBytes", totals.Used()},          {"usedPercent", survey.fixedTotals.utilizationPercent}};
  // Texts taken from the system that are not UTF-8 get the replacement character.
  return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace quarvelin
