// The main window with its drive history in a folder on a FUSE mount that never answers (a dead
// network home): the window goes on refreshing, the history is said paused once in the error box,
// and the Drive History window says so at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <chrono>
#include <thread>

#include "../../linux/drives/real_mounts.h"
#include "../main/main_window_fixture.h"
#include "linux/helper_history_keeper.h"
#include "ui/controls/handler_guard.h"
#include "ui/history/drive_history_window.h"

namespace quarvelin::testing {
namespace {

using namespace std::chrono_literals;

#if defined(QUARVELIN_FUSE_HANG_HELPER) && defined(QUARVELIN_HISTORY_HELPER)
TEST(HistoryOnDeadFolderTest, TheWindowGoesOnAndSaysTheHistoryPausedOnce) {
  if (!CanMountFuse()) GTEST_SKIP() << "needs root and /dev/fuse";
  TempFolder folder;
  FuseMount hang(folder, "home", QUARVELIN_FUSE_HANG_HELPER);
  ASSERT_TRUE(hang.Ready());
  const std::string state = hang.Target() + "/.local/state/quarvelin";
  std::vector<QString> shown;
  SetErrorBoxSink([&](const QString& message) { shown.push_back(message); });
  {
    ScriptedMachine scripted;
    AddUsualDrives(scripted.drives);
    HelperHistoryKeeper history(QUARVELIN_HISTORY_HELPER, state, 300ms);
    scripted.services.history = &history;
    TForm1 form(scripted.services);
    form.Timer_Refresh->Stop();
    form.RefreshData();

    form.RecordHistorySample();  // the minute's tick
    int passes = 0;
    const auto bound = std::chrono::steady_clock::now() + 20s;
    while (shown.empty() && std::chrono::steady_clock::now() < bound) {
      form.RefreshData();
      ++passes;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      std::this_thread::sleep_for(20ms);
    }
    const QString paused =
        QString::fromStdString("The drive history is paused: '" + state + "' did not answer within 1 second");
    EXPECT_EQ(shown, std::vector<QString>{paused});
    EXPECT_GT(passes, 1) << "the window refreshed while the history was held";
    EXPECT_EQ(form.ListView1->RowCount(), 3);

    for (int minute = 0; minute < 3; ++minute) {
      form.RecordHistorySample();
      form.RefreshData();
      QCoreApplication::processEvents();
    }
    EXPECT_EQ(shown.size(), 1u) << "said once, not every minute";
    EXPECT_EQ(history.QueuedSamples(), 4u) << "kept for a helper that can store them";

    form.ListView1->SetSelected(1, true);
    form.RefreshData();
    form.DriveHistoryClick();
    auto* opened = dynamic_cast<DriveHistoryWindow*>(form.findChild<QWidget*>(QStringLiteral("DriveHistory")));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->Summary().toStdString(), "The drive history is " + history.Status());
    opened->close();
  }
  SetErrorBoxSink(nullptr);
}
#endif

}  // namespace
}  // namespace quarvelin::testing
