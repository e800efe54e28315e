#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/drive_history.h"

namespace quarvelin {

// What the plot shows: the used share of one drive over a span of time, the warning level, and
// the forecast on to the moment the drive is full.
struct HistoryPlotData {
  std::vector<SpaceSample> samples;  // oldest first
  std::int64_t from = 0;             // the left edge
  std::int64_t now = 0;
  std::int64_t to = 0;  // the right edge: now, or beyond it where the forecast is drawn
  int warningLevel = 90;
  std::optional<std::int64_t> fullAt;  // when the drive is forecast to be full
  const char* spanStart = "";          // the left edge's caption: "a day ago"
};

// The plot, painted in the classic colours (white ground, navy line, red warning level) with
// lines on whole device pixels, so it stays crisp at any scale.
class DriveHistoryPlot : public QWidget {
 public:
  explicit DriveHistoryPlot(QWidget* parent = nullptr);
  void SetData(HistoryPlotData shown);
  const HistoryPlotData& Data() const { return data_; }

  // Where a moment and a used share are drawn, in the widget's coordinates.
  QPointF PointOf(std::int64_t time, double usedPercent) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRectF PlotArea() const;

  HistoryPlotData data_;
};

}  // namespace quarvelin
