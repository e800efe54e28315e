#pragma once

#include <QFontMetricsF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <vector>

namespace quarvelin {

// A caption of the plot and the box it is drawn in, in the widget's coordinates.
struct PlotLabel {
  QRectF box;
  QString text;
  Qt::Alignment align = Qt::AlignCenter;
};

// A mark on the time axis: a whole hour or a whole day, local time, with its caption.
struct TimeTick {
  std::int64_t time = 0;
  QString text;  // "14:00", "Mon 14", "14 Dec", "Dec"
};

// The ticks between `from` and `to` for a span of `spanSeconds`: every hour up to six hours, every
// three hours up to a day, every day up to a week, every fourth day up to a month, else every month.
std::vector<TimeTick> TimeTicks(std::int64_t from, std::int64_t to, std::int64_t spanSeconds);

// "0", "640 MB", "1.5 GB", "120 GB": a size on the plot's size axis, in the drive list's units
// (MB and GB of 1024).
QString AxisSizeText(double bytes);

// Places labels so that none overlaps another: each label takes the first of its boxes that is free.
class LabelPlacer {
 public:
  explicit LabelPlacer(QFontMetricsF metrics) : metrics_(std::move(metrics)) {}
  // The box of a text whose reference point is `at`, aligned as asked (left, right or centred
  // across; top, bottom or centred down).
  QRectF BoxAt(const QString& text, QPointF at, Qt::Alignment align) const;
  // Places the text in the first free box of those asked; false when none is free.
  bool Place(const QString& text, std::initializer_list<std::pair<QPointF, Qt::Alignment>> choices);
  std::vector<PlotLabel> Take() { return std::move(placed_); }

 private:
  bool Free(const QRectF& box) const;

  QFontMetricsF metrics_;
  std::vector<PlotLabel> placed_;
};

}  // namespace quarvelin
