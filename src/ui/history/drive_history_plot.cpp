/*
 * Draws a drive's used share against time as a line chart and turns mouse and key input into a
 * selected sample. SetData replaces the samples and the time range. PointOf maps a time and a
 * percentage into the area PlotArea leaves inside the margins, and painting, captions and the
 * cursor rely on it. NearestTo does the reverse for the mouse, and SetCursor is where mouse and
 * keys meet: it reports the reading and asks for a repaint.
 */
#include "ui/history/drive_history_plot.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "drives/history_summary.h"

namespace quarvelin {
namespace {

const QColor kGround(255, 255, 255);
const QColor kFrame(0, 0, 0);
const QColor kGrid(192, 192, 192);
const QColor kUsed(10, 36, 106);  // the classic selection navy
const QColor kWarning(255, 0, 0);
const QColor kForecast(128, 128, 128);
// The margins hold the captions outside the frame: percentages on the left, sizes on the right,
// "full" above, and "now" with the times below.
constexpr int kLeftMargin = 52;
constexpr int kRightMargin = 64;
constexpr int kTopMargin = 20;
constexpr int kBottomMargin = 22;
constexpr double kTickLength = 4;

// Available space is capped at the total, so the share stays within 0 to 100; a total of 0 gives 0
// instead of a division by zero. With 150 available of 500 it is 100 * (1 - 0.3) = 70.
double UsedShare(const SpaceSample& sample) {
  if (sample.total == 0) return 0;
  const double available = static_cast<double>(std::min(sample.available, sample.total));
  return 100.0 * (1.0 - available / static_cast<double>(sample.total));
}

// A one-pixel line along whole device pixels: its centre on the middle of a pixel.
double OnPixel(double coordinate) { return std::floor(coordinate) + 0.5; }

QString Percent(int percent) { return QString::number(percent) + QStringLiteral(" %"); }

}  // namespace

DriveHistoryPlot::DriveHistoryPlot(QWidget* parent) : QWidget(parent) {
  setMinimumSize(400, 200);
  // Qt no longer clears the background before painting, so paintEvent has to fill the whole
  // widget, margins included.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, move events would come only while a button is held down.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
}

void DriveHistoryPlot::SetData(HistoryPlotData shown) {
  data_ = std::move(shown);
  // The cursor is an index into the old samples and could point past the end of the new ones.
  cursor_.reset();
  update();
}

QRectF DriveHistoryPlot::PlotArea() const {
  // At least 1 by 1 even in a tiny widget, because NearestTo divides by the width.
  return QRectF(kLeftMargin, kTopMargin, std::max(1, width() - kLeftMargin - kRightMargin),
                std::max(1, height() - kTopMargin - kBottomMargin));
}

QPointF DriveHistoryPlot::PointOf(std::int64_t time, double usedPercent) const {
  const QRectF area = PlotArea();
  // At least 1, so that equal edges do not divide by zero.
  const double span = static_cast<double>(std::max<std::int64_t>(1, data_.to - data_.from));
  // The time is not clamped as the share is: a moment past the right edge gets a point outside the
  // area, and PaintLines clips it. In a widget 600 wide the area is 484 wide from x = 52, so a
  // time halfway through the range lands at 52 + 242 = 294.
  const double x = area.left() + area.width() * static_cast<double>(time - data_.from) / span;
  const double y = area.bottom() - area.height() * std::clamp(usedPercent, 0.0, 100.0) / 100.0;
  return {x, y};
}

// The axes' captions first, then "now", "full" and the warning level each where it is free, then
// the span's start and the time ticks where room is left.
std::vector<PlotLabel> DriveHistoryPlot::Labels(const QPaintDevice* device) const {
  LabelPlacer placer(QFontMetricsF(font(), device));
  const QRectF area = PlotArea();
  // The sizes on the right follow the newest sample's total: at 500 GB the 25 % line reads 125 GB.
  // Without samples they are left out.
  const double total = data_.samples.empty() ? 0 : static_cast<double>(data_.samples.back().total);
  for (int percent = 0; percent <= 100; percent += 25) {
    const double y = PointOf(data_.from, percent).y();
    placer.Place(Percent(percent), {{QPointF(area.left() - 4, y), Qt::AlignRight | Qt::AlignVCenter}});
    if (total > 0)
      placer.Place(AxisSizeText(total * percent / 100),
                   {{QPointF(area.right() + 4, y), Qt::AlignLeft | Qt::AlignVCenter}});
  }
  // Placed before the times below, because a caption placed earlier keeps its room and a later one
  // that would overlap it is dropped.
  PlaceMarks(placer, area);
  const double below = area.bottom() + 3;
  placer.Place(QString::fromUtf8(data_.spanStart), {{QPointF(area.left(), below), Qt::AlignLeft | Qt::AlignTop}});
  for (const TimeTick& tick : TimeTicks(data_.from, data_.to, data_.spanSeconds))
    placer.Place(tick.text, {{QPointF(PointOf(tick.time, 0).x(), below), Qt::AlignHCenter | Qt::AlignTop}});
  return placer.Take();
}

void DriveHistoryPlot::PlaceMarks(LabelPlacer& placer, const QRectF& area) const {
  const double below = area.bottom() + 3;
  const double nowX = PointOf(data_.now, 0).x();
  // With a forecast to the right of now the text starts at the now line; with now at the right
  // edge it ends there. The other side is the second choice.
  const Qt::Alignment nowSide = data_.to > data_.now ? Qt::AlignLeft : Qt::AlignRight;
  const Qt::Alignment otherSide = data_.to > data_.now ? Qt::AlignRight : Qt::AlignLeft;
  placer.Place(QStringLiteral("now"),
               {{QPointF(nowX, below), nowSide | Qt::AlignTop}, {QPointF(nowX, below), otherSide | Qt::AlignTop}});
  // A moment beyond the right edge gets no caption, just as PaintLines gives it no ring.
  if (data_.fullAt && *data_.fullAt <= data_.to) {
    const QPointF full(PointOf(*data_.fullAt, 100).x(), area.top() - 1);
    placer.Place(QStringLiteral("full"), {{full, Qt::AlignHCenter | Qt::AlignBottom},
                                          {full, Qt::AlignRight | Qt::AlignBottom},
                                          {full + QPointF(6, 0), Qt::AlignLeft | Qt::AlignBottom}});
  }
  const double warningY = PointOf(data_.from, data_.warningLevel).y();
  const QString warning = QStringLiteral("warning level");
  // Tried just above the line at the left, then just below it, then above it in the middle of the
  // plot.
  placer.Place(warning, {{QPointF(area.left() + 4, warningY - 1), Qt::AlignLeft | Qt::AlignBottom},
                         {QPointF(area.left() + 4, warningY + 2), Qt::AlignLeft | Qt::AlignTop},
                         {QPointF(area.center().x(), warningY - 1), Qt::AlignHCenter | Qt::AlignBottom}});
}

void DriveHistoryPlot::SetCursor(std::optional<std::size_t> sample) {
  // An index past the end counts as no cursor, so Reading and PaintCursor can index the samples
  // without a check.
  if (sample && *sample >= data_.samples.size()) sample.reset();
  // Mouse moves that stay nearest to the same sample end here, without another callback or
  // repaint.
  if (sample == cursor_) return;
  cursor_ = sample;
  const QString reading = Reading();
  // When the cursor goes away the description stays as it was, so an empty reading does not wipe
  // it.
  if (cursor_) setAccessibleDescription(reading);
  if (onReading) onReading(reading);
  update();
}

QString DriveHistoryPlot::Reading() const {
  if (!cursor_) return {};
  const SpaceSample& sample = data_.samples[*cursor_];
  const QString when =
      QLocale(QLocale::English).toString(QDateTime::fromSecsSinceEpoch(sample.time), QStringLiteral("ddd d MMM HH:mm"));
  const double used = static_cast<double>(sample.total - std::min(sample.available, sample.total));
  return when + QStringLiteral(": ") + Percent(UsedPercentOf(sample)) + QStringLiteral(" used, ") + AxisSizeText(used) +
         QStringLiteral(" of ") + AxisSizeText(static_cast<double>(sample.total));
}

std::optional<std::size_t> DriveHistoryPlot::NearestTo(double x) const {
  if (data_.samples.empty()) return std::nullopt;
  const QRectF area = PlotArea();
  const double span = static_cast<double>(std::max<std::int64_t>(1, data_.to - data_.from));
  // PointOf's formula turned round: with the area from 52 and 484 wide over 21600 seconds, x = 294
  // gives from + 10800.
  const auto time = data_.from + static_cast<std::int64_t>(std::llround((x - area.left()) / area.width() * span));
  // The binary search needs the samples sorted by time, oldest first.
  const auto after = std::lower_bound(data_.samples.begin(), data_.samples.end(), time,
                                      [](const SpaceSample& sample, std::int64_t t) { return sample.time < t; });
  if (after == data_.samples.end()) return data_.samples.size() - 1;
  auto nearest = after;
  // The sample before wins only when it is strictly nearer. Between samples at 100 and 200, time
  // 140 picks 100 and time 150 picks 200.
  if (after != data_.samples.begin() && time - std::prev(after)->time < after->time - time) nearest = std::prev(after);
  return static_cast<std::size_t>(nearest - data_.samples.begin());
}

// Positions in the margins count too: left of the area gives the first sample, and right of the
// last sample gives the last one.
void DriveHistoryPlot::mouseMoveEvent(QMouseEvent* event) { SetCursor(NearestTo(event->position().x())); }

void DriveHistoryPlot::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  SetCursor(NearestTo(event->position().x()));
}

void DriveHistoryPlot::keyPressEvent(QKeyEvent* event) {
  const std::size_t count = data_.samples.size();
  if (count == 0) return QWidget::keyPressEvent(event);
  // Without a cursor, the first Left or Right only puts it on the newest sample; the next press
  // moves it. With 5 samples, Left gives 4, then 3. At either end it stays put.
  const std::size_t at = cursor_.value_or(count - 1);
  switch (event->key()) {
    case Qt::Key_Left:
      return SetCursor(cursor_ && at > 0 ? at - 1 : at);
    case Qt::Key_Right:
      return SetCursor(cursor_ && at + 1 < count ? at + 1 : at);
    case Qt::Key_Home:
      return SetCursor(0);
    case Qt::Key_End:
      return SetCursor(count - 1);
    default:
      // Keys not used here go on to the parent, which is how Esc reaches the history window.
      QWidget::keyPressEvent(event);
  }
}

void DriveHistoryPlot::PaintGrid(QPainter& painter, const QRectF& area) const {
  // A pen of width 0 is cosmetic: one device pixel wide at any scale.
  painter.setPen(QPen(kGrid, 0));
  for (int percent = 0; percent <= 100; percent += 25) {
    const double y = OnPixel(PointOf(data_.from, percent).y());
    painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
  }
  painter.setPen(QPen(kFrame, 0));
  // The same ticks as in Labels, so marks and captions line up; a mark is drawn even where its
  // caption found no room.
  for (const TimeTick& tick : TimeTicks(data_.from, data_.to, data_.spanSeconds)) {
    const double x = OnPixel(PointOf(tick.time, 0).x());
    painter.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + kTickLength));
  }
}

void DriveHistoryPlot::PaintLines(QPainter& painter, const QRectF& area) const {
  // The forecast line may run far past the right edge; the clip ends it at the frame.
  painter.setClipRect(area);
  // The warning level.
  painter.setPen(QPen(kWarning, 1));
  const double warningY = OnPixel(PointOf(data_.from, data_.warningLevel).y());
  painter.drawLine(QPointF(area.left(), warningY), QPointF(area.right(), warningY));
  // The now line, where the forecast takes over.
  painter.setPen(QPen(kGrid, 0, Qt::DotLine));
  const double nowX = OnPixel(PointOf(data_.now, 0).x());
  painter.drawLine(QPointF(nowX, area.top()), QPointF(nowX, area.bottom()));

  // Switched on only now, since the level lines above lie on whole pixels and would gain nothing
  // from smoothing.
  painter.setRenderHint(QPainter::Antialiasing);
  if (!data_.samples.empty()) {
    QPainterPath used;
    used.moveTo(PointOf(data_.samples.front().time, UsedShare(data_.samples.front())));
    for (const SpaceSample& sample : data_.samples) used.lineTo(PointOf(sample.time, UsedShare(sample)));
    painter.setPen(QPen(kUsed, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(used);
    // The forecast starts at the newest sample, not at now, so it joins the end of the used line.
    if (data_.fullAt) {
      const SpaceSample& last = data_.samples.back();
      painter.setPen(QPen(kForecast, 2, Qt::DashLine, Qt::FlatCap));
      painter.drawLine(PointOf(last.time, UsedShare(last)), PointOf(*data_.fullAt, 100));
    }
  }
  // The ring is centred on the top edge of the area, so the clip would cut off its upper half.
  painter.setClipping(false);
  if (!data_.samples.empty() && data_.fullAt && *data_.fullAt <= data_.to) {
    painter.setPen(QPen(kWarning, 2));
    painter.drawEllipse(PointOf(*data_.fullAt, 100), 4, 4);
  }
  // Put back for PaintCursor, whose dashed line is meant to be sharp.
  painter.setRenderHint(QPainter::Antialiasing, false);
}

void DriveHistoryPlot::PaintCursor(QPainter& painter, const QRectF& area) const {
  if (!cursor_) return;
  const SpaceSample& sample = data_.samples[*cursor_];
  const QPointF at = PointOf(sample.time, UsedShare(sample));
  painter.setPen(QPen(kFrame, 0, Qt::DashLine));
  painter.drawLine(QPointF(OnPixel(at.x()), area.top()), QPointF(OnPixel(at.x()), area.bottom()));
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kUsed, 2));
  painter.drawEllipse(at, 3, 3);
  painter.setRenderHint(QPainter::Antialiasing, false);
}

// Later steps paint over earlier ones: ground, grid, lines, cursor, captions, and the frame last
// so that it covers the line ends at the border.
void DriveHistoryPlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  const QRectF area = PlotArea();
  painter.fillRect(area, kGround);
  painter.setFont(font());
  PaintGrid(painter, area);
  PaintLines(painter, area);
  PaintCursor(painter, area);
  painter.setPen(kFrame);
  // Measured with the font metrics of the device painted on, so that the boxes fit the text as
  // drawn.
  for (const PlotLabel& label : Labels(painter.device())) painter.drawText(label.box, Qt::AlignCenter, label.text);
  painter.setPen(QPen(kFrame, 0));
  // The area has whole coordinates, so half a unit puts the frame's edges on the middle of a
  // pixel.
  painter.drawRect(area.adjusted(-0.5, -0.5, -0.5, -0.5));
  // The dotted focus frame shows only until there is a cursor.
  if (hasFocus() && !cursor_) {
    painter.setPen(QPen(kFrame, 0, Qt::DotLine));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -1.5, -1.5));
  }
}

}  // namespace quarvelin
