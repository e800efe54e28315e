// The main window, shown on a history that holds six hours of a drive filling up, shows that
// drive's forecast at once: asked of the real history helper at start, not after the first
// minute's sample.
#include <gtest/gtest.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <thread>

#include "../../linux/history/history_store.h"
#include "../main/main_window_fixture.h"
#include "drives/drive_history_key.h"
#include "linux/helper_history_keeper.h"

namespace quarvelin::testing {
namespace {

using namespace std::chrono_literals;

#if defined(QUARVELIN_HISTORY_HELPER)
TEST(StartForecastTest, TheShownWindowShowsTheForecastTheHistoryHolds) {
  ScriptedMachine scripted;
  AddUsualDrives(scripted.drives);
  std::vector<Drive> listed;
  CollectDrives(scripted.drives, listed, false, false);
  ASSERT_GE(listed.size(), 2u);
  const std::string key = DriveHistoryKey(listed[1]);
  HistoryStore store;
  // D: (100 GiB, 75 GiB available now) filled 1 GiB an hour for six hours, sampled every 5 minutes.
  const std::int64_t now = kStartTime + kDay;
  for (std::int64_t ago = 6 * kHour; ago > 0; ago -= 5 * kMinute) {
    store.now = now - ago;
    const DriveSpace space{key, static_cast<std::uint64_t>(100 * kGiB),
                           static_cast<std::uint64_t>(75 * kGiB + ago * kGiB / kHour)};
    store.History().Record(std::span<const DriveSpace>(&space, 1));
  }
  HelperHistoryKeeper history(QUARVELIN_HISTORY_HELPER, store.Folder(), HelperHistoryKeeper::kDefaultAnswerLimit,
                              [now] { return now; });
  scripted.services.history = &history;
  TForm1 form(scripted.services);
  form.Timer1->Stop();

  const auto shown = std::chrono::steady_clock::now();
  form.show();
  ASSERT_TRUE(WaitForExposed(form));
  form.ListView1->SetSelected(1, true);
  const QString expected = QStringLiteral("At this rate full in about 3 days");
  const auto bound = shown + 20s;  // a generous wait for the answer; the time taken is printed
  while (form.Gauge1->toolTip() != expected && std::chrono::steady_clock::now() < bound) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(10ms);
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - shown);
  std::printf("the forecast was shown %lld ms after the window\n", static_cast<long long>(took.count()));
  EXPECT_EQ(form.Gauge1->toolTip(), expected);
  EXPECT_EQ(history.QueuedSamples(), 0u) << "nothing was recorded: the forecast came before the first sample";
}
#endif

}  // namespace
}  // namespace quarvelin::testing
