// The window base: client area below the menu, outer place, opacity, stay-on-top that keeps the
// window as it is, key preview, input blocked while disabled, and a modal show during which the
// other timers go on.
#include "ui/controls/form.h"

#include <gtest/gtest.h>

#include <QMenuBar>
#include <QTimer>

#include "ui/controls/push_button.h"
#include "ui/controls/timer.h"
#include "ui_events.h"

namespace quarvelin {
namespace {

TEST(FormTest, ClientAreaLiesBelowTheMenuAndKeepsItsSize) {
  Form form(FormBorder::kSingle);
  auto* menu = new QMenuBar();
  menu->addMenu(QStringLiteral("&File"));
  form.SetMainMenu(menu);
  form.SetClientSize(346, 168);
  // The client area starts where the menu ends, and the window grows by the menu's height, so the
  // 168 pixels asked for stay free for controls.
  EXPECT_EQ(form.Client()->geometry(), QRect(0, menu->height(), 346, 168));
  EXPECT_EQ(form.size(), QSize(346, menu->height() + 168));
  // Equal minimum and maximum mean that the user cannot resize this kind of window.
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  form.SetClientHeight(304);
  EXPECT_EQ(form.ClientHeight(), 304);
  EXPECT_EQ(form.property("clientHeight").toInt(), 304);
  EXPECT_EQ(form.Client()->height(), 304);
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST(FormTest, OuterPlaceIsTheFramesWithoutAKnownFrameItIsTheWindows) {
  Form form(FormBorder::kSingle);
  form.SetClientSize(200, 100);
  form.SetPlace(339, 300);
  form.show();
  ASSERT_TRUE(testing::WaitForExposed(form));
  // The margins depend on the platform, so the expected size is worked out from them. When they
  // are all zero, the outer size is simply 200 by 100.
  const QMargins frame = form.FrameMargins();
  EXPECT_EQ(form.Left(), 339);
  EXPECT_EQ(form.Top(), 300);
  EXPECT_EQ(form.Width(), 200 + frame.left() + frame.right());
  EXPECT_EQ(form.Height(), 100 + frame.top() + frame.bottom());
  // Moving one edge must leave the other coordinate alone, so Top is checked again.
  form.SetLeft(10);
  EXPECT_EQ(form.Left(), 10);
  EXPECT_EQ(form.Top(), 300);
}

TEST(FormTest, OpacityCountsOnlyWhileAlphaBlendIsOn) {
  Form form(FormBorder::kSingle);
  form.SetAlphaBlend(true);
  form.SetAlphaBlendValue(0);
  EXPECT_DOUBLE_EQ(form.windowOpacity(), 0.0);
  // Values above 255 are held at 255.
  form.SetAlphaBlendValue(300);
  EXPECT_EQ(form.AlphaBlendValue(), 255);
  form.SetAlphaBlendValue(102);
  // 102 / 255 is 0.4; the tolerance leaves room for rounding.
  EXPECT_NEAR(form.windowOpacity(), 0.4, 0.01);
  form.SetAlphaBlend(false);
  EXPECT_DOUBLE_EQ(form.windowOpacity(), 1.0);
  // Switching the blend off makes the window opaque but keeps the value, so switching it on again
  // can bring back the same opacity.
  EXPECT_EQ(form.AlphaBlendValue(), 102);
}

TEST(FormTest, StayOnTopChangeKeepsPlaceSizeOpacityAndVisibility) {
  Form form(FormBorder::kSingle);
  form.SetClientSize(346, 168);
  form.SetPlace(120, 80);
  form.SetAlphaBlend(true);
  form.SetAlphaBlendValue(240);
  form.show();
  ASSERT_TRUE(testing::WaitForExposed(form));
  // Connected after the first showing, so only signals raised by the style changes below are
  // counted.
  testing::SignalCount shown(&form, &Form::Shown);

  // Qt hides a window when setWindowFlags changes its flags, so place, size, opacity and
  // visibility are worth checking after the switch, and visibility again after switching back.
  form.SetStayOnTop(true);
  EXPECT_TRUE(form.StayOnTop());
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(QPoint(form.Left(), form.Top()), QPoint(120, 80));
  EXPECT_EQ(form.ClientHeight(), 168);
  EXPECT_NEAR(form.windowOpacity(), 240 / 255.0, 0.01);
  form.SetStayOnTop(false);
  EXPECT_FALSE(form.StayOnTop());
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(shown.count(), 0) << "a change of style is not a new showing";
}

TEST(FormTest, KeyPreviewSeesCharactersFirstAndCanSwallowThem) {
  Form form(FormBorder::kSingle);
  form.SetClientSize(100, 50);
  auto* button = new PushButton(QStringLiteral("x"), form.Client());
  std::string seen;
  // The character comes by reference: a handler that sets it to 0 swallows the key, and the
  // focused control does not get it.
  QObject::connect(&form, &Form::KeyPress, [&](char& key) {
    seen.push_back(key);
    if (key == 'q') key = 0;
  });
  testing::SignalCount buttonClicks(button, &QPushButton::clicked);

  testing::KeyClick(button, Qt::Key_A);
  EXPECT_EQ(seen, "") << "without key preview the window sees nothing";
  form.SetKeyPreview(true);
  testing::KeyClick(button, Qt::Key_A);
  testing::KeyClick(button, Qt::Key_Escape);
  EXPECT_EQ(seen, std::string("a\x1b")) << "each character once, also when handed on to the window";
  testing::KeyClick(button, Qt::Key_Q);
  testing::KeyClick(button, Qt::Key_Space);  // swallowed space would not press the button
  // The escape \x1b ends before q because q is no hexadecimal digit. A letter from a to f in that
  // place would be read as part of the number.
  EXPECT_EQ(seen, std::string("a\x1bq "));
  // The button answers to the space alone. The letters and Escape are seen by the window but press
  // nothing, so five key clicks give one button click.
  EXPECT_EQ(buttonClicks.count(), 1);
}

TEST(FormTest, DisabledWindowTakesNoInputButKeepsItsControlsEnabled) {
  Form form(FormBorder::kSingle);
  form.SetClientSize(100, 50);
  auto* button = new PushButton(QStringLiteral("x"), form.Client());
  button->setGeometry(0, 0, 60, 20);
  form.show();
  ASSERT_TRUE(testing::WaitForExposed(form));
  testing::SignalCount clicks(button, &QPushButton::clicked);

  form.SetEnabled(false);
  // The helpers deliver events straight to the button, past the window system, so the form itself
  // has to hold them back.
  testing::MouseClick(button);
  testing::KeyClick(button, Qt::Key_Space);
  EXPECT_EQ(clicks.count(), 0);
  // QWidget's own setEnabled would disable the children too and draw them greyed; this form blocks
  // input and leaves their state alone.
  EXPECT_TRUE(button->isEnabled());
  EXPECT_FALSE(form.property("formEnabled").toBool());
  form.SetEnabled(true);
  // The same click now works, which shows that the earlier one was blocked and did not merely miss
  // the button.
  testing::MouseClick(button);
  EXPECT_EQ(clicks.count(), 1);
}

TEST(FormTest, EnterPressesTheDefaultButtonUnlessAnotherButtonHasTheFocusEscDoesNotClose) {
  Form form(FormBorder::kSingle);
  form.SetClientSize(200, 50);
  auto* close = new PushButton(QStringLiteral("&Close"), form.Client());
  auto* other = new PushButton(QStringLiteral("Save"), form.Client());
  close->setDefault(true);
  form.show();
  ASSERT_TRUE(testing::WaitForExposed(form));
  testing::SignalCount closeClicks(close, &QPushButton::clicked);
  testing::SignalCount otherClicks(other, &QPushButton::clicked);

  form.setFocus();
  // The key goes to the form and not to a button, so the default button is the one to answer.
  testing::KeyClick(&form, Qt::Key_Return);
  EXPECT_EQ(closeClicks.count(), 1);
  other->setFocus();
  testing::KeyClick(other, Qt::Key_Return);
  EXPECT_EQ(otherClicks.count(), 1);
  // Still the one click from before: Enter on the focused button must not press the default button
  // as well.
  EXPECT_EQ(closeClicks.count(), 1);
  // A QDialog is rejected on Escape by default, so the form has to keep that from happening.
  testing::KeyClick(&form, Qt::Key_Escape);
  EXPECT_TRUE(form.isVisible());
}

TEST(FormTest, ModalShowKeepsOtherTimersRunningAndReturnsOkFromTheDefaultButton) {
  Form owner(FormBorder::kSingle);
  // Owned by the other window, so its ticks show whether timers outside the dialog go on during
  // the modal show.
  Timer refresh(1, true, &owner);
  int ticks = 0;
  QObject::connect(&refresh, &Timer::Tick, [&] { ++ticks; });

  Form dialog(FormBorder::kToolWindow);
  dialog.SetClientSize(120, 60);
  auto* ok = new PushButton(QStringLiteral("Close"), dialog.Client());
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  testing::SignalCount closed(&dialog, &Form::Closed);

  // The dialog closes itself from its own loop once the owner's timer has ticked a few times.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // Both conditions are needed: the ticks prove that the owner's timer ran, and the visibility
    // check keeps the button from being clicked before the dialog opens or after it closes.
    if (ticks >= 5 && dialog.isVisible()) ok->click();
  });
  poll.start(1);
  // After ten seconds the dialog is rejected, so ShowModal returns something other than Accepted
  // and the test fails.
  QTimer::singleShot(10000, &dialog, &QDialog::reject);  // never hang the test run
  // Blocks until the dialog closes, so the timers and connections that close it have to be set up
  // before this call.
  const int result = dialog.ShowModal();
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_GE(ticks, 5);
  EXPECT_EQ(closed.count(), 1);
  EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::Tool));
}

}  // namespace
}  // namespace quarvelin
