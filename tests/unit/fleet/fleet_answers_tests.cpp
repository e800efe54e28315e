/*
 * Feeds recorded server answers, JSON in the Prometheus query format, to ReadFleet and checks the
 * machines and drives that come out. The answers are a list with one body per query, indexed by
 * FleetQuery; most tests copy the recorded list and replace single bodies to set up a case. A
 * reading carries either an error or a fleet, so the error is usually checked before the machines
 * are looked at.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fleet/fleet_queries.h"
#include "recorded_fleet_answers.h"

namespace quarvelin {
namespace {

// The mount filter that keeps everything; ReadFleet passes it two texts, the second being the file
// system.
bool EveryMount(std::string_view, std::string_view) { return true; }

// The pointer refers into the fleet's own vector, so it holds only while that fleet lives
// unchanged. Without a match it is null.
const FleetMachine* Named(const Fleet& fleet, std::string_view name) {
  for (const FleetMachine& machine : fleet.machines)
    if (machine.name == name) return &machine;
  return nullptr;
}

TEST(FleetAnswers, RecordedAnswersGiveEveryMachineAndItsDrives) {
  const FleetReading reading = ReadFleet(testing::RecordedFleetAnswers(), EveryMount);
  ASSERT_EQ(reading.error, "");
  const Fleet& fleet = reading.fleet;
  EXPECT_EQ(fleet.serverTime, 1797590214);
  // Two instances on 127.0.0.1 keep their ports; localhost is alone on its host.
  ASSERT_EQ(fleet.machines.size(), 3u);
  EXPECT_EQ(fleet.machines[0].name, "127.0.0.1:19101");
  EXPECT_EQ(fleet.machines[1].name, "127.0.0.1:19109");
  EXPECT_EQ(fleet.machines[2].name, "localhost");

  const FleetMachine& a = fleet.machines[0];
  EXPECT_TRUE(a.answering);
  ASSERT_EQ(a.drives.size(), 2u);
  EXPECT_EQ(a.drives[0].mountPoint, "/");
  const FleetDrive& tmp = a.drives[1];
  EXPECT_EQ(tmp.mountPoint, "/tmp/fleetx/a");
  EXPECT_EQ(tmp.fileSystem, "tmpfs");
  EXPECT_EQ(tmp.device, "tmpfs");
  EXPECT_EQ(tmp.size, 8388608);
  EXPECT_EQ(tmp.available, 1048576);
  // 1048576 of 8388608 is 12.5 % free, which rounds to the even 12 and leaves 88 % used.
  EXPECT_EQ(tmp.UsedShare(), 88);
  EXPECT_TRUE(tmp.files.has_value());
  EXPECT_FALSE(tmp.readOnly);
  // 1 MiB left at 10 bytes a second.
  EXPECT_EQ(tmp.forecast.state, FillState::kFilling);
  // 1048576 / 10 is 104857.6 seconds, given as the whole number 104858.
  EXPECT_EQ(tmp.forecast.fullInSeconds, 104858);
  // 10 bytes a second times 86400 seconds.
  EXPECT_DOUBLE_EQ(*tmp.forecast.fillBytesPerDay, 864000);

  const FleetMachine& down = fleet.machines[1];
  EXPECT_FALSE(down.answering);
  EXPECT_FALSE(down.silentSince.has_value());  // never answered
  EXPECT_TRUE(down.drives.empty());

  const FleetMachine* b = Named(fleet, "localhost");
  ASSERT_EQ(b->drives.size(), 2u);
  EXPECT_EQ(b->drives[0].forecast.state, FillState::kNotFilling);  // gaining space
  EXPECT_EQ(b->drives[1].forecast.state, FillState::kTooLittleHistory);
  // Two drives each on the first and the last machine; the silent one in between adds none.
  EXPECT_EQ(fleet.DriveCount(), 4u);
}

TEST(FleetAnswers, MountsTheLocalListLeavesOutAreLeftOut) {
  const FleetReading reading =
      ReadFleet(testing::RecordedFleetAnswers(),
                [](std::string_view, std::string_view fileSystem) { return fileSystem != "ext4"; });
  ASSERT_EQ(reading.error, "");
  for (const FleetMachine& machine : reading.fleet.machines)
    for (const FleetDrive& drive : machine.drives) EXPECT_EQ(drive.fileSystem, "tmpfs");
  // One tmpfs drive is left on each of the two answering machines, out of four drives in all.
  EXPECT_EQ(reading.fleet.DriveCount(), 2u);
}

// An up series over the last minutes: the points' values, a second apart, the last at `last`.
std::string UpAnswer(const std::vector<int>& values, double last) {
  std::string points;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) points += ',';
    // Points lie 15 seconds apart, counted back from the last: of three values the first is at
    // last - 30. The time is written as a number and the value as a quoted string, as this format
    // has them.
    points += "[" + std::to_string(last - static_cast<double>(values.size() - 1 - i) * 15) + ",\"" +
              std::to_string(values[i]) + "\"]";
  }
  return R"({"status":"success","data":{"resultType":"matrix","result":[{"metric":{"__name__":"up","instance":"web1:9100","job":"node"},"values":[)" +
         points + "]}]}}";
}

TEST(FleetAnswers, AMachineIsAnsweringOnlyWhileUpAndFresh) {
  constexpr double kNow = 1800000000;
  struct Case {
    const char* what;
    std::vector<int> values;
    double lastAt;
    bool answering;
    std::optional<std::int64_t> since;
  };
  // A last sample 15 seconds old still counts as answering and one 31 seconds old does not, even
  // if its value is 1; the machine is then silent since that sample. For 1, 1, 0, 0 ending at kNow
  // - 5, the last 1 lies two points back, so silence starts at kNow - 35. A series without a 1
  // gives no start.
  const Case cases[] = {
      {"up and scraped now", {1, 1, 1}, kNow - 5, true, std::nullopt},
      {"last sample one interval ago", {1, 1, 1}, kNow - 15, true, std::nullopt},
      {"no sample for over two intervals", {1, 1, 1}, kNow - 31, false, std::int64_t(kNow - 31)},
      {"down after being up", {1, 1, 0, 0}, kNow - 5, false, std::int64_t(kNow - 5 - 30)},
      {"down throughout", {0, 0}, kNow - 5, false, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<std::string> bodies = testing::RecordedFleetAnswers();
    // Ages are measured against the server's time, so it is set to kNow; the recorded time would
    // not fit these samples.
    bodies[static_cast<std::size_t>(FleetQuery::kServerTime)] =
        R"({"status":"success","data":{"resultType":"scalar","result":[1800000000,"1800000000"]}})";
    bodies[static_cast<std::size_t>(FleetQuery::kUp)] = UpAnswer(c.values, c.lastAt);
    // Emptied so that the start of the silence can only come from the up series.
    bodies[static_cast<std::size_t>(FleetQuery::kLastAnswered)] =
        R"({"status":"success","data":{"resultType":"vector","result":[]}})";
    const FleetReading reading = ReadFleet(bodies, EveryMount);
    ASSERT_EQ(reading.error, "") << c.what;
    // The series names the instance web1:9100; as the only one on its host it goes by web1.
    const FleetMachine* web1 = Named(reading.fleet, "web1");
    ASSERT_NE(web1, nullptr) << c.what;
    EXPECT_EQ(web1->answering, c.answering) << c.what;
    EXPECT_EQ(web1->silentSince, c.since) << c.what;
  }
}

TEST(FleetAnswers, ADownMachineIsSilentSinceItsLastAnswerOfTheDay) {
  std::vector<std::string> bodies = testing::RecordedFleetAnswers();
  // The time of the last answer is the sample's value, 1797580000. The number before it is the
  // time of the query itself and must not be taken instead.
  bodies[static_cast<std::size_t>(FleetQuery::kLastAnswered)] =
      R"({"status":"success","data":{"resultType":"vector","result":[{"metric":{"instance":"127.0.0.1:19109"},"value":[1797590214,"1797580000"]}]}})";
  const FleetReading reading = ReadFleet(bodies, EveryMount);
  const FleetMachine* down = Named(reading.fleet, "127.0.0.1:19109");
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(down->silentSince, 1797580000);
}

TEST(FleetAnswers, UnreadableAnswersAreOneErrorNeverAFleet) {
  struct Case {
    FleetQuery query;
    std::string body;
    std::string error;
  };
  // Each row spoils one answer and leaves the others as recorded. A status and an error of the
  // wrong JSON type fall back to the general message, while a readable error text is passed on.
  const Case cases[] = {
      {FleetQuery::kUp, "<html>502 Bad Gateway</html>", "the answer is not JSON"},
      {FleetQuery::kSize, R"({"status":"error","errorType":"bad_data","error":"parse error"})",
       "the server says: parse error"},
      {FleetQuery::kAvailable, R"({"status":5,"error":7})", "the server did not answer with success"},
      {FleetQuery::kServerTime, R"({"status":"success","data":{"resultType":"string","result":[1,"x"]}})",
       "the answer cannot be read: its result is not a vector"},
      {FleetQuery::kSize,
       R"({"status":"success","data":{"resultType":"vector","result":[{"metric":{"a":1},"value":[1,"2"]}]}})",
       "the answer cannot be read: a series in it is not readable"},
      {FleetQuery::kAvailable, R"({"status":"success","data":{"resultType":"vector","result":[{"value":[1,"many"]}]}})",
       "the answer cannot be read: a series in it is not readable"},
      {FleetQuery::kUp, R"({"status":"success"})", "the answer cannot be read: its data is missing"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> bodies = testing::RecordedFleetAnswers();
    bodies[static_cast<std::size_t>(c.query)] = c.body;
    const FleetReading reading = ReadFleet(bodies, EveryMount);
    EXPECT_EQ(reading.error, c.error) << c.body;
    // One bad answer is enough to drop all machines, though the remaining answers were readable.
    EXPECT_TRUE(reading.fleet.machines.empty()) << c.body;
  }
  // The answers that only add to the fleet may fail without losing it.
  std::vector<std::string> bodies = testing::RecordedFleetAnswers();
  // A broken fill rate is tolerated because the machines and their sizes do not depend on it.
  bodies[static_cast<std::size_t>(FleetQuery::kFillRate)] = "not json";
  EXPECT_EQ(ReadFleet(bodies, EveryMount).error, "");
  // A list shorter than the set of queries is refused as a whole.
  EXPECT_EQ(ReadFleet(std::vector<std::string>(3), EveryMount).error, "the server's answers are incomplete");
}

}  // namespace
}  // namespace quarvelin
