/*
 * Works out the time ticks, the size captions and the free places for text that the history plot
 * draws. TimeTicks picks a step from the span and leaves the search to HourTicks or DayTicks, both
 * in local time. LabelPlacer serves captions in the order they are placed: each gets the first of
 * its choices that overlaps no earlier caption, or is left out.
 */
#include "ui/history/history_plot_labels.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>

namespace quarvelin {
namespace {

constexpr std::int64_t kHourSeconds = 3600;
constexpr std::int64_t kDaySeconds = 86400;
// Sizes are divided by powers of 1024, though the captions say GB and MB.
constexpr double kGiB = 1024.0 * 1024 * 1024;
constexpr double kMiB = 1024.0 * 1024;

QDateTime LocalAt(std::int64_t time) { return QDateTime::fromSecsSinceEpoch(time); }

// Whole hours every `hours`, from the first at or after `from`.
std::vector<TimeTick> HourTicks(std::int64_t from, std::int64_t to, int hours) {
  std::vector<TimeTick> ticks;
  QDateTime at = LocalAt(from);
  // Rounds down to the hour, then moves on one if that lies before the start: from 14:20 it goes
  // to 14:00, then 15:00.
  at.setTime(QTime(at.time().hour(), 0));
  if (at.toSecsSinceEpoch() < from) at = at.addSecs(kHourSeconds);
  for (; at.toSecsSinceEpoch() <= to; at = at.addSecs(kHourSeconds)) {
    // The local hour is tested, not the distance from the start, so a step of 3 marks 00:00,
    // 03:00, 06:00 and so on wherever the range begins.
    if (at.time().hour() % hours == 0) ticks.push_back({at.toSecsSinceEpoch(), at.toString(QStringLiteral("HH:00"))});
  }
  return ticks;
}

// Local midnights every `days` days of the month (the 1st, 1 + days, ...), or the first of each month.
std::vector<TimeTick> DayTicks(std::int64_t from, std::int64_t to, int days, const QString& format) {
  std::vector<TimeTick> ticks;
  const QLocale english(QLocale::English);
  // Steps by calendar date instead of by 86400 seconds, so ticks stay at the start of the day when
  // the clocks change.
  for (QDate day = LocalAt(from).date(); day.startOfDay().toSecsSinceEpoch() <= to; day = day.addDays(1)) {
    const std::int64_t time = day.startOfDay().toSecsSinceEpoch();
    const bool marked = days > 0 ? (day.day() - 1) % days == 0 && day.day() <= 28 - days + 1 : day.day() == 1;
    // The first day usually began before the left edge and is then skipped.
    if (time >= from && marked) ticks.push_back({time, english.toString(day, format)});
  }
  return ticks;
}

}  // namespace

// The step depends on the span chosen, not on to - from, so a forecast that widens the axis does
// not change it.
std::vector<TimeTick> TimeTicks(std::int64_t from, std::int64_t to, std::int64_t spanSeconds) {
  if (spanSeconds <= 6 * kHourSeconds) return HourTicks(from, to, 1);
  if (spanSeconds <= kDaySeconds) return HourTicks(from, to, 3);
  if (spanSeconds <= 7 * kDaySeconds) return DayTicks(from, to, 1, QStringLiteral("ddd d"));
  if (spanSeconds <= 31 * kDaySeconds) return DayTicks(from, to, 4, QStringLiteral("d MMM"));
  // 0 days stands for the first of each month.
  return DayTicks(from, to, 0, QStringLiteral("MMM"));
}

QString AxisSizeText(double bytes) {
  if (bytes <= 0) return QStringLiteral("0");
  // Whole units from 10 GB up, one decimal from 1 GB, whole MB below: 1.5 * 1024^3 bytes gives
  // "1.5 GB" and half of 1024^3 gives "512 MB".
  if (bytes >= 10 * kGiB) return QString::number(std::llround(bytes / kGiB)) + QStringLiteral(" GB");
  if (bytes >= kGiB) return QString::number(bytes / kGiB, 'f', 1) + QStringLiteral(" GB");
  return QString::number(std::llround(bytes / kMiB)) + QStringLiteral(" MB");
}

// The alignment names the side of the box that lies on the point: a box 30 wide, right-aligned at
// x = 48, starts at 18. Without a side it is centred.
QRectF LabelPlacer::BoxAt(const QString& text, QPointF at, Qt::Alignment align) const {
  const QSizeF size(metrics_.horizontalAdvance(text) + 2, metrics_.height());
  double left = at.x() - size.width() / 2;
  if (align.testFlag(Qt::AlignLeft)) left = at.x();
  if (align.testFlag(Qt::AlignRight)) left = at.x() - size.width();
  double top = at.y() - size.height() / 2;
  if (align.testFlag(Qt::AlignTop)) top = at.y();
  if (align.testFlag(Qt::AlignBottom)) top = at.y() - size.height();
  return {QPointF(left, top), size};
}

// Boxes that merely touch along an edge do not intersect and count as free.
bool LabelPlacer::Free(const QRectF& box) const {
  for (const PlotLabel& label : placed_)
    if (label.box.intersects(box)) return false;
  return true;
}

// Only overlap with captions already placed is tested, not the widget's edges, so the caller must
// offer points with enough room.
bool LabelPlacer::Place(const QString& text, std::initializer_list<std::pair<QPointF, Qt::Alignment>> choices) {
  for (const auto& [at, align] : choices) {
    const QRectF box = BoxAt(text, at, align);
    if (!Free(box)) continue;
    placed_.push_back({box, text, Qt::AlignCenter});
    return true;
  }
  return false;
}

}  // namespace quarvelin
