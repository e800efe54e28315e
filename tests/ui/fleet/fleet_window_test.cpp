// The Other Machines window on the offscreen platform, with a scripted server giving the answers a
// real one gave (tests/unit/fleet/answers).
#include "ui/fleet/fleet_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <fstream>
#include <memory>
#include <sstream>

#include "recorded_fleet_answers.h"
#include "scripted_machine.h"

namespace quarvelin {
namespace {

// A key into the scripted machine's files. The window is given the same path, so what a test
// stores under it is what the window reads.
constexpr const char* kSettings = "/home/user/.config/quarvelin/quarvelin.ini";

// Keeps each question until the test answers it.
struct ScriptedServer : PrometheusServer {
  // Every question is kept in order, but only the callback of the latest one waits for an answer.
  std::vector<PrometheusAsk> asked;
  std::function<void(PrometheusReply)> waiting;
  void Ask(const PrometheusAsk& ask, std::function<void(PrometheusReply)> done) override {
    asked.push_back(ask);
    waiting = std::move(done);
  }
  // The callback is taken out before it runs, so a question asked from within it is kept and not
  // wiped afterwards. A reply can thus be given only once per question.
  void Answer(PrometheusReply reply) { std::exchange(waiting, nullptr)(std::move(reply)); }
};

// The window is declared last and so destroyed first, while the machine and the server it uses
// still exist.
struct FleetWindowTest : ::testing::Test {
  testing::ScriptedMachine machine;
  ScriptedServer server;
  std::unique_ptr<FleetWindow> window;

  void SetUp() override {
    machine.services.prometheus = &server;
    machine.files.files[kSettings] =
        "[Options]\r\nWarning Level=85\r\n[Fleet]\r\nPrometheus URL=http://prom:9090/\r\nToken File=/t\r\n";
    window = std::make_unique<FleetWindow>(machine.services, kSettings, nullptr);
    window->show();
  }

  // Lets the answers be read (away from the window's thread) and shown.
  void Settle() {
    // Bounded at 20 seconds, so that an answer that is never read shows up as a failed expectation
    // and not as a test that hangs.
    QElapsedTimer waited;
    waited.start();
    while (window->Asking() && waited.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  }

  QTreeWidgetItem& Machine(int i) { return *window->Tree().topLevelItem(i); }
};

TEST_F(FleetWindowTest, ShowsEveryMachineThenItsDrivesTheMostUrgentFirst) {
  window->RefreshNow();
  ASSERT_EQ(server.asked.size(), 1u);
  // The settings have the address with a slash at its end; the question carries it without.
  EXPECT_EQ(server.asked[0].serverUrl, "http://prom:9090");
  EXPECT_EQ(server.asked[0].tokenFile, "/t");
  server.Answer({{}, false, testing::RecordedFleetAnswers()});
  Settle();
  QTreeWidget& tree = window->Tree();
  ASSERT_EQ(tree.topLevelItemCount(), 3);
  // Not answering first, then the machine with a drive over the level (88 % at 85), then the rest.
  EXPECT_EQ(Machine(0).text(0), "127.0.0.1:19109");
  EXPECT_EQ(Machine(0).text(3), "not answering");
  EXPECT_EQ(Machine(1).text(0), "127.0.0.1:19101");
  EXPECT_EQ(Machine(2).text(0), "localhost");
  ASSERT_EQ(Machine(1).childCount(), 2);
  QTreeWidgetItem& full = *Machine(1).child(1);
  EXPECT_EQ(full.text(0), "/tmp/fleetx/a");
  EXPECT_EQ(full.text(1), "8 MB");
  EXPECT_EQ(full.text(3), "88 %");
  // The flag beside the percentage marks a drive over the warning level: 88 % against the 85 in
  // the settings sets it. The drive checked on the last machine has it unset.
  EXPECT_TRUE(full.data(3, Qt::UserRole + 2).toBool());
  EXPECT_NE(full.text(4), "-");
  EXPECT_FALSE(Machine(2).child(1)->data(3, Qt::UserRole + 2).toBool());
  // The machine that does not answer is counted among the three, though it adds no drive. Only the
  // beginning is compared, as the time follows.
  EXPECT_TRUE(window->Status().startsWith("3 machines, 4 drives, at ")) << window->Status().toStdString();
}

TEST_F(FleetWindowTest, AServerThatStopsAnsweringIsSaidOnceInTheWindow) {
  window->RefreshNow();
  server.Answer({{}, false, testing::RecordedFleetAnswers()});
  Settle();
  window->RefreshNow();
  server.Answer({"it did not answer within 15 s", true, {}});
  // Read without Settle: a failed question has no answers to work through, so its status is there
  // as soon as Answer returns.
  const QString told = window->Status();
  EXPECT_TRUE(told.contains("does not answer: it did not answer within 15 s")) << told.toStdString();
  EXPECT_EQ(window->Tree().topLevelItemCount(), 3);  // kept, said not current
  window->RefreshNow();
  server.Answer({"Connection refused", false, {}});
  // The second failure has another reason, yet the first text stays. Only a good answer, as at the
  // end of this test, replaces it.
  EXPECT_EQ(window->Status(), told);
  for (QWidget* shown : QApplication::topLevelWidgets())
    EXPECT_EQ(qobject_cast<QMessageBox*>(shown), nullptr);  // no box
  window->RefreshNow();
  server.Answer({{}, false, testing::RecordedFleetAnswers()});
  Settle();
  EXPECT_TRUE(window->Status().startsWith("3 machines")) << window->Status().toStdString();
}

TEST_F(FleetWindowTest, WithoutAServerNothingIsAskedAndTheWindowSaysWhatToDo) {
  // The window was built with a server set. Changing the settings now has an effect because
  // RefreshNow reads them again.
  machine.files.files[kSettings] = "[Options]\r\nWarning Level=85\r\n";
  window->RefreshNow();
  EXPECT_TRUE(server.asked.empty());
  EXPECT_EQ(window->Status(), "No Prometheus server is set: choose Prometheus Server... below.");
}

}  // namespace
}  // namespace quarvelin
