#include "ui/history/drive_history_plot.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "drives/history_summary.h"

namespace quarvelin {
namespace {

const QColor kGround(255, 255, 255);
const QColor kFrame(0, 0, 0);
const QColor kGrid(192, 192, 192);
const QColor kUsed(10, 36, 106);  // the classic selection navy
const QColor kWarning(255, 0, 0);
const QColor kForecast(128, 128, 128);
constexpr int kLeftMargin = 52;
constexpr int kRightMargin = 12;
constexpr int kTopMargin = 10;
constexpr int kBottomMargin = 22;

double UsedShare(const SpaceSample& sample) {
  if (sample.total == 0) return 0;
  const double available = static_cast<double>(std::min(sample.available, sample.total));
  return 100.0 * (1.0 - available / static_cast<double>(sample.total));
}

// A one-pixel line along whole device pixels: its centre on the middle of a pixel.
double OnPixel(double coordinate) { return std::floor(coordinate) + 0.5; }

}  // namespace

DriveHistoryPlot::DriveHistoryPlot(QWidget* parent) : QWidget(parent) {
  setMinimumSize(360, 200);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void DriveHistoryPlot::SetData(HistoryPlotData shown) {
  data_ = std::move(shown);
  update();
}

QRectF DriveHistoryPlot::PlotArea() const {
  return QRectF(kLeftMargin, kTopMargin, std::max(1, width() - kLeftMargin - kRightMargin),
                std::max(1, height() - kTopMargin - kBottomMargin));
}

QPointF DriveHistoryPlot::PointOf(std::int64_t time, double usedPercent) const {
  const QRectF area = PlotArea();
  const double span = static_cast<double>(std::max<std::int64_t>(1, data_.to - data_.from));
  const double x = area.left() + area.width() * static_cast<double>(time - data_.from) / span;
  const double y = area.bottom() - area.height() * std::clamp(usedPercent, 0.0, 100.0) / 100.0;
  return {x, y};
}

void DriveHistoryPlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  const QRectF area = PlotArea();
  painter.fillRect(area, kGround);
  painter.setFont(font());

  // The grid every quarter, with its captions.
  for (int percent = 0; percent <= 100; percent += 25) {
    const double y = OnPixel(PointOf(data_.from, percent).y());
    painter.setPen(QPen(kGrid, 0));
    painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    painter.setPen(kFrame);
    painter.drawText(QRectF(0, y - 8, kLeftMargin - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                     QString::number(percent) + QStringLiteral(" %"));
  }
  const auto caption = [&](std::int64_t time, const QString& text, Qt::Alignment align) {
    const double x = PointOf(time, 0).x();
    const QRectF box = align.testFlag(Qt::AlignLeft) ? QRectF(x, area.bottom() + 3, 120, 16)
                                                     : QRectF(x - 120, area.bottom() + 3, 120, 16);
    painter.drawText(box, static_cast<int>((align | Qt::AlignTop).toInt()), text);
  };
  caption(data_.from, QString::fromUtf8(data_.spanStart), Qt::AlignLeft);
  caption(data_.now, QStringLiteral("now"), data_.to > data_.now ? Qt::AlignLeft : Qt::AlignRight);

  painter.setClipRect(area);
  // The warning level.
  painter.setPen(QPen(kWarning, 1));
  const double warningY = OnPixel(PointOf(data_.from, data_.warningLevel).y());
  painter.drawLine(QPointF(area.left(), warningY), QPointF(area.right(), warningY));
  // The now line, where the forecast takes over.
  painter.setPen(QPen(kGrid, 0, Qt::DotLine));
  const double nowX = OnPixel(PointOf(data_.now, 0).x());
  painter.drawLine(QPointF(nowX, area.top()), QPointF(nowX, area.bottom()));

  painter.setRenderHint(QPainter::Antialiasing);
  if (!data_.samples.empty()) {
    QPainterPath used;
    used.moveTo(PointOf(data_.samples.front().time, UsedShare(data_.samples.front())));
    for (const SpaceSample& sample : data_.samples) used.lineTo(PointOf(sample.time, UsedShare(sample)));
    painter.setPen(QPen(kUsed, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(used);
    if (data_.fullAt) {
      const SpaceSample& last = data_.samples.back();
      const QPointF full = PointOf(*data_.fullAt, 100);
      painter.setPen(QPen(kForecast, 2, Qt::DashLine, Qt::FlatCap));
      painter.drawLine(PointOf(last.time, UsedShare(last)), full);
    }
  }
  painter.setClipping(false);
  if (!data_.samples.empty() && data_.fullAt && *data_.fullAt <= data_.to) {
    painter.setPen(QPen(kWarning, 2));
    painter.drawEllipse(PointOf(*data_.fullAt, 100), 4, 4);
  }
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (data_.fullAt && *data_.fullAt <= data_.to) {
    painter.setPen(kFrame);
    caption(*data_.fullAt, QStringLiteral("full"), Qt::AlignRight);
  }
  painter.setPen(QPen(kFrame, 0));
  painter.drawRect(area.adjusted(-0.5, -0.5, -0.5, -0.5));
}

}  // namespace quarvelin
