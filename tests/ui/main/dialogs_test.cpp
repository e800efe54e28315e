// The About and System Information windows opened from the main window's menu, and RefreshSI
// filling the latter from the main window's totals and the system's name.
#include <QApplication>
#include <memory>

#include "../sysinfo/modal_helpers.h"
#include "created_window_fixture.h"
#include "ui/sysinfo/about_window.h"
#include "ui/sysinfo/system_information_window.h"

namespace quarvelin::testing {
namespace {

// Checks how the main window fills and opens the About and System Information windows. SetUp
// creates the main window first, then the other two, whose hooks call back into it, and joins them
// with AttachWindows. A menu entry only queues the opening, so a test first registers what to do
// inside the modal loop, then triggers the entry and then calls RunQueuedOpening, during which the
// window opens, the registered step runs and its click closes the window again.
class DialogsTest : public CreatedWindowTest {
 protected:
  void SetUp() override {
    CreatedWindowTest::SetUp();
    scripted.version.SetPlatformId(kPlatformLinux);
    scripted.windows.screenWidth = 1280;
    scripted.windows.screenHeight = 1024;
    Create();
    about = std::make_unique<TForm2>();
    systemInformation = std::make_unique<TForm3>(
        SystemInformationHooks{[this] { form->RefreshSI(); }, [this] { return form->RefreshSpeed(); }});
    form->AttachWindows(*about, *systemInformation);
  }

  // Members of a derived class are destroyed before those of its base, so both windows go while
  // the main window their hooks call still exists.
  std::unique_ptr<TForm2> about;
  std::unique_ptr<TForm3> systemInformation;
};

TEST_F(DialogsTest, RefreshSIWritesTheLatestTotalsAndTheSystemsName) {
  Form1().RefreshData();
  Form1().RefreshSI();
  TForm3& si = *systemInformation;
  EXPECT_EQ(Form1().WindowsName(), "Debian GNU/Linux 12");
  EXPECT_EQ(si.Label6->text(), QStringLiteral("Debian GNU/Linux 12"));
  EXPECT_EQ(si.ListView1->SubItem(0, 0), QStringLiteral("Debian GNU/Linux 12"));
  EXPECT_EQ(si.ListView1->SubItem(3, 0), QStringLiteral("1280 x 1024"));
  EXPECT_EQ(si.ListView1->SubItem(8, 0), QStringLiteral("143 360 MB  (140 GB)"));  // C: and D:, not E:
  // C: has 30 of 40 GB used and D: 25 of 100, so 55 of 140 GB are in use, or 39.3 %, shown as 39.
  EXPECT_EQ(si.ListView1->SubItem(11, 0), QStringLiteral("39 %"));
  EXPECT_EQ(si.Gauge1->Value(), 39);

  // The totals as the latest refresh left them: none of RefreshSI's own.
  const int passes = scripted.drives.maskReads;
  // With D: gone, a new pass over the drives would lower the total, so the unchanged 140 GB below
  // shows that RefreshSI reused the earlier figures.
  scripted.drives.Remove('D');
  Form1().RefreshSI();
  EXPECT_EQ(scripted.drives.maskReads, passes);
  EXPECT_EQ(si.ListView1->SubItem(8, 0), QStringLiteral("143 360 MB  (140 GB)"));
}

TEST(DialogsBeforeAttach, RefreshSIBeforeTheOtherWindowsExistDoesNothing) {
  ScriptedMachine scripted;
  TForm1 alone(scripted.services);
  const int memoryReads = scripted.system.memoryReads;
  alone.RefreshSI();
  alone.SystemInformation1->trigger();
  alone.AboutQuarvelin1->trigger();
  // Runs whatever the two entries may have queued; without it a wrongly queued opening would go
  // unnoticed by the checks below.
  RunQueuedOpening();
  EXPECT_EQ(scripted.system.memoryReads, memoryReads) << "no figures taken for a window that does not exist";
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  for (const QWidget* window : QApplication::topLevelWidgets())
    EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
}

TEST_F(DialogsTest, SystemInformationOpensFilledAndCentredOverTheMainWindow) {
  Show();
  ASSERT_TRUE(WaitForExposed(Form1()));
  Form1().SetPlace(200, 150);
  QRect seen;
  QString name;
  // Registered before the trigger because the modal loop holds up the test's own code until the
  // window closes; place and name have to be taken inside it, while the window is open.
  WhenModalLoopRuns(*systemInformation, [&] {
    seen = systemInformation->frameGeometry();
    name = systemInformation->Label6->text();
    systemInformation->Button1->click();
  });
  Form1().SystemInformation1->trigger();
  EXPECT_TRUE(name.isEmpty()) << "the activation returns before the window opens";
  RunQueuedOpening();
  EXPECT_FALSE(systemInformation->isVisible());
  EXPECT_EQ(name, QStringLiteral("Debian GNU/Linux 12"));
  const QRect main = Form1().frameGeometry();
  EXPECT_EQ(seen.left(), main.left() + (main.width() - seen.width()) / 2);
  EXPECT_EQ(seen.top(), main.top() + (main.height() - seen.height()) / 2);
}

TEST_F(DialogsTest, AboutOpensCentredOverTheMainWindowAsOftenAsAsked) {
  Show();
  ASSERT_TRUE(WaitForExposed(Form1()));
  // The second round starts with the window left at 0, 0 by the first, so it passes only if the
  // window is centred at each opening, not just once.
  for (int opening = 0; opening < 2; ++opening) {
    QRect seen;
    WhenModalLoopRuns(*about, [&] {
      seen = about->frameGeometry();
      about->move(0, 0);  // moved by the user before closing
      about->Button1->click();
    });
    Form1().AboutQuarvelin1->trigger();
    RunQueuedOpening();
    const QRect main = Form1().frameGeometry();
    EXPECT_EQ(seen.left(), main.left() + (main.width() - seen.width()) / 2) << opening;
    EXPECT_EQ(seen.top(), main.top() + (main.height() - seen.height()) / 2) << opening;
    EXPECT_FALSE(about->isVisible());
  }
}

}  // namespace
}  // namespace quarvelin::testing
