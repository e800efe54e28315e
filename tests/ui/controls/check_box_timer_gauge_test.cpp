// The rules of the check box (code changes raise Click), the timer (same interval keeps the count)
// and the gauge (held within 0..100).
#include <gtest/gtest.h>

#include "ui/controls/check_box.h"
#include "ui/controls/gauge.h"
#include "ui/controls/timer.h"
#include "ui_events.h"

namespace quarvelin {
namespace {

TEST(CheckBoxTest, CheckMarkChangedFromCodeRaisesClickSameStateRaisesNothing) {
  CheckBox box(QStringLiteral("On Top"));
  testing::SignalCount clicks(&box, &CheckBox::Click);
  // A new box is unchecked, so this asks for the state it already has.
  box.SetChecked(false);
  EXPECT_EQ(clicks.count(), 0);
  box.SetChecked(true);
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_TRUE(box.property("checked").toBool());
  box.SetChecked(true);
  EXPECT_EQ(clicks.count(), 1);
  box.SetChecked(false);
  EXPECT_EQ(clicks.count(), 2);
}

TEST(CheckBoxTest, UserClickTogglesAndRaisesClickOnce) {
  CheckBox box(QStringLiteral("On Top"));
  box.resize(80, 16);
  bool markWhenRaised = false;
  // Reads the mark at the moment of the signal, because a check after the click could not tell
  // whether the mark changed before or after the signal was raised.
  QObject::connect(&box, &CheckBox::Click, [&] { markWhenRaised = box.Checked(); });
  testing::SignalCount clicks(&box, &CheckBox::Click);
  testing::MouseClick(&box, QPoint(6, 8));
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_TRUE(box.Checked());
  EXPECT_TRUE(markWhenRaised);  // the handler sees the new mark
}

TEST(TimerTest, SameIntervalKeepsTheCountADifferentOneRestartsIt) {
  QObject owner;
  Timer timer(500, true, &owner);
  ASSERT_TRUE(timer.Enabled());
  // Later counts are compared with this one, so the test does not depend on how many starts the
  // constructor counts.
  const int started = timer.StartCount();

  timer.SetInterval(500);
  EXPECT_EQ(timer.StartCount(), started);
  timer.SetInterval(2000);
  // A running timer restarts at once when the interval differs, which adds exactly one start.
  EXPECT_EQ(timer.StartCount(), started + 1);
  EXPECT_EQ(timer.property("interval").toInt(), 2000);
  timer.Start();  // already running: the count goes on
  EXPECT_EQ(timer.StartCount(), started + 1);

  timer.Stop();
  timer.SetInterval(1000);  // a stopped timer only takes the interval
  EXPECT_FALSE(timer.Enabled());
  EXPECT_EQ(timer.StartCount(), started + 1);
  timer.Start();
  EXPECT_EQ(timer.StartCount(), started + 2);
  EXPECT_TRUE(timer.property("enabled").toBool());
}

TEST(TimerTest, TicksWhileEnabledOnly) {
  QObject owner;
  Timer timer(1, false, &owner);
  int ticks = 0;
  QObject::connect(&timer, &Timer::Tick, [&] { ++ticks; });
  // Twenty times the interval of 1 ms, long enough for a timer that runs by mistake to show a
  // tick.
  testing::Wait(20);
  EXPECT_EQ(ticks, 0);
  timer.Start();
  // Returns at the third tick; the 5000 ms are only the limit for a slow machine.
  EXPECT_TRUE(testing::WaitFor([&] { return ticks >= 3; }, 5000));
}

TEST(GaugeTest, ValueIsHeldWithinZeroToHundred) {
  Gauge gauge;
  // Each pair is the value set and the value held. Both limits are tried from outside and on the
  // limit itself: -5 becomes 0 and 150 becomes 100, while 0 and 100 stay.
  const std::pair<int, int> cases[] = {{70, 70}, {-5, 0}, {0, 0}, {100, 100}, {150, 100}, {99, 99}};
  for (const auto& [set, held] : cases) {
    gauge.SetValue(set);
    EXPECT_EQ(gauge.Value(), held) << "set " << set;
    EXPECT_EQ(gauge.property("value").toInt(), held);
  }
  gauge.SetColor(QColor(255, 0, 0));
  EXPECT_EQ(gauge.property("color").value<QColor>(), QColor(255, 0, 0));
}

TEST(GaugeTest, PaintsTheBarInItsColourFromTheLeft) {
  Gauge gauge;
  gauge.resize(102, 13);
  gauge.SetValue(50);
  gauge.SetColor(QColor(0, 0, 128));
  // grab renders the widget without showing it. At 50 the bar ends near x = 51 of 102, so x = 3
  // lies well inside it and x = 97 well beyond it.
  const QImage image = gauge.grab().toImage();
  EXPECT_EQ(image.pixelColor(3, 2), QColor(0, 0, 128));
  EXPECT_EQ(image.pixelColor(97, 2), QColor(Qt::white));
}

}  // namespace
}  // namespace quarvelin
