#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/drive_history.h"
#include "ui/history/history_plot_labels.h"

namespace quarvelin {

// What the plot shows: the used share of one drive over a span of time, the warning level, and
// the forecast on to the moment the drive is full.
struct HistoryPlotData {
  std::vector<SpaceSample> samples;  // oldest first
  std::int64_t from = 0;             // the left edge
  std::int64_t now = 0;
  std::int64_t to = 0;           // the right edge: now, or beyond it where the forecast is drawn
  std::int64_t spanSeconds = 0;  // the span chosen, which sets the time ticks
  int warningLevel = 90;
  std::optional<std::int64_t> fullAt;  // when the drive is forecast to be full
  const char* spanStart = "";          // the left edge's caption: "a day ago"
};

// The plot, painted in the classic colours (white ground, navy line, red warning level) with
// lines on whole device pixels, so it stays crisp at any scale: time ticks at whole hours or days,
// the used share on the left and the used size on the right, and captions that never overlap. A
// cursor, moved by the mouse or the arrow keys (Home and End too), reads the nearest sample; the
// reading is handed to onReading and becomes the plot's accessible description.
class DriveHistoryPlot : public QWidget {
 public:
  explicit DriveHistoryPlot(QWidget* parent = nullptr);
  void SetData(HistoryPlotData shown);
  const HistoryPlotData& Data() const { return data_; }

  // Where a moment and a used share are drawn, in the widget's coordinates.
  QPointF PointOf(std::int64_t time, double usedPercent) const;
  // Every caption and its box, as painted on `device` (its font metrics).
  std::vector<PlotLabel> Labels(const QPaintDevice* device) const;

  // The sample under the cursor; none until the mouse or a key moves it.
  std::optional<std::size_t> Cursor() const { return cursor_; }
  void SetCursor(std::optional<std::size_t> sample);
  // "Mon 14 Dec 14:05: 70 % used, 350 GB of 500 GB"; empty without a cursor.
  QString Reading() const;
  std::function<void(const QString&)> onReading;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QRectF PlotArea() const;
  std::optional<std::size_t> NearestTo(double x) const;
  void PaintGrid(QPainter& painter, const QRectF& area) const;
  void PaintLines(QPainter& painter, const QRectF& area) const;
  void PaintCursor(QPainter& painter, const QRectF& area) const;
  void PlaceMarks(LabelPlacer& placer, const QRectF& area) const;

  HistoryPlotData data_;
  std::optional<std::size_t> cursor_;
};

}  // namespace quarvelin
