// The main window's creation: defaults without a settings file, stored values and the handlers they
// run, the place on the screen, the naming of the system and the fade-in's start.
#include "created_window_fixture.h"
#include "ui/controls/application_title.h"

namespace quarvelin::testing {
namespace {

using StartupTest = CreatedWindowTest;

// The tests here write settings text and scripted screen or registry values first, build a window
// with Create, and compare its state with numbers worked out by hand. Creation and showing are
// separate steps, and several tests check between them: the sliders and menu marks are already set
// after Create, while the details pane opens and an unusable stored place is replaced only with
// Show. Scripted values therefore have to be in place before Create. The fading test builds a
// machine of its own for each case instead of using the fixture's.
TEST_F(StartupTest, WithoutASettingsFileTheWindowComesUpCentredWithItsDefaults) {
  // The title starts without the version, so the check of ApplicationTitle further down shows that
  // creation changed it.
  SetApplicationTitle(QStringLiteral("Quarvelin"));
  TForm1& f = Create();

  EXPECT_EQ(scripted.drives.maskReads, 0) << "the first refresh belongs to the showing";
  EXPECT_EQ(f.TrackBar1->Position(), 2000);
  EXPECT_EQ(f.TrackBar2->Position(), 90);
  EXPECT_EQ(f.TrackBar1->toolTip(), QStringLiteral("Refresh: 2000 ms"));
  EXPECT_EQ(f.TrackBar2->toolTip(), QStringLiteral("Warning Level: 90 %"));
  const ProgramFlags& flags = f.Flags();
  EXPECT_FALSE(flags.detailsShown);
  EXPECT_FALSE(flags.smoothMovement) << "chained default of a missing file";
  EXPECT_FALSE(flags.alphaBlendOn);
  EXPECT_FALSE(flags.alphaBlendAllowed);
  // Still pending after creation; the showing clears it, as the refresh speed test checks.
  EXPECT_TRUE(flags.firstRefresh);
  EXPECT_FALSE(f.CheckBox1->Checked());
  EXPECT_FALSE(f.StayOnTop());

  EXPECT_EQ(f.ClientWidth(), 346);
  EXPECT_EQ(f.ClientHeight(), 168);
  // The client size is what creation centres: (1024 - 346) / 2 = 339 and (768 - 168) / 2 = 300.
  EXPECT_EQ(QPoint(f.Left(), f.Top()), QPoint(339, 300));
  EXPECT_TRUE(f.KeyPreview());
  EXPECT_TRUE(f.Enabled());
  EXPECT_EQ(f.AlphaBlendValue(), 255);

  EXPECT_EQ(f.Caption(), QStringLiteral("Quarvelin XP 2.32"));
  EXPECT_EQ(ApplicationTitle(), QStringLiteral("Quarvelin XP 2.32"));
  EXPECT_EQ(f.AboutQuarvelin1->text(), QStringLiteral("&About Quarvelin XP"));
  EXPECT_EQ(f.Button_Details->text(), QStringLiteral("&Details >>"));
  EXPECT_EQ(f.Button_Details->toolTip(), QStringLiteral("Show Details"));
  EXPECT_FALSE(f.SmoothMovement1->isChecked()) << "the flag, not the design mark";
  EXPECT_FALSE(f.Abenabled1->isChecked());
  EXPECT_FALSE(f.ShowDetails1->isChecked());
  EXPECT_FALSE(f.AlwaysOnTop1->isChecked());

  // No version is set in the registry here, so the system has no name and the fade entry is
  // greyed.
  EXPECT_EQ(f.WindowsName(), "Unknown");
  EXPECT_FALSE(f.Abenabled1->isEnabled());
  EXPECT_FALSE(f.Timer1->Enabled());
  EXPECT_FALSE(f.Timer2->Enabled());
  EXPECT_FALSE(f.Timer3->Enabled());
  EXPECT_TRUE(f.Timer_Refresh->Enabled());
  // Not yet the slider's 2000: this shorter period holds until the first refresh puts the slider's
  // in its place.
  EXPECT_EQ(f.Timer_Refresh->Interval(), 500);
}

// Runs creation on four screens. The window is not shown, so the place is the one that creation
// itself works out.
TEST_F(StartupTest, WindowIsCentredByItsClientSizeAndItsFirstColumnNarrowedByTheScrollBar) {
  struct Case {
    int screenWidth, screenHeight, scrollBar;
    QPoint place;
    int firstColumn;
  };
  // For 800 x 600 with a 21 pixel scroll bar: (800 - 346) / 2 = 227, (600 - 168) / 2 = 216, and
  // the first column is 128 - 21 = 107. Without a scroll bar the column keeps its full 128.
  for (const Case& c : {Case{1024, 768, 16, {339, 300}, 112}, Case{640, 480, 16, {147, 156}, 112},
                        Case{1920, 1080, 0, {787, 456}, 128}, Case{800, 600, 21, {227, 216}, 107}}) {
    scripted.windows.screenWidth = c.screenWidth;
    scripted.windows.screenHeight = c.screenHeight;
    scripted.windows.scrollBarWidth = c.scrollBar;
    TForm1& f = Create();
    EXPECT_EQ(QPoint(f.Left(), f.Top()), c.place) << c.screenWidth << " x " << c.screenHeight;
    EXPECT_EQ(f.ListView1->columnWidth(0), c.firstColumn) << c.scrollBar;
  }
}

// A stored level that differs from the slider's default of 90 refreshes while the window is still
// being created, so the drives are read once before the showing and once more by it.
TEST_F(StartupTest, StoredWarningLevelRefreshesOnceDuringCreationAndAgainWhenShown) {
  StoreSettings("Warning Level=75\nRefresh Speed=5000\nDetails=1\n");
  TForm1& f = Create();
  // The count is 0 when no level is stored, as the first test shows.
  EXPECT_EQ(scripted.drives.maskReads, 1);
  EXPECT_EQ(f.ListView1->RowCount(), 3) << "the refresh during creation works";
  EXPECT_EQ(f.TrackBar2->Position(), 75);
  EXPECT_EQ(f.TrackBar2->toolTip(), QStringLiteral("Warning Level: 75 %"));
  EXPECT_EQ(f.TrackBar1->Position(), 5000);
  EXPECT_EQ(f.TrackBar1->toolTip(), QStringLiteral("Refresh: 5000 ms"));
  EXPECT_EQ(f.Timer_Refresh->Interval(), 5000) << "the refresh slider's handler ran";
  EXPECT_TRUE(f.Flags().detailsShown);
  EXPECT_EQ(f.ClientHeight(), 168) << "the pane opens at the first refresh, not during creation";
  EXPECT_TRUE(f.ShowDetails1->isChecked());
  EXPECT_EQ(f.Button_Details->text(), QStringLiteral("<< &Details"));
  EXPECT_EQ(f.Button_Details->toolTip(), QStringLiteral("Hide Details"));
  // The settings text has no entry for smooth movement; the mark follows from Details=1.
  EXPECT_TRUE(f.SmoothMovement1->isChecked()) << "Smooth Movement defaults to Details";

  Show();
  EXPECT_EQ(scripted.drives.maskReads, 2);
  // The open pane adds 136 pixels to the closed height of 168.
  EXPECT_EQ(f.ClientHeight(), 304);
  EXPECT_EQ(f.Timer_Refresh->Interval(), 5000) << "the first refresh keeps the slider's period";
  EXPECT_EQ(f.TrackBar1->Position(), 5000);
}

// Each round builds a new window from a rewritten settings file. 2000 is also the slider's default
// position, so the last round covers a stored value equal to the default.
TEST_F(StartupTest, StoredRefreshSpeedIsThePeriodAfterTheFirstRefresh) {
  for (const int speed : {1000, 5000, 2000}) {
    StoreSettings("Refresh Speed=" + std::to_string(speed) + "\n");
    TForm1& f = Create();
    Show();
    EXPECT_FALSE(f.Flags().firstRefresh);
    EXPECT_EQ(f.Timer_Refresh->Interval(), speed);
    EXPECT_EQ(f.TrackBar1->Position(), speed);
    EXPECT_TRUE(f.Timer_Refresh->Enabled());
  }
}

// The stored state marks the check box and the menu entry and puts the window on top, but the
// caption stays plain until the state is changed by hand.
TEST_F(StartupTest, StoredOnTopKeepsTheWindowOnTopButNotTheCaptionSuffix) {
  StoreSettings("On Top=1\n");
  SetApplicationTitle(QStringLiteral("Quarvelin"));
  TForm1& f = Create();
  EXPECT_TRUE(f.CheckBox1->Checked());
  EXPECT_TRUE(f.AlwaysOnTop1->isChecked());
  EXPECT_TRUE(f.StayOnTop());
  EXPECT_EQ(f.Caption(), QStringLiteral("Quarvelin XP 2.32"));
  EXPECT_EQ(ApplicationTitle(), QStringLiteral("Quarvelin XP 2.32"));

  Show();
  // The place is compared only once the window system has really shown the window; if that fails,
  // the test ends here.
  ASSERT_TRUE(WaitForExposed(f));
  EXPECT_TRUE(f.StayOnTop());
  EXPECT_EQ(f.pos(), QPoint(339, 300)) << "shown at its centred place";
  // The suffix comes with the next change of the state.
  f.AlwaysOnTop1->trigger();
  // The stored state was on, so the trigger before this one turned it off and this one turns it on
  // again, which brings the suffix.
  f.AlwaysOnTop1->trigger();
  EXPECT_EQ(f.Caption(), QStringLiteral("Quarvelin XP 2.32 - On Top"));
}

// Fading needs both the system's support and the stored choice; either one alone leaves the window
// opaque and usable at once. The case with neither is covered by the first test of the file.
TEST_F(StartupTest, FadingByTheSystemAndTheStoredChoice) {
  struct Case {
    const char* name;
    bool allowed;
    bool stored;
    bool fadesIn;
  };
  for (const Case& c : {Case{"allowed and chosen", true, true, true}, Case{"allowed, not chosen", true, false, false},
                        Case{"chosen, not allowed", false, true, false}}) {
    // A fresh machine for each case keeps the registry value and settings file of one from
    // reaching the next.
    ScriptedMachine machine;
    AddUsualDrives(machine.drives);
    // This version value is what makes the system "Windows XP" and allows fading; without it the
    // name stays "Unknown".
    if (c.allowed) machine.registry.Set(std::string(kNtVersionKey), std::string(kNtVersionValue), "5.1");
    if (c.stored) machine.files.files[kIniPath] = "[Options]\nAlphaBlend=1\n";
    TForm1 f(machine.services);

    EXPECT_EQ(f.Flags().alphaBlendAllowed, c.allowed) << c.name;
    EXPECT_EQ(f.Flags().alphaBlendOn, c.stored) << c.name;
    EXPECT_EQ(f.WindowsName(), c.allowed ? "Windows XP" : "Unknown") << c.name;
    EXPECT_EQ(f.Abenabled1->isEnabled(), c.allowed) << c.name << ": greyed where fading is not available";
    EXPECT_EQ(f.Abenabled1->isChecked(), c.stored) << c.name;
    // A window that fades in is disabled while it does so, and starts fully transparent at 0
    // instead of opaque at 255.
    EXPECT_EQ(f.Enabled(), !c.fadesIn) << c.name;
    EXPECT_EQ(f.Timer3->Enabled(), c.fadesIn) << c.name;
    EXPECT_EQ(f.AlphaBlendValue(), c.fadesIn ? 0 : 255) << c.name;
    EXPECT_TRUE(f.AlphaBlend()) << c.name;
    if (c.fadesIn) {
      EXPECT_EQ(f.Timer3->Interval(), 1) << c.name;
      EXPECT_EQ(f.Flags().fadeAlpha, 0) << c.name;
    }
    // A save writes the stored choice back unchanged, whether or not fading is available.
    f.Save_Button->click();
    // In the case that is not chosen there was no settings file before, so the entry found here
    // comes from the save.
    EXPECT_NE(machine.files.files[kIniPath].find("AlphaBlend=" + std::string(c.stored ? "1" : "0")), std::string::npos)
        << c.name;
  }
}

// Checks both outcomes: a stored place that is taken over at creation, even slightly above the
// screen, and one that is dropped at the showing.
TEST_F(StartupTest, StoredPlaceIsUsedWhereTheWindowFitsElseItIsCentredWhenFirstShown) {
  StoreSettings("Top=-5\nLeft=20\n");
  TForm1& placed = Create();
  EXPECT_EQ(QPoint(placed.Left(), placed.Top()), QPoint(20, -5)) << "part of the title bar stays on the screen";

  // Too low for the screen: the window comes up centred by its outer size, whatever Left says.
  StoreSettings("Top=700\nLeft=20\n");
  // The client height alone would end at 700 + 168 = 868, below the screen's 768.
  TForm1& f = Create();
  EXPECT_EQ(f.Top(), 300) << "left as creation set it until the showing";
  Show();
  // By the outer size as the window system knows it when the window appears.
  EXPECT_EQ(f.pos(), QPoint((1024 - f.Width()) / 2, (768 - f.Height()) / 2));
  // A stored Left of 20 would fit by itself, but the two coordinates are kept or dropped together.
  EXPECT_NE(f.Left(), 20);
}

// Each edge gets a pair of cases: the last place that fits and the one a pixel further.
TEST_F(StartupTest, TheFitTestCountsTheWindowsFrameToThePixel) {
  // The four sides differ, so a mix-up between them changes the sums: the frame adds 4 + 5 = 9 to
  // the width and 23 + 6 = 29 to the height.
  scripted.windows.frame = {4, 23, 5, 6};
  // Qt's geometry leaves out the frame, which is why the frame is added by hand below.
  const QSize inner = Create().geometry().size();  // menu and client, the details pane closed
  const int outerWidth = 4 + inner.width() + 5;
  const int outerHeight = 23 + inner.height() + 6;
  // With an inner width of 346 the outer width is 355: Left=669 ends exactly at 1024 and fits,
  // Left=670 ends at 1025 and does not.
  const struct {
    std::string place;
    bool fits;
  } cases[] = {
      {"Top=" + std::to_string(768 - outerHeight) + "\nLeft=20\n", true},
      {"Top=" + std::to_string(768 - outerHeight + 1) + "\nLeft=20\n", false},
      {"Top=20\nLeft=" + std::to_string(1024 - outerWidth) + "\n", true},
      {"Top=20\nLeft=" + std::to_string(1024 - outerWidth + 1) + "\n", false},
  };
  for (const auto& c : cases) {
    StoreSettings(c.place);
    TForm1& f = Create();
    Show();
    // Each case stores 20 in one coordinate, far from the centre, so a window left at its stored
    // place cannot pass for a centred one.
    const bool centred = f.pos() == QPoint((1024 - f.Width()) / 2, (768 - f.Height()) / 2);
    EXPECT_EQ(centred, !c.fits) << c.place;
  }
}

// The lowest 32-bit number stands in each coordinate once, where a careless sum or difference
// would leave the range of int. Top=-300 is the plain case, in contrast to the -5 that is accepted
// above.
TEST_F(StartupTest, StoredPlaceThatHidesTheTitleBarCentresTheWindow) {
  for (const char* place : {"Top=20\nLeft=-2147483648\n", "Top=-2147483648\nLeft=20\n", "Top=-300\nLeft=20\n"}) {
    StoreSettings(place);
    TForm1& f = Create();
    Show();
    EXPECT_EQ(f.pos(), QPoint((1024 - f.Width()) / 2, (768 - f.Height()) / 2)) << place;
  }
}

// The screen is smaller than the window, so plain centring would give negative coordinates: (300 -
// 346) / 2 = -23 and (150 - 168) / 2 = -9 even by the client size. Both become 0.
TEST_F(StartupTest, CentringNeverPlacesTheWindowAboveOrLeftOfTheScreen) {
  scripted.windows.screenWidth = 300;
  scripted.windows.screenHeight = 150;
  StoreSettings("Top=0\nLeft=0\n");
  TForm1& f = Create();
  Show();
  EXPECT_EQ(f.pos(), QPoint(0, 0));
}

// An unreadable file has to end in the same state as a missing one: level 90, the centred place
// and no refresh during creation.
TEST_F(StartupTest, ASettingsFileThatCannotBeReadGivesTheDefaults) {
  scripted.files.unreadable[kIniPath] = true;
  TForm1& f = Create();
  EXPECT_EQ(f.TrackBar2->Position(), 90);
  EXPECT_EQ(QPoint(f.Left(), f.Top()), QPoint(339, 300));
  EXPECT_EQ(scripted.drives.maskReads, 0);
}

}  // namespace
}  // namespace quarvelin::testing
