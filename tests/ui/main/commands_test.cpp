// The commands: On Top from the check box and the menu, the two sliders, Smooth Movement and Alpha
// Blend, saving the settings (and failing to) and the CD tray.

#include <functional>
#include <sstream>
#include <vector>

#include "created_window_fixture.h"
#include "ui/controls/application_title.h"
#include "ui/controls/handler_guard.h"

namespace quarvelin::testing {
namespace {

// Works the main window's commands through its own controls, menu entries and mouse events, then
// reads the outcome back from the window and from the scripted machine: the settings text, the
// count of drive passes, the error messages. SetUp creates the window without showing it, and the
// tests that use the mouse show it and wait for it first. What a test changes on the scripted
// machine therefore comes after creation and acts on later commands only. The CD tray test stands
// apart: it builds its own machine around a media device that records what it is sent.
class CommandsTest : public CreatedWindowTest {
 protected:
  void SetUp() override {
    CreatedWindowTest::SetUp();
    Create();
  }
};

struct OnTopState {
  bool checkBox;
  bool menuMark;
  bool stayOnTop;
  QString caption;
  bool operator==(const OnTopState&) const = default;
};

// GoogleTest finds this by its name in the type's own namespace, so a failed comparison prints for
// example "111 Quarvelin XP 2.32 - On Top" instead of raw bytes.
void PrintTo(const OnTopState& s, std::ostream* out) {
  *out << s.checkBox << s.menuMark << s.stayOnTop << " " << s.caption.toStdString();
}

OnTopState OnTopOf(TForm1& form) {
  return {form.CheckBox1->Checked(), form.AlwaysOnTop1->isChecked(), form.StayOnTop(), form.Caption()};
}

const OnTopState kOnTop{true, true, true, "Quarvelin XP 2.32 - On Top"};
const OnTopState kNotOnTop{false, false, false, "Quarvelin XP 2.32"};

TEST_F(CommandsTest, CheckBoxAndMenuEntryGiveTheSameOnTopStateAndTheWindowKeepsItsPlace) {
  Show();
  ASSERT_TRUE(WaitForExposed(Form1()));
  Form1().SetPlace(100, 120);
  const QRect place = Form1().frameGeometry();
  ASSERT_EQ(OnTopOf(Form1()), kNotOnTop);

  // The order on, off, on, off alternates the sources so that the check box and the menu entry
  // each switch on once and off once, also from a state the other has set.
  const std::vector<std::pair<std::function<void()>, OnTopState>> steps = {
      {[&] { MouseClick(Form1().CheckBox1); }, kOnTop},
      {[&] { Form1().AlwaysOnTop1->trigger(); }, kNotOnTop},
      {[&] { Form1().AlwaysOnTop1->trigger(); }, kOnTop},
      {[&] { MouseClick(Form1().CheckBox1); }, kNotOnTop},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i].first();
    EXPECT_EQ(OnTopOf(Form1()), steps[i].second) << "step " << i;
    // Changing a Qt window's flags hides it until it is shown again and can move it, so
    // visibility, place and height are checked after each step, not just at the end.
    EXPECT_TRUE(Form1().isVisible()) << "step " << i;
    EXPECT_EQ(Form1().frameGeometry().topLeft(), place.topLeft()) << "step " << i;
    EXPECT_EQ(Form1().ClientHeight(), 168) << "step " << i;
  }
  EXPECT_EQ(ApplicationTitle(), QStringLiteral("Quarvelin XP 2.32")) << "the title stays as creation set it";
}

TEST_F(CommandsTest, RefreshSliderSetsItsHintAndPeriodAndRestartsTheCountOnlyOnADifferentPeriod) {
  Timer& refresh = *Form1().Timer_Refresh;
  ASSERT_TRUE(refresh.Enabled());
  // Creation has already started the timer, so only the difference counts: one more start for
  // 5000, one more for 6000, and none when 6000 is reported again.
  const int counts = refresh.StartCount();

  Form1().TrackBar1->SetPosition(5000);
  EXPECT_EQ(Form1().TrackBar1->toolTip(), QStringLiteral("Refresh: 5000 ms"));
  EXPECT_EQ(refresh.Interval(), 5000);
  EXPECT_EQ(refresh.StartCount(), counts + 1);

  // A key press moves it once, by a tick, and reports again on release: the repeat leaves the count alone.
  KeyClick(Form1().TrackBar1, Qt::Key_Right);
  EXPECT_EQ(refresh.Interval(), 6000);
  EXPECT_EQ(Form1().TrackBar1->toolTip(), QStringLiteral("Refresh: 6000 ms"));
  EXPECT_EQ(refresh.StartCount(), counts + 2);

  // The period runs on the refresh timer, which is not otherwise touched.
  refresh.SetInterval(6000);
  Form1().TrackBar1Change(Form1().TrackBar1);
  EXPECT_EQ(refresh.StartCount(), counts + 2);
}

TEST_F(CommandsTest, DraggingTheWarningSliderRefreshesOncePerMovementAndOnceAtTheEnd) {
  Show();
  ASSERT_TRUE(WaitForExposed(Form1()));
  // With the timer stopped, no tick can add a pass to the four counted below, and finding it
  // enabled at the end shows that a refresh started it.
  Form1().Timer_Refresh->Stop();
  Slider& slider = *Form1().TrackBar2;
  std::vector<int> levelsAtRefresh;
  QObject::connect(&slider, &Slider::Change, &Form1(), [&] { levelsAtRefresh.push_back(slider.Position()); });
  const int passesBefore = scripted.drives.maskReads;

  QPoint at = HandleCentre(slider);
  SendMouse(&slider, QEvent::MouseButtonPress, at, Qt::LeftButton);
  for (int step = 0; step < 3; ++step) {
    at.rx() -= 12;
    SendMouse(&slider, QEvent::MouseMove, at, Qt::LeftButton);
  }
  // The pointer has not moved since the third movement, so this last report carries the same
  // level, which is why entries 2 and 3 must be equal.
  SendMouse(&slider, QEvent::MouseButtonRelease, at, Qt::NoButton);

  ASSERT_EQ(levelsAtRefresh.size(), 4u) << "three movements and the end of the drag";
  EXPECT_LT(slider.Position(), 90);
  EXPECT_EQ(levelsAtRefresh[2], levelsAtRefresh[3]);
  EXPECT_EQ(scripted.drives.maskReads - passesBefore, 4) << "one refresh each time";
  EXPECT_EQ(slider.toolTip(), QStringLiteral("Warning Level: ") + QString::number(slider.Position()) + " %");
  EXPECT_TRUE(Form1().Timer_Refresh->Enabled()) << "each refresh starts the period afresh";

  // The gauge follows the level at once: C: is 75 % used.
  slider.SetPosition(75);
  // The level counts as reached when the usage equals it: 75 % used is red at a level of 75 and
  // blue at 76.
  EXPECT_EQ(Form1().Gauge1->Color(), QColor(255, 0, 0));
  slider.SetPosition(76);
  EXPECT_EQ(Form1().Gauge1->Color(), QColor(0, 0, 128));
}

TEST_F(CommandsTest, SmoothMovementAndAlphaBlendFlipTheirFlagAndTheirCheckMarkEachOnItsOwn) {
  struct Switch {
    const char* name;
    MenuEntry* entry;
    bool ProgramFlags::*flag;
  };
  for (const Switch& s : {Switch{"SmoothMovement1", Form1().SmoothMovement1, &ProgramFlags::smoothMovement},
                          Switch{"Abenabled1", Form1().Abenabled1, &ProgramFlags::alphaBlendOn}}) {
    // A reference to the window's own flag, not a copy, so the checks below see each change the
    // entry makes.
    bool& flag = Form1().Flags().*(s.flag);
    ASSERT_FALSE(flag) << s.name;
    ASSERT_FALSE(s.entry->isChecked()) << s.name;
    // A disabled entry ignores trigger(), so it is enabled whether or not this machine offers the
    // function.
    s.entry->setEnabled(true);
    s.entry->trigger();
    EXPECT_TRUE(flag) << s.name;
    EXPECT_TRUE(s.entry->isChecked()) << s.name;
    // Made to disagree, each still flips on its own.
    s.entry->SetChecked(false);
    // The flag is on and the mark has just been cleared, so one trigger must leave the flag off
    // and the mark set. Code that copied one from the other would end with both equal.
    s.entry->trigger();
    EXPECT_FALSE(flag) << s.name;
    EXPECT_TRUE(s.entry->isChecked()) << s.name;
  }
  EXPECT_TRUE(Form1().AlphaBlend()) << "nothing visible changes";
  EXPECT_EQ(Form1().AlphaBlendValue(), 255);
}

// The file's "Key=value" lines below its section heading, in file order.
std::vector<std::string> KeyLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // getline() stops at the line feed and leaves the carriage return of a CRLF ending. It is
    // removed before the test for an empty line, so that a blank CRLF line is dropped too.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() != '[') lines.push_back(line);
  }
  return lines;
}

TEST_F(CommandsTest, SaveWritesTheEightKeysInOrderEachTimeFromButtonAndMenu) {
  Form1().TrackBar1->SetPosition(3000);
  Form1().TrackBar2->SetPosition(80);
  Form1().SmoothMovement1->trigger();
  Form1().AlwaysOnTop1->trigger();
  // SetPlace takes left before top, while the file lists Top before Left: 40, 30 must be saved as
  // Top=30 and then Left=40.
  Form1().SetPlace(40, 30);
  Form1().Save_Button->click();
  ASSERT_TRUE(scripted.files.files.count(kIniPath));
  EXPECT_EQ(KeyLines(scripted.files.files[kIniPath]),
            (std::vector<std::string>{"Warning Level=80", "Refresh Speed=3000", "Details=0", "Smooth Movement=1",
                                      "On Top=1", "Top=30", "Left=40", "AlphaBlend=0"}));
  EXPECT_TRUE(scripted.files.files[kIniPath].starts_with("[Options]"));

  // Again from the menu, with the details pane open and nothing else changed: each key once.
  Form1().Button_Details->click();
  // Counted from after the click, so the difference is the menu's save alone. Writing key by key
  // would give eight replacements instead of one.
  const int writes = scripted.files.replaces;
  Form1().SaveSettings->trigger();
  EXPECT_EQ(scripted.files.replaces - writes, 1) << "one replacement of the file, also for unchanged values";
  EXPECT_EQ(KeyLines(scripted.files.files[kIniPath])[2], "Details=1");
  EXPECT_EQ(KeyLines(scripted.files.files[kIniPath]).size(), 8u);
}

TEST_F(CommandsTest, AFileThatCannotBeWrittenShowsItsPathInTheErrorBoxAndTheWindowGoesOn) {
  std::vector<QString> shown;
  SetErrorBoxSink([&](const QString& message) { shown.push_back(message); });
  scripted.files.writesBeforeFailure = 0;
  Form1().TrackBar2->SetPosition(70);

  Form1().Save_Button->click();
  Form1().SaveSettings->trigger();
  // The sink refers to the local vector, so it is taken out before the test ends; left in place, a
  // later error box would write to a destroyed object.
  SetErrorBoxSink(nullptr);

  const QString message = QStringLiteral("Unable to write to /opt/quarvelin/quarvelin.ini");
  EXPECT_EQ(shown, (std::vector<QString>{message, message}));
  EXPECT_FALSE(scripted.files.files.contains(kIniPath)) << "nothing written";
  EXPECT_EQ(Form1().TrackBar2->Position(), 70) << "the settings in memory stay";
}

TEST_F(CommandsTest, AnInstalledProgramSavesToTheUsersConfigurationFolder) {
  scripted.files.besideFolderWritable = false;
  Form1().TrackBar2->SetPosition(70);
  Form1().Save_Button->click();
  EXPECT_FALSE(scripted.files.files.contains(kIniPath));
  // This has to come before the lookup below, since operator[] on a map adds an empty entry for a
  // missing path and would hide that nothing was saved.
  ASSERT_TRUE(scripted.files.files.contains(scripted.files.userPath));
  EXPECT_EQ(KeyLines(scripted.files.files[scripted.files.userPath])[0], "Warning Level=70");

  std::vector<QString> shown;
  SetErrorBoxSink([&](const QString& message) { shown.push_back(message); });
  scripted.files.writesBeforeFailure = 0;
  Form1().Save_Button->click();
  SetErrorBoxSink(nullptr);
  EXPECT_EQ(shown, (std::vector<QString>{QString::fromStdString("Unable to write to " + scripted.files.userPath)}));
}

// A media device that notes how often the window had been painted when a command came.
class PaintingMediaCommand : public MediaCommand {
 public:
  std::function<int()> paintsSoFar;
  std::vector<std::pair<std::string, int>> commandsWithPaints;
  std::vector<const void*> callbackWindows;
  std::vector<unsigned> returnLengths;
  unsigned Send(const std::string& command, char* returnBuffer, unsigned returnLength,
                const void* callbackWindow) override {
    commandsWithPaints.emplace_back(command, paintsSoFar());
    callbackWindows.push_back(callbackWindow);
    // 999 marks a call that did pass a buffer, so one recorded 0 tells both that the buffer was
    // null and that its length was 0.
    returnLengths.push_back(returnBuffer == nullptr ? returnLength : 999);
    return 263;  // no CD device: the answer is not read
  }
};

class PaintCount : public QObject {
 public:
  explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    // False passes the event on to the widget; true would swallow it, and the widget would never
    // paint.
    return false;
  }
};

TEST(CdTrayTest, OpenAndCloseRepaintFirstThenSendTheirTextsWithTheMainWindowAndNoMessage) {
  ScriptedMachine scripted;
  AddUsualDrives(scripted.drives);
  PaintingMediaCommand media;
  Machine machine{scripted.drives, scripted.registry, scripted.version, scripted.system, scripted.windows,
                  media,           scripted.files,    scripted.files};
  TForm1 window(machine);
  window.show();
  ASSERT_TRUE(WaitForExposed(window));
  // Lets the paints caused by showing the window finish before counting starts, so that they are
  // not taken for the repaint a command makes.
  Wait(20);
  PaintCount paints(window.Client());
  PaintCount listPaints(window.ListView1->viewport());
  // Both the window's client area and a control that paints its own background.
  media.paintsSoFar = [&] { return std::min(paints.count, listPaints.count); };
  std::vector<QString> shown;
  SetErrorBoxSink([&](const QString& message) { shown.push_back(message); });

  window.Open1->trigger();
  window.Close2->trigger();
  SetErrorBoxSink(nullptr);

  ASSERT_EQ(media.commandsWithPaints.size(), 2u);
  EXPECT_EQ(media.commandsWithPaints[0].first, "Set cdaudio door open");
  EXPECT_GE(media.commandsWithPaints[0].second, 1) << "painted before the command";
  EXPECT_EQ(media.commandsWithPaints[1].first, "Set cdaudio door closed");
  EXPECT_GT(media.commandsWithPaints[1].second, media.commandsWithPaints[0].second)
      << "painted again before the second command";
  EXPECT_EQ(media.callbackWindows, (std::vector<const void*>{&window, &window}));
  EXPECT_EQ(media.returnLengths, (std::vector<unsigned>{0, 0})) << "no return buffer";
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(window.isVisible());
}

}  // namespace
}  // namespace quarvelin::testing
