/*
 * Checks the dialog that gives one drive a warning level of its own or leaves it on the common
 * one, and the call that runs it modally. The dialog's own tests change one control at a time and
 * compare check box, slider and number together after each step. The tests of the modal call go
 * through Ask, which queues the button presses before the dialog's loop starts. Throughout, an
 * empty optional stands for the common level.
 */
#include "ui/drive_level/drive_level_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "ui/controls/check_box.h"
#include "ui/controls/slider.h"

namespace quarvelin {
namespace {

struct Shown {
  bool common;
  int level;
};

// Slider and number must agree even while greyed: they then show the common level, not the drive's
// own.
void ExpectShows(const DriveLevelDialog& dialog, Shown shown) {
  EXPECT_EQ(dialog.UseCommonLevel()->Checked(), shown.common);
  EXPECT_EQ(dialog.LevelSlider()->isEnabled(), !shown.common);  // greyed while the common level counts
  EXPECT_EQ(dialog.LevelNumber()->isEnabled(), !shown.common);
  EXPECT_EQ(dialog.LevelSlider()->Position(), shown.level);
  EXPECT_EQ(dialog.LevelNumber()->value(), shown.level);
}

TEST(DriveLevelDialog, ADriveWithoutItsOwnLevelStartsOnTheCommonOne) {
  DriveLevelDialog dialog("D: (/boot)", std::nullopt, 85);
  EXPECT_EQ(dialog.windowTitle(), "Warning Level for This Drive");
  EXPECT_EQ(dialog.UseCommonLevel()->text(), "Use the common level");
  ExpectShows(dialog, {true, 85});
  EXPECT_EQ(dialog.ChosenLevel(), std::nullopt);
  dialog.UseCommonLevel()->SetChecked(false);  // the common level is where the own one starts
  ExpectShows(dialog, {false, 85});
  // From the common 85 an arrow key adds 1, giving 86, and a page key adds 10, giving 96.
  QTest::keyClick(dialog.LevelSlider(), Qt::Key_Right);
  ExpectShows(dialog, {false, 86});
  QTest::keyClick(dialog.LevelSlider(), Qt::Key_PageUp);
  ExpectShows(dialog, {false, 96});
  EXPECT_EQ(dialog.ChosenLevel(), 96);
}

// Changes come in turn from the number and from the slider, and after each one both must show the
// same level.
TEST(DriveLevelDialog, SliderAndNumberFollowEachOtherWithinOneToAHundred) {
  DriveLevelDialog dialog("E: (/mnt/backup)", 97, 90);
  ExpectShows(dialog, {false, 97});
  EXPECT_EQ(dialog.LevelSlider()->minimum(), 1);
  EXPECT_EQ(dialog.LevelSlider()->maximum(), 100);
  EXPECT_EQ(dialog.LevelNumber()->minimum(), 1);
  EXPECT_EQ(dialog.LevelNumber()->maximum(), 100);
  dialog.LevelNumber()->setValue(5);
  ExpectShows(dialog, {false, 5});
  dialog.LevelSlider()->SetPosition(100);
  ExpectShows(dialog, {false, 100});
  // The spin box holds a value above its maximum to 100, so the slider stays where it was.
  dialog.LevelNumber()->setValue(250);
  ExpectShows(dialog, {false, 100});
  dialog.LevelNumber()->setValue(42);
  // Both controls now show 90, so the own 42 has to be kept apart from what they display;
  // otherwise unchecking the box would bring back 90.
  dialog.UseCommonLevel()->SetChecked(true);
  ExpectShows(dialog, {true, 90});
  EXPECT_EQ(dialog.ChosenLevel(), std::nullopt);
  dialog.UseCommonLevel()->SetChecked(false);  // the own level comes back as it was left
  ExpectShows(dialog, {false, 42});
  EXPECT_EQ(dialog.ChosenLevel(), 42);
}

// Runs AskDriveLevel and, once its dialog is up, lets act press its buttons.
DriveLevelChoice Ask(std::optional<int> own, int common, const std::function<void(DriveLevelDialog&)>& act) {
  // A zero timer fires only once an event loop runs, and here that is the dialog's own, inside
  // AskDriveLevel. Holding act by reference is enough because the call returns only after the
  // dialog has ended, which act must bring about.
  QTimer::singleShot(0, [&act] {
    auto* dialog = qobject_cast<DriveLevelDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    act(*dialog);
  });
  return AskDriveLevel(nullptr, "C: (/)", own, common);
}

TEST(AskDriveLevel, TellsTheChoiceOrThatItWasCancelled) {
  const auto ok = [](DriveLevelDialog& dialog) { dialog.Buttons()->button(QDialogButtonBox::Ok)->click(); };
  EXPECT_EQ(Ask(std::nullopt, 90, ok), (DriveLevelChoice{true, std::nullopt}));  // the common level
  EXPECT_EQ(Ask(93, 90, ok), (DriveLevelChoice{true, 93}));
  const auto changedThenCancelled = [](DriveLevelDialog& dialog) {
    dialog.LevelNumber()->setValue(50);
    dialog.Buttons()->button(QDialogButtonBox::Cancel)->click();
  };
  // The 50 entered before Cancel is dropped: the result equals a default-made choice, just as it
  // does after Escape.
  EXPECT_EQ(Ask(93, 90, changedThenCancelled), DriveLevelChoice{});
  const auto escape = [](DriveLevelDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); };
  EXPECT_EQ(Ask(93, 90, escape), DriveLevelChoice{});
  const auto backToCommon = [](DriveLevelDialog& dialog) {
    dialog.UseCommonLevel()->click();
    dialog.Buttons()->button(QDialogButtonBox::Ok)->click();
  };
  // The accepted common level carries no number either, so the first field is what sets it apart
  // from a cancelled dialog.
  EXPECT_EQ(Ask(93, 90, backToCommon), (DriveLevelChoice{true, std::nullopt}));
}

TEST(OwnLevelPaneLine, SaysTheDrivesLevel) { EXPECT_EQ(OwnLevelPaneLine(95), "Warning level of this drive: 95 %"); }

}  // namespace
}  // namespace quarvelin
