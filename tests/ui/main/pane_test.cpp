// The details pane (sliding and at once), the fade-in and fade-out, and the ways the window closes.
#include <QWindow>
#include <vector>

#include "created_window_fixture.h"

namespace quarvelin::testing {
namespace {

// What shows the pane's state: the button's caption and hint and the menu entry's check mark.
struct PaneTexts {
  QString caption;
  QString hint;
  bool checked;
  // Compares all three members, so a single EXPECT_EQ on Texts() catches a caption, hint or check
  // mark that lags behind the other two.
  bool operator==(const PaneTexts&) const = default;
};

// The ampersand marks the shortcut letter in Qt and is part of what text() returns, so the
// expected caption has to contain it.
const PaneTexts kClosedTexts{"&Details >>", "Show Details", false};
const PaneTexts kOpenTexts{"<< &Details", "Hide Details", true};

// GoogleTest finds this overload through the namespace of PaneTexts and prints readable texts when
// a comparison fails.
void PrintTo(const PaneTexts& t, std::ostream* out) {
  *out << t.caption.toStdString() << " / " << t.hint.toStdString() << " / " << (t.checked ? "checked" : "unchecked");
}

class PaneTest : public CreatedWindowTest {
 protected:
  void SetUp() override {
    CreatedWindowTest::SetUp();
    Create();
  }
  // Read from the widgets at each call and not remembered, so calls before and after a tick show
  // what that tick changed.
  PaneTexts Texts() {
    return {form->Button_Details->text(), form->Button_Details->toolTip(), form->ShowDetails1->isChecked()};
  }
  // Calls the handler directly, so a step does not depend on elapsed time. It would also run with
  // Timer1 stopped, which is why the tests check Enabled() separately.
  void Tick() { form->Timer1Timer(form->Timer1); }
  // Triggering the menu entry flips the option, so it is triggered just where the flag differs
  // from the wanted value. A second call with the same value changes nothing.
  void SetSmoothMovement(bool on) {
    if (form->Flags().smoothMovement != on) form->SmoothMovement1->trigger();
  }
};

// The pane travels 136 pixels, from 168 to 304. 27 ticks of 5 cover 135 and reach 303; the 28th
// moves the last pixel instead of overshooting to 308, and stops the timer. Closing mirrors this:
// 304 - 135 = 169, then 168.
TEST_F(PaneTest, SmoothOpeningTakesTwentyEightTicksOfFivePixelsAndClosingLikewise) {
  SetSmoothMovement(true);
  ASSERT_EQ(Form1().ClientHeight(), 168);
  ASSERT_FALSE(Form1().Timer1->Enabled());

  Form1().Button_Details->click();
  EXPECT_TRUE(Form1().Flags().detailsShown);
  EXPECT_TRUE(Form1().Timer1->Enabled());
  EXPECT_EQ(Form1().ClientHeight(), 168);
  EXPECT_EQ(Texts(), kClosedTexts) << "until the next tick the texts show the old state";

  for (int tick = 1; tick <= 27; ++tick) {
    Tick();
    ASSERT_EQ(Form1().ClientHeight(), 168 + 5 * tick) << "tick " << tick;
    ASSERT_TRUE(Form1().Timer1->Enabled()) << "tick " << tick;
    ASSERT_EQ(Texts(), kOpenTexts) << "tick " << tick;
  }
  EXPECT_EQ(Form1().ClientHeight(), 303);
  Tick();
  EXPECT_EQ(Form1().ClientHeight(), 304);
  EXPECT_FALSE(Form1().Timer1->Enabled());
  EXPECT_EQ(Texts(), kOpenTexts);

  // Closing from the open pane, through the menu entry.
  Form1().ShowDetails1->trigger();
  EXPECT_FALSE(Form1().Flags().detailsShown);
  std::vector<int> heights;
  // The limit of 40 lies above the 28 ticks expected, so a slide that never stops its timer fails
  // the test instead of hanging it.
  while (Form1().Timer1->Enabled() && heights.size() < 40) {
    Tick();
    heights.push_back(Form1().ClientHeight());
    ASSERT_EQ(Texts(), kClosedTexts);
  }
  // Asserted before the vector is indexed: with a shorter slide, heights[27] would read past the
  // end.
  ASSERT_EQ(heights.size(), 28u);
  EXPECT_EQ(heights[26], 169);
  EXPECT_EQ(heights[27], 168);
}

// Ten ticks open the pane by 50 pixels, to 218. The second click turns the flag round but leaves
// the timer running, and the next tick steps from the current height towards the new goal: 213,
// then on down to 168. The way back thus takes 10 ticks, not 28.
TEST_F(PaneTest, AToggleDuringASlideReversesItFromWhereItIs) {
  SetSmoothMovement(true);
  Form1().Button_Details->click();
  for (int tick = 0; tick < 10; ++tick) Tick();
  ASSERT_EQ(Form1().ClientHeight(), 218);

  Form1().Button_Details->click();
  EXPECT_FALSE(Form1().Flags().detailsShown);
  EXPECT_TRUE(Form1().Timer1->Enabled()) << "the slide goes on";
  EXPECT_EQ(Texts(), kOpenTexts) << "the texts follow from the next tick on";
  Tick();
  EXPECT_EQ(Form1().ClientHeight(), 213);
  EXPECT_EQ(Texts(), kClosedTexts);
  // Starts at 1 because the tick to 213 has already been made.
  int ticks = 1;
  while (Form1().Timer1->Enabled() && ticks < 40) {
    Tick();
    ++ticks;
  }
  EXPECT_EQ(ticks, 10);
  EXPECT_EQ(Form1().ClientHeight(), 168);
}

// The jump depends on the height found: 168 becomes 304 and 304 becomes 168, while a height such
// as 200 stays. The flag is inverted in all three cases, and the caption and check mark follow it
// even where the height does not.
TEST_F(PaneTest, WithoutSmoothMovementThePaneJumpsBetweenItsTwoHeightsOnly) {
  struct Case {
    const char* name;
    int height;
    bool detailsShown;
    QString hintBefore;
    int heightAfter;
    PaneTexts textsAfter;
  };
  const Case cases[] = {
      {"closed", 168, false, "Show Details", 304, kOpenTexts},
      {"open", 304, true, "Hide Details", 168, kClosedTexts},
      // A slide stopped half-way: neither height nor hint changes; the check mark and caption flip.
      {"in between", 200, true, "Hide Details", 200, {"&Details >>", "Hide Details", false}},
  };
  // Height, flag and hint are set by hand for each row, so no row depends on what the one before
  // it left behind.
  for (const Case& c : cases) {
    SetSmoothMovement(false);
    Form1().SetClientHeight(c.height);
    Form1().Flags().detailsShown = c.detailsShown;
    Form1().Button_Details->SetHint(c.hintBefore);
    Form1().Button_DetailsClick(Form1().Button_Details);
    EXPECT_EQ(Form1().ClientHeight(), c.heightAfter) << c.name;
    EXPECT_EQ(Texts(), c.textsAfter) << c.name;
    EXPECT_EQ(Form1().Flags().detailsShown, !c.detailsShown) << c.name;
    EXPECT_FALSE(Form1().Timer1->Enabled()) << c.name;
  }
}

// Six ticks reach 198. With the option off, the click finds neither end height and so does not
// jump; it flips the caption and check mark but leaves the hint. Timer1 is still running from the
// first click, so the next tick goes down to 193 and brings the hint into line.
TEST_F(PaneTest, SmoothMovementSwitchedOffDuringASlideLetsItReverseFromTheNextTick) {
  SetSmoothMovement(true);
  Form1().Button_Details->click();
  for (int tick = 0; tick < 6; ++tick) Tick();
  ASSERT_EQ(Form1().ClientHeight(), 198);
  SetSmoothMovement(false);
  Form1().Button_Details->click();
  EXPECT_EQ(Form1().ClientHeight(), 198);
  EXPECT_EQ(Texts(), (PaneTexts{"&Details >>", "Hide Details", false}));
  Tick();
  EXPECT_EQ(Form1().ClientHeight(), 193);
  EXPECT_EQ(Texts(), kClosedTexts);
}

// The flag already says open after the click, so a pass that set the height from it would jump to
// 304 and cut the slide short. 173 is the height after one tick.
TEST_F(PaneTest, ARefreshLeavesTheHeightToARunningSlide) {
  SetSmoothMovement(true);
  Form1().Button_Details->click();
  Tick();
  RefreshNow(Form1());
  EXPECT_EQ(Form1().ClientHeight(), 173);
}

class FadeTest : public CreatedWindowTest {
 protected:
  // The stored option and the permission to fade must both be in place before Create(), because
  // the fade-in timer is already running when creation returns.
  void CreateFading() {
    AllowFading();
    StoreSettings("AlphaBlend=1\n");
    Create();
  }
};

// Tick n sets opacity 10 * (n - 1), so the first gives 0 and the 25th 240. The 26th sets no
// further step: it stops the timer, turns blending off and enables the window, which was disabled
// all along.
TEST_F(FadeTest, FadeInSetsOpacitiesZeroToTwoFortyAndEndsOnTheTwentySixthTick) {
  CreateFading();
  ASSERT_TRUE(Form1().Timer3->Enabled());
  ASSERT_FALSE(Form1().Enabled());
  std::vector<int> opacities;
  for (int tick = 1; tick <= 25; ++tick) {
    Form1().Timer3Timer(Form1().Timer3);
    opacities.push_back(Form1().AlphaBlendValue());
    ASSERT_TRUE(Form1().Timer3->Enabled()) << "tick " << tick;
    ASSERT_FALSE(Form1().Enabled()) << "tick " << tick;
    ASSERT_TRUE(Form1().AlphaBlend()) << "tick " << tick;
  }
  std::vector<int> expected;
  for (int opacity = 0; opacity <= 240; opacity += 10) expected.push_back(opacity);
  EXPECT_EQ(opacities, expected);

  Form1().Timer3Timer(Form1().Timer3);
  EXPECT_FALSE(Form1().Timer3->Enabled());
  EXPECT_FALSE(Form1().AlphaBlend()) << "an ordinary opaque window";
  EXPECT_TRUE(Form1().Enabled());
  EXPECT_DOUBLE_EQ(Form1().windowOpacity(), 1.0);
}

// Closing disables the window, stops the slide and refresh timers and starts Timer2. Tick n then
// sets 260 - 10 * n, from 250 at the first to 10 at the 25th; the window stays visible until the
// 26th closes it.
TEST_F(FadeTest, FadeOutSetsOpacitiesTwoFiftyDownToTenAndClosesOnTheTwentySixthTick) {
  CreateFading();
  CompleteFadeIn();
  Show();
  SignalCount closed(&Form1(), &Form::Closed);

  Form1().Button_Close->click();
  EXPECT_FALSE(Form1().Enabled());
  EXPECT_FALSE(Form1().Timer1->Enabled());
  EXPECT_FALSE(Form1().Timer_Refresh->Enabled());
  EXPECT_TRUE(Form1().Timer2->Enabled());
  EXPECT_EQ(Form1().Timer2->Interval(), 1);
  EXPECT_TRUE(Form1().AlphaBlend());
  EXPECT_EQ(Form1().AlphaBlendValue(), 240) << "the fade-in's last opacity holds until the first tick";
  EXPECT_EQ(Form1().Flags().fadeAlpha, 250);

  std::vector<int> opacities;
  for (int tick = 1; tick <= 25; ++tick) {
    Form1().Timer2Timer(Form1().Timer2);
    opacities.push_back(Form1().AlphaBlendValue());
    ASSERT_TRUE(Form1().isVisible()) << "tick " << tick;
  }
  std::vector<int> expected;
  for (int opacity = 250; opacity >= 10; opacity -= 10) expected.push_back(opacity);
  EXPECT_EQ(opacities, expected);
  EXPECT_EQ(closed.count(), 0);

  Form1().Timer2Timer(Form1().Timer2);
  EXPECT_FALSE(Form1().isVisible());
  EXPECT_EQ(closed.count(), 1);
}

TEST_F(FadeTest, ClosingFadesOnlyWhereFadingIsAvailableAndChosen) {
  struct Case {
    const char* name;
    bool allowed;
    bool stored;    // AlphaBlend=1 in the settings file
    bool switchOn;  // Alpha Blend chosen from the menu after start-up
    bool fades;
    // Compared just in rows that fade; the 0 in the others is a filler. A finished fade-in leaves
    // 240 behind, whereas a window that never faded in starts from 255.
    int firstOpacity;  // in force when the fade-out begins
  };
  const Case cases[] = {
      {"available and chosen at start", true, true, false, true, 240},
      {"chosen after start-up: from full opacity", true, false, true, true, 255},
      {"available, not chosen", true, false, false, false, 0},
      {"chosen, not available", false, true, false, false, 0},
  };
  for (const Case& c : cases) {
    ScriptedMachine machine;
    AddUsualDrives(machine.drives);
    if (c.allowed) machine.registry.Set(std::string(kNtVersionKey), std::string(kNtVersionValue), "5.0");
    if (c.stored) machine.files.files[kIniPath] = "[Options]\nAlphaBlend=1\n";
    TForm1 window(machine.services);
    // Runs a fade-in to its end. Where none was started, Timer3 is not enabled and the loop makes
    // no tick.
    for (int tick = 0; tick < 26 && window.Timer3->Enabled(); ++tick) window.Timer3Timer(window.Timer3);
    if (c.switchOn) window.Abenabled1->trigger();
    window.show();
    SignalCount closed(&window, &Form::Closed);

    window.Exit1->trigger();
    EXPECT_EQ(window.Timer2->Enabled(), c.fades) << c.name;
    EXPECT_EQ(window.isVisible(), c.fades) << c.name;
    EXPECT_EQ(closed.count(), c.fades ? 0 : 1) << c.name;
    EXPECT_FALSE(window.Timer_Refresh->Enabled()) << c.name;
    if (c.fades) {
      EXPECT_EQ(window.AlphaBlendValue(), c.firstOpacity) << c.name;
      EXPECT_TRUE(window.AlphaBlend()) << c.name;
      // The row checks how the fade-out begins, so it is ended here, before the window is
      // destroyed.
      window.Timer2->Stop();
    }
  }
}

// Five ticks bring the pane to 193. Both ways of closing must stop the slide there: without fading
// the window is hidden at once, with fading it stays visible under Timer2 and must not go on
// growing while it fades.
TEST_F(FadeTest, CloseDuringASlideStopsItWhereItIs) {
  for (const bool fading : {false, true}) {
    ScriptedMachine machine;
    AddUsualDrives(machine.drives);
    if (fading) {
      machine.registry.Set(std::string(kNtVersionKey), std::string(kNtVersionValue), "5.1");
      machine.files.files[kIniPath] = "[Options]\nAlphaBlend=1\nSmooth Movement=1\n";
    } else {
      machine.files.files[kIniPath] = "[Options]\nSmooth Movement=1\n";
    }
    TForm1 window(machine.services);
    // The fade-in has to be finished first, since the window is disabled until then and a disabled
    // button ignores click().
    for (int tick = 0; tick < 26 && window.Timer3->Enabled(); ++tick) window.Timer3Timer(window.Timer3);
    window.show();
    window.Button_Details->click();
    for (int tick = 0; tick < 5; ++tick) window.Timer1Timer(window.Timer1);
    ASSERT_EQ(window.ClientHeight(), 193);

    window.Button_Close->click();
    EXPECT_FALSE(window.Timer1->Enabled()) << fading;
    EXPECT_EQ(window.ClientHeight(), 193) << fading;
    EXPECT_FALSE(window.Timer_Refresh->Enabled()) << fading;
    EXPECT_EQ(window.Timer2->Enabled(), fading);
    EXPECT_EQ(window.isVisible(), fading);
    window.Timer2->Stop();
  }
}

TEST_F(FadeTest, EscClosesAtOnceWithoutFadingOrStoppingTimersOtherKeysPassOn) {
  CreateFading();
  CompleteFadeIn();
  Show();
  ASSERT_TRUE(WaitForExposed(Form1()));
  SignalCount closed(&Form1(), &Form::Closed);
  // Started explicitly, so that the last check can tell a timer left running from one that was
  // never started.
  Form1().Timer_Refresh->Start();

  // Other characters reach the control unchanged.
  char seen = 0;
  // The form's signal fires for keys sent to its child controls too. The lambda records the
  // character but leaves the reference as it is, so the key goes on unchanged.
  QObject::connect(&Form1(), &Form::KeyPress, &Form1(), [&seen](char& key) { seen = key; });
  KeyClick(Form1().CheckBox1, Qt::Key_Space);
  EXPECT_EQ(seen, ' ');
  EXPECT_TRUE(Form1().CheckBox1->Checked()) << "the space reached the check box";
  EXPECT_TRUE(Form1().isVisible());

  KeyClick(Form1().ListView1, Qt::Key_Escape);
  EXPECT_EQ(seen, '\x1b');
  EXPECT_FALSE(Form1().isVisible());
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(Form1().Timer2->Enabled()) << "no fade-out";
  EXPECT_TRUE(Form1().Timer_Refresh->Enabled()) << "no timer stopped";
}

// The same click on the same button is made twice: during the fade-in it produces no clicked
// signal, and after the window is enabled it produces one and starts the fade-out.
TEST_F(FadeTest, TheDisabledWindowIgnoresEscClicksAndTheTitleBarWhileFading) {
  CreateFading();
  Form1().Timer3->Stop();  // the test drives the fade-in itself
  Show();
  ASSERT_TRUE(WaitForExposed(Form1()));
  ASSERT_FALSE(Form1().Enabled());
  SignalCount closeClicks(Form1().Button_Close, &QPushButton::clicked);

  KeyClick(Form1().ListView1, Qt::Key_Escape);
  MouseClick(Form1().Button_Close);
  KeyClick(Form1().ListView1, Qt::Key_Return);
  EXPECT_TRUE(Form1().isVisible());
  EXPECT_EQ(closeClicks.count(), 0);
  EXPECT_FALSE(Form1().Timer2->Enabled());

  CompleteFadeIn();
  ASSERT_TRUE(Form1().Enabled());
  MouseClick(Form1().Button_Close);
  EXPECT_EQ(closeClicks.count(), 1);
  EXPECT_TRUE(Form1().Timer2->Enabled()) << "the click starts the fade-out";
  Form1().Timer2->Stop();
}

// This way bypasses the button's handler, so neither the fade-out starts nor the refresh timer
// stops. The window must have been shown, as windowHandle() is null before the native window
// exists.
TEST_F(FadeTest, TheTitleBarClosesAtOnceEvenWithFading) {
  CreateFading();
  CompleteFadeIn();
  Show();
  ASSERT_TRUE(WaitForExposed(Form1()));
  SignalCount closed(&Form1(), &Form::Closed);
  Form1().windowHandle()->close();  // as the window system's close button does
  EXPECT_FALSE(Form1().isVisible());
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(Form1().Timer2->Enabled());
  EXPECT_TRUE(Form1().Timer_Refresh->Enabled());
}

// Fading is not set up here, so closing takes effect at once. The stopped refresh timer tells the
// button's closing from that of Esc or the title bar, which leave the timer running.
TEST_F(FadeTest, EnterPressesCloseUnlessAnotherButtonHasTheFocus) {
  Create();
  Show();
  ASSERT_TRUE(WaitForExposed(Form1()));
  SignalCount closed(&Form1(), &Form::Closed);

  Form1().Button_Details->setFocus();
  KeyClick(Form1().Button_Details, Qt::Key_Return);
  EXPECT_TRUE(Form1().isVisible());
  EXPECT_TRUE(Form1().Flags().detailsShown) << "Enter pressed the focused button";

  Form1().CheckBox1->setFocus();
  KeyClick(Form1().CheckBox1, Qt::Key_Return);
  EXPECT_FALSE(Form1().isVisible());
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(Form1().Timer_Refresh->Enabled()) << "the same closing as Button_Close";
}

}  // namespace
}  // namespace quarvelin::testing
