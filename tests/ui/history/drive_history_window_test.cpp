// The Drive History window on a scripted history: its words for people and screen readers, the
// spans, the plot's warning line and forecast drawn crisply at twice the scale, an unavailable
// history, and the pane's line.
#include "ui/history/drive_history_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <cstdlib>

#include "drives/local_history_keeper.h"
#include "memory_drive_history.h"
#include "ui/history/drive_history_plot.h"

namespace quarvelin {
namespace {

constexpr std::uint64_t kTotal = 500'000'000'000ULL;
constexpr std::int64_t kNow = 1'800'000'000;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;
const QColor kRed(255, 0, 0);

// A week of hourly samples going from 64 % to 70 % used, then the last six hours filling so that
// the rest goes in about three days.
testing::MemoryDriveHistory WeekOfFilling() {
  testing::MemoryDriveHistory history;
  history.now = kNow;
  auto& samples = history.samples["uuid:home"];
  const auto availableAt = [](std::int64_t age) {
    // Hourly 36 % down to 32.5 % available until six hours ago; since then 10 % of the drive a day.
    const double recent = 0.30 + 0.10 * static_cast<double>(age) / kDay;
    const double before =
        0.325 + 0.035 * static_cast<double>(age - 6 * kHour) / static_cast<double>(7 * kDay - 6 * kHour);
    return static_cast<std::uint64_t>((age <= 6 * kHour ? recent : before) * static_cast<double>(kTotal));
  };
  for (std::int64_t age = 7 * kDay; age >= 0; age -= (age > 6 * kHour ? kHour : 300)) {
    samples.push_back({kNow - age, kTotal, availableAt(age)});
  }
  return history;
}

DriveHistoryTarget Home() { return {"uuid:home", QStringLiteral("D: (/home)"), 80}; }

// The windows' way to a history in memory, which answers at once.
struct LinkTo {
  explicit LinkTo(DriveHistory& history) : keeper(history), link(keeper) {}
  LocalHistoryKeeper keeper;
  HistoryLink link;
};

TEST(DriveHistoryWindowTest, SaysTheUseAndForecastToPeopleAndScreenReaders) {
  auto history = WeekOfFilling();
  LinkTo to(history);
  DriveHistoryWindow window(to.link, Home());
  EXPECT_EQ(window.windowTitle(), "Drive History - D: (/home)");
  EXPECT_EQ(window.Summary(), "Used 70 % now, 64 % a week ago; full in about 3 days");
  EXPECT_EQ(window.findChild<QLabel*>("Summary")->text(), window.Summary());
  EXPECT_EQ(window.Plot().accessibleDescription(), window.Summary());
  EXPECT_EQ(window.Plot().accessibleName(), "Used space of D: (/home)");

  auto* spans = window.findChild<QComboBox*>("Spans");
  ASSERT_NE(spans, nullptr);
  EXPECT_EQ(spans->currentText(), "Last week");
  spans->setCurrentIndex(1);
  EXPECT_EQ(window.Plot().Data().from, kNow - kDay);
  EXPECT_EQ(window.Summary(), "Used 70 % now, 67 % a day ago; full in about 3 days");
  spans->setCurrentIndex(4);
  EXPECT_EQ(window.Summary(), "Used 70 % now, 64 % 7 days ago; full in about 3 days");
}

TEST(DriveHistoryWindowTest, DrawsTheWarningLevelCrisplyAndTheForecastToTheFullPoint) {
  auto history = WeekOfFilling();
  LinkTo to(history);
  DriveHistoryWindow window(to.link, Home());
  window.resize(600, 380);
  window.show();
  DriveHistoryPlot& plot = window.Plot();
  const HistoryPlotData& data = plot.Data();
  ASSERT_TRUE(data.fullAt.has_value());
  EXPECT_GT(data.to, *data.fullAt) << "the week's plot reaches on to the full point three days ahead";

  QImage image(plot.size() * 2, QImage::Format_ARGB32);
  image.setDevicePixelRatio(2);
  plot.render(&image);
  if (const char* folder = std::getenv("QUARVELIN_SCREENSHOTS")) {
    window.grab().save(QString::fromUtf8(folder) + "/drive-history.png");
    image.save(QString::fromUtf8(folder) + "/drive-history-plot@2x.png");
  }
  // The warning line: a row of pure red device pixels, and no pink rows beside it.
  const int warningY = static_cast<int>(plot.PointOf(data.from, 80).y() * 2);
  const int x = static_cast<int>(plot.PointOf(data.from + kDay, 0).x() * 2);
  int redRows = 0;
  for (int y = warningY - 3; y <= warningY + 3; ++y) {
    const QColor pixel = image.pixelColor(x, y);
    if (pixel == kRed) ++redRows;
    EXPECT_TRUE(pixel == kRed || pixel.red() == pixel.green()) << "blended at row " << y;
  }
  EXPECT_EQ(redRows, 2) << "one logical pixel is two device pixels";
  // The full point is marked at 100 %.
  const QPointF full = plot.PointOf(*data.fullAt, 100) * 2;
  EXPECT_EQ(image.pixelColor(static_cast<int>(full.x()) + 8, static_cast<int>(full.y())), kRed);
}

TEST(DriveHistoryWindowTest, AnUnavailableHistoryIsSaidInPlaceOfTheSummary) {
  testing::MemoryDriveHistory history;
  history.status = "unavailable: the disk holding '/home/u/.local/state/quarvelin' is full";
  LinkTo to(history);
  DriveHistoryWindow window(to.link, Home());
  EXPECT_EQ(window.Summary(),
            "The drive history is unavailable: the disk holding '/home/u/.local/state/quarvelin' is full");
}

TEST(DriveHistoryWindowTest, ThePaneLineAndOpeningForTheMainWindow) {
  auto history = WeekOfFilling();
  EXPECT_EQ(DriveForecastPaneText(history, "uuid:home"), "At this rate full in about 3 days");
  EXPECT_EQ(DriveForecastPaneText(history, "uuid:other"), "Too little history yet");
  QWidget owner;
  LinkTo to(history);
  QPointer<DriveHistoryWindow> opened = OpenDriveHistory(&owner, to.link, Home());
  ASSERT_TRUE(opened);
  EXPECT_TRUE(opened->isVisible());
  opened->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(opened) << "deleted when closed";
}

}  // namespace
}  // namespace quarvelin
