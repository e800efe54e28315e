// The Drive History window on histories of 5 hours, 3 days and a year: the span it opens on and
// the one it remembers, captions that never overlap on any span at scale 1 and 2, the cursor's
// reading by keys and mouse (and to screen readers), Esc closing it. With QUARVELIN_SCREENSHOTS
// set to a folder, each history's window is saved there as a PNG.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QTest>
#include <cstdlib>

#include "drives/local_history_keeper.h"
#include "memory_drive_history.h"
#include "ui/history/drive_history_plot.h"
#include "ui/history/drive_history_window.h"

namespace quarvelin {
namespace {

// Opens the Drive History window on histories made up in memory and checks its span, captions,
// cursor reading and closing. FillingFor makes the samples, LinkTo puts a keeper and a link
// between them and the window, and the key given by Home ties the window to those samples. The
// tests declare history, link and window in that order, so that a local window is destroyed before
// what it reads from. Times are counted back from kNow, which is also the history's present, so
// expected times are exact.
constexpr std::uint64_t kTotal = 500ULL * 1024 * 1024 * 1024;
constexpr std::int64_t kNow = 1'800'000'000;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;

// `age` seconds of history filling steadily from 40 % to 85 % used: minute samples for the last
// two days, hourly ones before, as the store keeps them.
testing::MemoryDriveHistory FillingFor(std::int64_t age) {
  testing::MemoryDriveHistory history;
  history.now = kNow;
  auto& samples = history.samples["uuid:home"];
  // The step depends on the sample just written: after one more than two days old the next is an
  // hour later, otherwise a minute. The ages used are whole hours, so the loop ends exactly on 0
  // with a sample at kNow; an age of 90 seconds would give 90 and 30 and stop short of it.
  for (std::int64_t ago = age; ago >= 0; ago -= (ago > 2 * kDay ? kHour : 60)) {
    const double used = 0.85 - 0.45 * static_cast<double>(ago) / static_cast<double>(age);
    // Samples hold free space, not used: at ago 0 the used share is 0.85, so 75 of the 500 GB are
    // stored as free; at the oldest sample it is 0.40, and 300 GB are free.
    samples.push_back({kNow - ago, kTotal, static_cast<std::uint64_t>((1 - used) * static_cast<double>(kTotal))});
  }
  return history;
}

DriveHistoryTarget Home() { return {"uuid:home", QStringLiteral("D: (/home)"), 80}; }

struct LinkTo {
  explicit LinkTo(DriveHistory& history) : keeper(history), link(keeper) {}
  // Must stay declared before link: members are initialised in declaration order, and link is
  // constructed from keeper.
  LocalHistoryKeeper keeper;
  HistoryLink link;
};

QString SpanText(DriveHistoryWindow& window) { return window.findChild<QComboBox*>("Spans")->currentText(); }

TEST(HistoryPlotTest, OpensOnTheShortestSpanShowingTheWholeHistoryAndRemembersTheChoice) {
  const std::vector<std::pair<std::int64_t, const char*>> cases = {
      {2 * kHour, "Last 6 hours"}, {5 * kHour, "Last 6 hours"}, {3 * kDay, "Last week"},
      {20 * kDay, "Last month"},   {365 * kDay, "Last year"},
  };
  for (const auto& [age, span] : cases) {
    auto history = FillingFor(age);
    LinkTo to(history);
    DriveHistoryWindow window(to.link, Home());
    EXPECT_EQ(SpanText(window), span) << age / kHour << " hours";
    EXPECT_EQ(window.Plot().Data().samples.front().time, kNow - age) << "the whole history is shown";
  }
  auto history = FillingFor(3 * kDay);
  LinkTo to(history);
  {
    DriveHistoryWindow window(to.link, Home());
    window.findChild<QComboBox*>("Spans")->setCurrentIndex(3);
    EXPECT_EQ(window.Plot().Data().from, kNow - 30 * kDay);
  }
  DriveHistoryWindow again(to.link, Home());
  // With nothing chosen, a history of 3 days opens on the week, as the table above shows, so the
  // month can only come from the choice made in the window already destroyed.
  EXPECT_EQ(SpanText(again), "Last month") << "the last choice, while the program runs";
}

TEST(HistoryPlotTest, NoTwoCaptionsOverlapOnAnySpanAtScaleOneAndTwo) {
  for (const std::int64_t age : {5 * kHour, 3 * kDay, 365 * kDay}) {
    auto history = FillingFor(age);
    LinkTo to(history);
    DriveHistoryWindow window(to.link, Home());
    window.resize(600, 360);
    window.show();
    auto* spans = window.findChild<QComboBox*>("Spans");
    for (int index = 0; index < spans->count(); ++index) {
      spans->setCurrentIndex(index);
      for (const int scale : {1, 2}) {
        SCOPED_TRACE(spans->currentText().toStdString() + " of " + std::to_string(age / kHour) + " hours, scale " +
                     std::to_string(scale));
        // The pixels grow with the scale while the device pixel ratio keeps the logical size: a
        // plot 500 wide gets 1000 pixels at scale 2 and still counts as 500 wide.
        QImage image(window.Plot().size() * scale, QImage::Format_ARGB32);
        image.setDevicePixelRatio(scale);
        const std::vector<PlotLabel> labels = window.Plot().Labels(&image);
        std::vector<QString> texts;
        for (const PlotLabel& label : labels) texts.push_back(label.text);
        for (const char* needed : {"now", "warning level", "0 %", "100 %", "500 GB"})
          EXPECT_NE(std::find(texts.begin(), texts.end(), QString::fromUtf8(needed)), texts.end()) << needed;
        if (window.Plot().Data().fullAt && *window.Plot().Data().fullAt <= window.Plot().Data().to) {
          EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("full")), texts.end());
        }
        for (std::size_t i = 0; i < labels.size(); ++i)
          for (std::size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(labels[i].box.intersects(labels[j].box))
                << labels[i].text.toStdString() << " and " << labels[j].text.toStdString();
        const HistoryPlotData& data = window.Plot().Data();
        // Without this count a plot that dropped its time captions would pass the overlap check
        // above. Not every tick needs its caption, but two must have one.
        int ticks = 0;
        for (const TimeTick& tick : TimeTicks(data.from, data.to, data.spanSeconds))
          ticks += std::count(texts.begin(), texts.end(), tick.text) > 0 ? 1 : 0;
        EXPECT_GE(ticks, 2) << "time ticks are labelled too";
      }
    }
  }
}

TEST(HistoryPlotTest, TheCursorReadsTheNearestSampleByKeysAndMouse) {
  auto history = FillingFor(5 * kHour);
  LinkTo to(history);
  DriveHistoryWindow window(to.link, Home());
  window.show();
  DriveHistoryPlot& plot = window.Plot();
  auto* reading = window.findChild<QLabel*>("Reading");
  ASSERT_NE(reading, nullptr);
  EXPECT_TRUE(reading->text().isEmpty());
  EXPECT_EQ(plot.accessibleDescription(), window.Summary());

  QTest::keyClick(&plot, Qt::Key_End);
  ASSERT_EQ(plot.Cursor(), plot.Data().samples.size() - 1);
  const QString when = QLocale(QLocale::English).toString(QDateTime::fromSecsSinceEpoch(kNow), "ddd d MMM HH:mm");
  EXPECT_EQ(reading->text(), when + ": 85 % used, 425 GB of 500 GB");
  EXPECT_EQ(plot.accessibleDescription(), reading->text()) << "what a screen reader is told";
  QTest::keyClick(&plot, Qt::Key_Left);
  EXPECT_EQ(plot.Cursor(), plot.Data().samples.size() - 2);
  QTest::keyClick(&plot, Qt::Key_Home);
  EXPECT_EQ(plot.Cursor(), 0u);
  QTest::keyClick(&plot, Qt::Key_Left);
  EXPECT_EQ(plot.Cursor(), 0u) << "stays on the first";

  const std::size_t middle = plot.Data().samples.size() / 2;
  // toPoint() rounds to whole pixels, so with the 0.4 added the pointer lands between 0.1 pixel
  // left and 0.9 right of the sample; hence the tolerance of one sample below.
  const QPointF at = plot.PointOf(plot.Data().samples[middle].time, 50) + QPointF(0.4, 0);
  QTest::mouseMove(&plot, at.toPoint());
  ASSERT_TRUE(plot.Cursor().has_value());
  EXPECT_NEAR(static_cast<double>(*plot.Cursor()), static_cast<double>(middle), 1.0);
}

TEST(HistoryPlotTest, EscClosesTheWindow) {
  auto history = FillingFor(3 * kDay);
  LinkTo to(history);
  QWidget owner;
  QPointer<DriveHistoryWindow> window = OpenDriveHistory(&owner, to.link, Home());
  ASSERT_TRUE(window);
  QTest::keyClick(&window->Plot(), Qt::Key_Escape);
  // No event loop runs in this test, so a deletion put off with deleteLater() happens only when
  // its event is sent here; the QPointer then turns null.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(window);
}

TEST(HistoryPlotTest, SavesWhatItShowsWhereAskedTo) {
  const char* folder = std::getenv("QUARVELIN_SCREENSHOTS");
  if (folder == nullptr) GTEST_SKIP() << "QUARVELIN_SCREENSHOTS names no folder";
  for (const auto& [age, name] : {std::pair{5 * kHour, "5-hours"}, {3 * kDay, "3-days"}, {365 * kDay, "a-year"}}) {
    auto history = FillingFor(age);
    LinkTo to(history);
    DriveHistoryWindow window(to.link, Home());
    window.show();
    // End and then Left put the cursor on the last sample but one, so that the picture shows a
    // reading as well.
    QTest::keyClick(&window.Plot(), Qt::Key_End);
    QTest::keyClick(&window.Plot(), Qt::Key_Left);
    EXPECT_TRUE(window.grab().save(QString::fromUtf8(folder) + "/drive-history-" + name + ".png"));
  }
}

}  // namespace
}  // namespace quarvelin
