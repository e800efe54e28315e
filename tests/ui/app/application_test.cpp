// Start-up: the application's title, the three windows created in order with only the main window
// to be shown (the other two after its first paint), a refresh while the main window is created,
// and the loop ending with the main window.
#include "app/application.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <functional>
#include <vector>

#include "../sysinfo/modal_helpers.h"
#include "scripted_machine.h"
#include "ui/controls/application_title.h"
#include "ui/main/form1.h"
#include "ui/sysinfo/about_window.h"
#include "ui/sysinfo/system_information_window.h"
#include "ui_events.h"

namespace quarvelin::testing {
namespace {

const std::string kIniPath = "/opt/quarvelin/quarvelin.ini";

// A drive table that tells when a refresh reads it.
struct ProbedDrives : ScriptedDriveSystem {
  // Runs before the mask is built, so a test can record what exists at the very moment of the
  // read. Left empty, it is skipped.
  std::function<void()> onRead;
  std::uint32_t LogicalDrives() override {
    if (onRead) onRead();
    return ScriptedDriveSystem::LogicalDrives();
  }
};

// Quit requests through a pipe, as the signal handler delivers them.
class PipeQuitRequests : public QuitRequests {
 public:
  // Both ends are non-blocking, so Take can read until the pipe is empty without hanging there. If
  // the pipe cannot be made, both ends are -1 and the expectation in Request fails.
  PipeQuitRequests() {
    if (pipe2(ends_, O_CLOEXEC | O_NONBLOCK) != 0) ends_[0] = ends_[1] = -1;
  }
  ~PipeQuitRequests() override {
    close(ends_[0]);
    close(ends_[1]);
  }
  PipeQuitRequests(const PipeQuitRequests&) = delete;
  PipeQuitRequests& operator=(const PipeQuitRequests&) = delete;

  void Request() { EXPECT_EQ(write(ends_[1], "q", 1), 1); }
  int ReadableFd() const override { return ends_[0]; }
  // Drains the pipe, so requests that pile up count as one: after three calls of Request the first
  // Take gives true and the next gives false.
  bool Take() override {
    char byte = 0;
    bool taken = false;
    while (read(ends_[0], &byte, 1) == 1) taken = true;
    return taken;
  }

 private:
  int ends_[2];
};

// Ends the loop with a failure when the test has not ended it within a few seconds.
void GuardTheLoop(QTimer& guard) {
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, qApp, [] {
    ADD_FAILURE() << "the loop did not end";
    QCoreApplication::exit(1);
  });
  // The timer belongs to the calling test and has to live until Run returns; destroying it cancels
  // the timeout.
  guard.start(10000);
}

// Puts the probed drive table into the machine in place of scripted.drives. Tests must therefore
// add drives to, and count reads on, the fixture's own table, since nothing here fills or reads
// the other one.
class ApplicationTest : public ::testing::Test {
 protected:
  ApplicationTest() {
    // The LL suffix is needed: 40 << 30 does not fit in a 32-bit int.
    drives.Add({'C', kDriveFixed, kEntryFound, 40LL << 30, 10LL << 30, "SYSTEM", "ext4", 0x1234ABCD});
  }

  ScriptedMachine scripted;
  ProbedDrives drives;
  // Declared last because members are initialised in order of declaration and this one is built
  // from the two above. The file service is passed twice, for two parameters.
  Machine machine{drives,           scripted.registry, scripted.version, scripted.system,
                  scripted.windows, scripted.media,    scripted.files,   scripted.files};
};

TEST_F(ApplicationTest, TitleIsSetBeforeTheWindowsAndReplacedByTheMainWindowsCaption) {
  Application application(machine);
  application.Initialize();
  EXPECT_EQ(ApplicationTitle(), QStringLiteral("Quarvelin"));
  EXPECT_EQ(application.Form1(), nullptr);

  application.CreateForms();
  EXPECT_EQ(ApplicationTitle(), QStringLiteral("Quarvelin XP 2.32"));
  ASSERT_NE(application.Form1(), nullptr);
  EXPECT_EQ(application.Form2(), nullptr) << "made after the main window's first paint";
  EXPECT_EQ(application.Form3(), nullptr);
  // The window is never shown in this test, so no paint will come to finish the creation; the call
  // does it directly.
  application.Form1()->CompleteCreation();
  ASSERT_NE(application.Form2(), nullptr);
  ASSERT_NE(application.Form3(), nullptr);
  EXPECT_FALSE(application.Form1()->isVisible()) << "shown by Run";
  EXPECT_FALSE(application.Form2()->isVisible());
  EXPECT_FALSE(application.Form3()->isVisible());
  // The probed table forwards to the scripted one, which does the counting, so the count covers
  // reads through the machine.
  EXPECT_EQ(drives.maskReads, 0) << "no refresh before the main window is shown";
}

TEST_F(ApplicationTest, AStoredWarningLevelRefreshesWhileTheMainWindowIsCreatedBeforeTheOthersExist) {
  // The settings are in place before the application exists, so start-up finds the stored level
  // whenever it reads the file.
  scripted.files.files[kIniPath] = "[Options]\nWarning Level=75\n";
  Application application(machine);
  application.Initialize();
  struct Seen {
    bool form1, form2, form3;
  };
  std::vector<Seen> seen;
  // Set after Initialize, so only reads made from CreateForms on are recorded. The three window
  // pointers are sampled inside the read, since afterwards the main window would already be there.
  drives.onRead = [&] {
    seen.push_back({application.Form1() != nullptr, application.Form2() != nullptr, application.Form3() != nullptr});
  };
  application.CreateForms();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0].form1) << "still being created";
  EXPECT_FALSE(seen[0].form2);
  EXPECT_FALSE(seen[0].form3);
  EXPECT_EQ(application.Form1()->ListView1->RowCount(), 1);
  EXPECT_EQ(application.Form1()->TrackBar2->Position(), 75);
}

TEST_F(ApplicationTest, TheSystemInformationWindowReachesTheMainWindowsRefreshAndSlider) {
  scripted.files.files[kIniPath] = "[Options]\nRefresh Speed=3000\n";
  Application application(machine);
  application.Initialize();
  application.CreateForms();
  application.Form1()->CompleteCreation();
  // Without Run there is no first refresh, so it is made by hand before the other window takes
  // over the main window's data.
  application.Form1()->RefreshData();
  application.Form3()->RunRefreshSI();
  EXPECT_EQ(application.Form3()->Label6->text(), QString::fromStdString(application.Form1()->WindowsName()));
  // The drive of 40LL << 30 bytes is 40 GB, and 40 * 1024 gives 40 960 MB.
  EXPECT_EQ(application.Form3()->ListView1->SubItem(8, 0), QStringLiteral("40 960 MB  (40 GB)"));

  // Its timer takes the refresh slider's period when it is shown.
  WhenModalLoopRuns(*application.Form3(), [&] {
    EXPECT_EQ(application.Form3()->Timer1->Interval(), 3000);
    application.Form3()->Button1->click();
  });
  // What to do inside the modal loop has to be set up before this, because once the window is open
  // the test does not get control back until something closes it.
  application.Form1()->SystemInformation1->trigger();
  RunQueuedOpening();
  EXPECT_FALSE(application.Form3()->isVisible());
}

TEST_F(ApplicationTest, RunShowsTheMainWindowWithItsFirstRefreshAndEndsWhenItCloses) {
  Application application(machine);
  application.Initialize();
  application.CreateForms();
  TForm1& main = *application.Form1();
  bool shownAndFilled = false;
  // Queued before Run but fired only by its loop, so it sees the state after Run has shown and
  // filled the window. One row stands for the one drive of the fixture.
  QTimer::singleShot(0, &main, [&] { shownAndFilled = main.isVisible() && main.ListView1->RowCount() == 1; });
  // The other two windows follow the first paint, hidden.
  bool othersHidden = false;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, &main, [&] {
    // Form2 is null until the creation is completed after the first paint, so the timer looks
    // again every 10 ms until then.
    if (application.Form2() == nullptr) return;
    look.stop();
    othersHidden = !application.Form2()->isVisible() && !application.Form3()->isVisible();
    // Escape sent to the list closes the main window, which is what lets Run return.
    KeyClick(main.ListView1, Qt::Key_Escape);
  });
  look.start(10);
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, qApp, [] {
    ADD_FAILURE() << "the loop did not end with the main window";
    QCoreApplication::exit(1);
  });
  guard.start(10000);

  EXPECT_EQ(application.Run(), 0);
  EXPECT_TRUE(shownAndFilled);
  EXPECT_TRUE(othersHidden);
  EXPECT_FALSE(main.isVisible());
}

TEST_F(ApplicationTest, AQuitRequestClosesTheMainWindowAtOnceAndEndsTheLoop) {
  Application application(machine);
  application.Initialize();
  application.CreateForms();
  PipeQuitRequests requests;
  application.EndOnRequests(requests);
  TForm1& main = *application.Form1();
  // The timer fires only once the loop runs, so the request reaches a running application and not
  // one still starting.
  QTimer::singleShot(0, &main, [&] { requests.Request(); });
  QTimer guard;
  GuardTheLoop(guard);

  EXPECT_EQ(application.Run(), 0);
  EXPECT_FALSE(main.isVisible());
  EXPECT_EQ(main.windowOpacity(), 1.0) << "no fade-out";
  // The pipe was emptied while the loop ran, so a further Take finds no byte. A true here would
  // mean that the loop ended for another reason.
  EXPECT_FALSE(requests.Take()) << "the request was taken";
}

TEST_F(ApplicationTest, AQuitRequestEndsTheProgramWhileTheSystemInformationWindowIsOpen) {
  Application application(machine);
  application.Initialize();
  application.CreateForms();
  PipeQuitRequests requests;
  application.EndOnRequests(requests);
  TForm1& main = *application.Form1();
  // The callback below dereferences Form3, so the window has to exist before the loop starts and
  // cannot wait for the first paint.
  main.CompleteCreation();
  bool modalOpen = false;
  QTimer::singleShot(0, &main, [&] {
    // The request is made from within the modal window's own loop, which runs inside the one of
    // Run. Both loops have to end before Run can return, and modalOpen proves that the inner one
    // was reached.
    WhenModalLoopRuns(*application.Form3(), [&] {
      modalOpen = true;
      requests.Request();
    });
    main.SystemInformation1->trigger();
  });
  QTimer guard;
  GuardTheLoop(guard);

  EXPECT_EQ(application.Run(), 0);
  EXPECT_TRUE(modalOpen);
  EXPECT_FALSE(main.isVisible());
}

}  // namespace
}  // namespace quarvelin::testing
