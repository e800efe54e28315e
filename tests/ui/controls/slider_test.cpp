// The slider's change rule: code raises Change only on a real change; the user raises it for every
// movement and once more when the drag or key press ends.
#include "ui/controls/slider.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "ui_events.h"

namespace quarvelin {
namespace {

// Records the slider's position at every Change signal, so the tests can compare both how many
// reports came and what each one carried. Each test sets range and position first and attaches the
// log afterwards, which keeps the setup out of the record. Positions are then changed by code, by
// simulated mouse drags or by key clicks. The mouse tests need the slider shown and exposed before
// they ask where its handle is.
struct ChangeLog {
  explicit ChangeLog(Slider& slider) {
    // The handler captures this, so a log must stay where it was built and must not be copied or
    // moved while the slider can still raise Change.
    QObject::connect(&slider, &Slider::Change, [this, &slider] { positions.push_back(slider.Position()); });
  }
  std::vector<int> positions;
};

TEST(SliderTest, CodeRaisesChangeOnlyWhenThePositionDiffersAfterClamping) {
  Slider slider;
  slider.SetRange(20, 100, 10);
  slider.SetPosition(90);
  ChangeLog log(slider);

  struct Case {
    int set;
    int expectedPosition;
    bool raises;
  };
  // The cases build on each other, starting from 90. Setting 500 clamps to 100 and reports, then
  // 101 also clamps to 100 and stays silent; -7 clamps to 20 and reports, then 19 gives 20 again
  // without a report.
  const Case cases[] = {{90, 90, false},   {50, 50, true}, {50, 50, false}, {500, 100, true},
                        {101, 100, false}, {-7, 20, true}, {19, 20, false}};
  for (const Case& c : cases) {
    const std::size_t before = log.positions.size();
    slider.SetPosition(c.set);
    EXPECT_EQ(slider.Position(), c.expectedPosition) << "set " << c.set;
    EXPECT_EQ(log.positions.size() - before, c.raises ? 1u : 0u) << "set " << c.set;
  }
}

TEST(SliderTest, RangeChangeThatClampsRaisesNothingAndPositionIsAProperty) {
  Slider slider;
  slider.SetRange(1000, 10000, 1000);
  slider.SetPosition(2000);
  ChangeLog log(slider);
  // The new minimum of 3000 lies above the current 2000, so the position is pushed up without any
  // SetPosition() call.
  slider.SetRange(3000, 10000, 1000);
  EXPECT_EQ(slider.Position(), 3000);
  EXPECT_TRUE(log.positions.empty());
  EXPECT_EQ(slider.property("position").toInt(), 3000);
  EXPECT_EQ(slider.tickInterval(), 1000);
}

TEST(SliderTest, DragRaisesChangeForEveryMovementAndOnceMoreAtItsEnd) {
  Slider slider;
  slider.SetRange(0, 10, 1);
  slider.resize(220, 25);
  slider.show();
  ASSERT_TRUE(testing::WaitForExposed(slider));
  ChangeLog log(slider);

  QPoint at = testing::HandleCentre(slider);
  testing::SendMouse(&slider, QEvent::MouseButtonPress, at, Qt::LeftButton);
  const int startPosition = slider.Position();
  for (int step = 0; step < 3; ++step) {
    // Ten units share less than 220 pixels of travel, so a unit takes under 22 pixels and each 40
    // pixel move is sure to change the position.
    at.rx() += 40;
    testing::SendMouse(&slider, QEvent::MouseMove, at, Qt::LeftButton);
  }
  testing::SendMouse(&slider, QEvent::MouseButtonRelease, at, Qt::NoButton);

  ASSERT_GE(log.positions.size(), 4u);
  EXPECT_GT(slider.Position(), startPosition);
  // One report per movement, then the closing report with the last position.
  EXPECT_EQ(log.positions.size(), 4u);
  EXPECT_EQ(log.positions.back(), slider.Position());
  // The last two entries are equal because the release repeats the position that the third
  // movement had already reported.
  EXPECT_EQ(log.positions[log.positions.size() - 2], slider.Position());
}

TEST(SliderTest, KeyStepsMoveByWholeTicksWhileADragStillReportsEveryMovement) {
  Slider slider;
  slider.SetRange(1000, 10000, 1000);
  slider.SetKeySteps(1000, 1000);
  slider.SetPosition(2000);
  slider.resize(220, 25);
  slider.show();
  ASSERT_TRUE(testing::WaitForExposed(slider));
  ChangeLog log(slider);
  testing::KeyClick(&slider, Qt::Key_Right);
  testing::KeyClick(&slider, Qt::Key_PageUp);
  // From 2000 the Right key reaches 3000 and PageUp reaches 4000; each value appears twice, once
  // for the movement and once for the release.
  EXPECT_EQ(log.positions, (std::vector<int>{3000, 3000, 4000, 4000}));

  log.positions.clear();
  QPoint at = testing::HandleCentre(slider);
  testing::SendMouse(&slider, QEvent::MouseButtonPress, at, Qt::LeftButton);
  for (int step = 0; step < 3; ++step) {
    // With 9000 units on at most 220 pixels, 7 pixels are worth about 286 units or a little more.
    // From 4000 the first move therefore stays well below 5000, which a key step would have
    // reached.
    at.rx() += 7;
    testing::SendMouse(&slider, QEvent::MouseMove, at, Qt::LeftButton);
  }
  testing::SendMouse(&slider, QEvent::MouseButtonRelease, at, Qt::NoButton);
  ASSERT_EQ(log.positions.size(), 4u) << "one report per movement and the closing one";
  EXPECT_LT(log.positions[0], 5000) << "a drag moves by less than a key step";
  EXPECT_LT(log.positions[0], log.positions[1]);
  EXPECT_LT(log.positions[1], log.positions[2]);
}

TEST(SliderTest, KeyPressRaisesChangeForTheMovementAndAgainWhenTheKeyIsReleased) {
  Slider slider;
  slider.SetRange(20, 100, 10);
  slider.SetPosition(90);
  ChangeLog log(slider);
  testing::KeyClick(&slider, Qt::Key_Right);
  // The step is 1 and not the tick interval of 10, as SetKeySteps() has not been called here.
  EXPECT_EQ(log.positions, (std::vector<int>{91, 91}));

  // At the end of the range the key moves nothing, but its release still reports.
  slider.SetPosition(100);
  // Moving from 91 to 100 by code has itself raised Change, so that entry is dropped before the
  // key is tried.
  log.positions.clear();
  testing::KeyClick(&slider, Qt::Key_Right);
  EXPECT_EQ(log.positions, (std::vector<int>{100}));
}

}  // namespace
}  // namespace quarvelin
