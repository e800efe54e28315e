// What screen readers are told: a name for every control, the gauge's value and what its colour
// means, only the pane that is shown, and the whole of every shortened text.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QFontMetrics>
#include <QGroupBox>
#include <QMenuBar>
#include <string>
#include <vector>

#include "desktop_fixture.h"
#include "ui/controls/bevel.h"
#include "ui/sysinfo/refresh_si.h"

namespace quarvelin::testing {
namespace {

// Asks Qt's accessibility interfaces for what assistive technology would receive, and compares it
// with the state of the real forms running on scripted drives and system data. Tests script their
// drives, start the application, open the window or pane they need, then query names,
// descriptions, values and states. Where data changes midway, a refresh has to run before the next
// query, because the texts are written during refreshes. Shortened texts are checked twice, once
// as drawn and once as told.
QAccessibleInterface& Accessible(QObject* object) {
  // Qt keeps the interface in its own cache and owns it, so callers only borrow the reference and
  // must not delete it.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
  EXPECT_NE(accessible, nullptr);
  return *accessible;
}

QString AccessibleName(QObject* object) { return Accessible(object).text(QAccessible::Name); }

class AccessibilityTest : public DesktopTest {};

TEST_F(AccessibilityTest, EveryControlIsNamedByItsCaptionOrTheCaptionBesideIt) {
  Start();
  struct Case {
    QObject* control;
    const char* name;
  };
  TForm1& f1 = Form1();
  TForm2& f2 = Form2();
  TForm3& f3 = Form3();
  // Controls without a caption of their own, such as lists, gauges, track bars and images, need a
  // name given to them, whereas buttons and the check box can use their own text. The same member
  // name can stand for different things on different forms, so each entry names its form.
  const std::vector<Case> cases = {
      {f1.ListView1, "Drives"},
      {f1.ListView2, "Total of all fixed drives"},
      {f1.TrackBar1, "Refresh (ms)"},
      {f1.TrackBar2, "Warning Level"},
      {f1.Button_Close, "Close"},
      {f1.Button_Details, "Details >>"},
      {f1.Save_Button, "Save"},
      {f1.CheckBox1, "On Top"},
      {f1.GroupBox1, "Disk Information"},
      {f1.Gauge1, "Utilization"},
      {f1.MainMenu1, "Menu"},
      {f1.Label1, "Total Space:"},
      {f2.Image1, "Quarvelin logo"},
      {f2.Button1, "Close"},
      {f2.Memo1, "About Quarvelin"},
      {f3.ListView1, "System and disks"},
      {f3.ListView2, "Memory"},
      {f3.Gauge1, "Disk Utilization"},
      {f3.Gauge2, "RAM Usage"},
      {f3.Gauge3, "Swap File Usage"},
      {f3.Image1, "Quarvelin logo"},
      {f3.Image2, "Hard disk"},
      {f3.Image3, "Memory chip"},
      {f3.Image4, "Swap file"},
      {f3.Button1, "Close"},
  };
  for (const Case& c : cases) EXPECT_EQ(AccessibleName(c.control), QString::fromUtf8(c.name)) << c.name;
  // The sliders' hints describe them, with their values.
  EXPECT_EQ(Accessible(f1.TrackBar1).text(QAccessible::Description), QStringLiteral("Refresh: 2000 ms"));
  // 2000 ms and 90 % are the values in force right after Start(), before any test step has moved a
  // slider.
  EXPECT_EQ(Accessible(f1.TrackBar2).text(QAccessible::Description), QStringLiteral("Warning Level: 90 %"));
}

TEST_F(AccessibilityTest, NoNamedControlOfAnyWindowIsLeftWithoutAnAccessibleName) {
  Start();
  Form3().RunRefreshSI();  // as opening it does: the system's name is written then
  for (Form* window : std::vector<Form*>{&Form1(), &Form2(), &Form3()}) {
    // findChildren() searches the whole tree below the client area, so controls nested in group
    // boxes are covered too, and a newly added named control is checked without being listed here.
    for (QWidget* control : window->Client()->findChildren<QWidget*>()) {
      const QString name = control->objectName();
      // Unnamed widgets and those with the qt_ prefix are Qt's own inner parts, such as the
      // viewports of scrolling views. A Bevel is skipped by its type.
      if (name.isEmpty() || name.startsWith(QStringLiteral("qt_")) || qobject_cast<Bevel*>(control)) continue;
      // A control kept hidden until it has something to say (the pane's note) is not presented.
      if (control->testAttribute(Qt::WA_WState_ExplicitShowHide) && control->isHidden()) continue;
      EXPECT_FALSE(AccessibleName(control).trimmed().isEmpty())
          << window->objectName().toStdString() << "." << name.toStdString();
    }
  }
}

TEST_F(AccessibilityTest, TheGaugeTellsItsValueAndWhetherTheWarningLevelIsReached) {
  Start();
  // 25 of 100 GiB are free, so 75 GiB are used and the gauge has to show 75 %.
  scripted.drives.Add({'C', kDriveFixed, kEntryFound, 100 * kGiB, 25 * kGiB, "SYSTEM", "ext4", 0x1234ABCD});
  ShowMainWindowOpen();
  QAccessibleInterface& gauge = Accessible(Form1().Gauge1);
  EXPECT_EQ(gauge.role(), QAccessible::ProgressBar);
  QAccessibleValueInterface* value = gauge.valueInterface();
  ASSERT_NE(value, nullptr);

  struct Case {
    int level;
    const char* description;
  };
  // The levels sit around the gauge's 75: level 75 counts as reached because equality is enough,
  // 76 is one above and so not reached, and 20 is far exceeded. The value must stay 75 throughout,
  // since only the description depends on the level.
  for (const Case& c : {Case{75, "At or above the warning level of 75 %"}, Case{76, "Below the warning level of 76 %"},
                        Case{20, "At or above the warning level of 20 %"}}) {
    Form1().TrackBar2->SetPosition(c.level);  // refreshes at once
    EXPECT_EQ(value->currentValue().toInt(), 75) << c.level;
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 100);
    EXPECT_EQ(gauge.text(QAccessible::Value), QStringLiteral("75%"));
    EXPECT_EQ(gauge.text(QAccessible::Description), QString::fromUtf8(c.description)) << c.level;
  }

  // For all fixed drives together the warning level plays no part.
  ClickRow(*Form1().ListView2, 0);
  // The gauge now shows the total, so the description left by the last level, 20 %, has to be
  // emptied and not merely kept.
  EXPECT_TRUE(gauge.text(QAccessible::Description).isEmpty());
}

TEST_F(AccessibilityTest, TheClosedDetailsPaneIsNotExposed) {
  Start();
  Form1().show();
  ASSERT_TRUE(WaitForExposed(Form1()));
  // Both the group box and a label inside it are asked, because a reader can reach the child
  // directly and it must not be announced while its pane is closed.
  EXPECT_TRUE(Accessible(Form1().GroupBox1).state().invisible);
  EXPECT_TRUE(Accessible(Form1().Label5).state().invisible);

  Form1().Button_DetailsClick(Form1().Button_Details);  // starts the slide
  // The test calls the timer handler itself, so one call is exactly one step of the slide and
  // nothing depends on real time. The loops below end when the handler disables the timer at the
  // end of the slide.
  Form1().Timer1Timer(Form1().Timer1);
  EXPECT_FALSE(Accessible(Form1().GroupBox1).state().invisible) << "shown as soon as it slides into view";
  while (Form1().Timer1->Enabled()) Form1().Timer1Timer(Form1().Timer1);
  EXPECT_FALSE(Accessible(Form1().Label5).state().invisible);

  Form1().Button_DetailsClick(Form1().Button_Details);
  while (Form1().Timer1->Enabled()) Form1().Timer1Timer(Form1().Timer1);
  // Checks that the slide back really finished at the closed height before asking whether the pane
  // is hidden again.
  EXPECT_EQ(Form1().ClientHeight(), TForm1::kClosedClientHeight);
  EXPECT_TRUE(Accessible(Form1().GroupBox1).state().invisible);
}

TEST_F(AccessibilityTest, ALongMountPointIsShortenedInItsMiddleKeepingTheLetterAndTheKind) {
  const std::string deep = "/mnt/some/deep/folder/of/a/tool/that/keeps/its/scratch/files/here";
  scripted.drives.Remove('D');
  scripted.drives.Remove('E');
  // The mount point takes the place of the volume name in the heading, and the long path is what
  // makes the text too wide for Label11.
  scripted.drives.Add({'C', kDriveRamDisk, kEntryFound, 1 * kGiB, 1 * kGiB / 2, deep, "tmpfs", 0x1234ABCD});
  Start();
  ShowMainWindowOpen();
  const Label& heading = *Form1().Label11;
  // Builds the unshortened heading as letter, path in brackets and kind. The drawn text must keep
  // its start and its end, while the accessible name must equal this string in full.
  const QString whole = QStringLiteral("C: (") + QString::fromStdString(deep) + QStringLiteral(") - RAM Disk");
  EXPECT_TRUE(heading.text().startsWith(QStringLiteral("C: (/mnt/"))) << heading.text().toStdString();
  EXPECT_TRUE(heading.text().endsWith(QStringLiteral("/here) - RAM Disk"))) << heading.text().toStdString();
  EXPECT_TRUE(heading.text().contains(QChar(0x2026))) << "an ellipsis where the middle was";
  // Measured with the label's own font, so the shortened text has to fit in pixels and not just in
  // a number of characters.
  EXPECT_LE(heading.fontMetrics().horizontalAdvance(heading.text()), heading.width());
  EXPECT_EQ(AccessibleName(Form1().Label11), whole);
  EXPECT_TRUE(heading.toolTip().isEmpty()) << "the heading shows no hint";

  // A heading that fits is shown whole.
  scripted.drives.Add({'C', kDriveRamDisk, kEntryFound, 1 * kGiB, 1 * kGiB / 2, "/tmp", "tmpfs", 0x1234ABCD});
  // The label changes only when the data is read again; the accessible name must follow as well,
  // or readers would still hear the earlier long path.
  Form1().RefreshData();
  EXPECT_EQ(heading.text(), QStringLiteral("C: (/tmp) - RAM Disk"));
  EXPECT_EQ(AccessibleName(Form1().Label11), heading.text());
}

TEST_F(AccessibilityTest, ThePanesNoteIsReadWholeAndOnlyWhileItIsShown) {
  Start();
  ShowMainWindowOpen();
  Label& note = *Form1().DriveNote;
  EXPECT_TRUE(Accessible(&note).state().invisible) << "no note for C:";
  // An own level of 95 for the drive mounted at / gives the note something to say. The level is
  // stored first and the refresh comes after it, so the note is expected only from then on.
  Form1().Preferences().SetOwnLevel({"", "/"}, 95);
  Form1().RefreshData();
  EXPECT_FALSE(Accessible(&note).state().invisible);
  EXPECT_EQ(AccessibleName(&note), QStringLiteral("Warning level of this drive: 95 %"));
  EXPECT_EQ(Accessible(&note).role(), QAccessible::StaticText);
}

TEST_F(AccessibilityTest, ALongSystemNameIsShortenedAtItsEndWithTheWholeNameInTheHint) {
  Start();
  TForm3& f3 = Form3();
  const SystemInformationServices services{scripted.registry, scripted.version, scripted.system, scripted.windows};
  const std::string longName = "Debian GNU/Linux 12 (bookworm) with a very long derivative name";
  // Calls RefreshSI() directly so that the test can choose the system name, while the other values
  // still come from the scripted services.
  RefreshSI(f3, Form1().Totals(), longName, services);
  const QString whole = QString::fromStdString(longName);
  EXPECT_TRUE(f3.Label6->text().startsWith(QStringLiteral("Debian"))) << f3.Label6->text().toStdString();
  EXPECT_TRUE(f3.Label6->text().endsWith(QChar(0x2026)));
  EXPECT_LE(f3.Label6->fontMetrics().horizontalAdvance(f3.Label6->text()), f3.Label6->width());
  // Unlike the drive heading, which has no hint, this label offers the full name as its tool tip,
  // so sighted users can read the cut part too.
  EXPECT_EQ(f3.Label6->toolTip(), whole);
  EXPECT_EQ(AccessibleName(f3.Label6), whole);

  // Refreshing the same form with a name that fits proves that the earlier hint is removed and
  // does not linger from the long name.
  RefreshSI(f3, Form1().Totals(), "Debian GNU/Linux 12", services);
  EXPECT_EQ(f3.Label6->text(), QStringLiteral("Debian GNU/Linux 12"));
  EXPECT_TRUE(f3.Label6->toolTip().isEmpty());
}

}  // namespace
}  // namespace quarvelin::testing
