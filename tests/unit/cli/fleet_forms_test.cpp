#include "cli/fleet_forms.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/drive_view.h"
#include "cli/drives_options.h"

namespace quarvelin {
namespace {

ParsedDrivesOptions Parse(std::vector<std::string_view> arguments) { return ParseDrivesOptions(arguments); }

TEST(FleetOptions, FromTakesAServerUrlAndMatchASelector) {
  ParsedDrivesOptions parsed = Parse({"--from", "https://prom.example:9090/", "--match", R"({job="node"})", "--json"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.fromUrl, "https://prom.example:9090");
  ASSERT_EQ(parsed.options.matchers.size(), 1u);
  EXPECT_EQ(parsed.options.matchers[0].value, "node");

  struct Case {
    std::vector<std::string_view> arguments;
    std::string error;
  };
  const Case cases[] = {
      {{"--from", "ftp://x"}, "option --from: the server's URL must start with http:// or https:// and name a host"},
      {{"--from", "http://"}, "option --from: the server's URL must start with http:// or https:// and name a host"},
      {{"--from", "https://me:secret@prom"},
       "option --from: the server's URL may not hold a user or password: name a token file in the settings"},
      {{"--from", "http://prom/?x=1"}, "option --from: the server's URL may not hold a query or fragment"},
      {{"--from", "http://prom /"}, "option --from: the server's URL may not hold blanks or control characters"},
      {{"--match", "{a=\"b\"}"}, "option --match does nothing without --from"},
      {{"--from", "http://p", "--match", "{a=\"b\"} or vector(1)"},
       "option --match: nothing may follow the selector's '}'"},
      {{"--from", "http://p", "--match", "{__name__=\"up\"}"},
       "option --match: the selector picks machines, so it cannot name series (__name__)"},
      {{"--from", "http://p", "/srv"}, "--from takes no PATH"},
      {{"--from", "http://p", "-l"}, "option -l does nothing with --from"},
      {{"--from", "http://p", "--usage"}, "option --usage does nothing with --from"},
      {{"--from", "http://p", "--prometheus"}, "option --from does nothing with --prometheus"},
      {{"--from", "http://p", "--records"}, "option --from does nothing with --records"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.arguments).error, c.error) << c.arguments.front();
}

std::string Clock(std::int64_t seconds) { return "T" + std::to_string(seconds); }

FleetDrive Drive(std::string mountPoint, std::int64_t size, std::int64_t available, std::string type = "ext4") {
  FleetDrive drive;
  drive.mountPoint = std::move(mountPoint);
  drive.device = "/dev/sda1";
  drive.fileSystem = std::move(type);
  drive.size = size;
  drive.available = available;
  drive.free = available;
  return drive;
}

Fleet SmallFleet() {
  Fleet fleet;
  FleetMachine& db2 = fleet.machines.emplace_back();
  db2.name = "db2";
  db2.instance = "db2:9100";
  db2.drives = {Drive("/", 1000, 600), Drive("/var", 100 << 20, 3 << 20)};
  db2.drives[1].forecast = {FillState::kFilling, 1.0e6, 3 * 24 * 3600};
  FleetMachine& web1 = fleet.machines.emplace_back();
  web1.name = "web1";
  web1.instance = "web1:9100";
  web1.answering = false;
  web1.silentSince = 42;
  FleetMachine& web2 = fleet.machines.emplace_back();
  web2.name = "web2";
  web2.instance = "web2:9100";
  web2.drives = {Drive("/", 1000, 80), Drive("/tmp", 1000, 1000, "tmpfs")};
  return fleet;
}

TEST(FleetForms, TheTableLeadsWithTheMachineAndSaysWhoIsNotAnswering) {
  const Fleet fleet = SmallFleet();
  const FleetSurvey rows = FleetSurveyOf(fleet, {}, {"tmpfs"}, Clock);
  TableStyle style;
  style.columns = {"target", "fstype", "pcent", "fullin"};
  style.machines = rows.machines;
  style.notes = rows.notes;
  EXPECT_EQ(FormatTable(rows.survey, style),
            "Machine  Mounted on  File system  Use%  Full in\n"
            "db2      /           ext4          40%        -\n"
            "db2      /var        ext4          97%   3 days\n"
            "web1     not answering since T42\n"
            "web2     /           ext4          92%        -\n");
}

TEST(FleetForms, JsonNamesEachDrivesMachineAndTheMachinesThatDoNotAnswer) {
  const Fleet fleet = SmallFleet();
  const FleetSurvey rows = FleetSurveyOf(fleet, {"ext4"}, {}, Clock);
  const auto document = nlohmann::json::parse(FormatFleetJson(fleet, rows, {}));
  ASSERT_EQ(document["machines"].size(), 3u);
  EXPECT_EQ(document["machines"][1]["machine"], "web1");
  EXPECT_EQ(document["machines"][1]["answering"], false);
  EXPECT_EQ(document["machines"][1]["notAnsweringSince"], 42);
  ASSERT_EQ(document["drives"].size(), 3u);
  EXPECT_EQ(document["drives"][1]["machine"], "db2");
  EXPECT_EQ(document["drives"][1]["mountPoint"], "/var");
  EXPECT_EQ(document["drives"][1]["fullInSeconds"], 3 * 24 * 3600);
  EXPECT_EQ(document["drives"][2]["machine"], "web2");
}

TEST(FleetForms, TheCheckGivesOneStatusWorstFirst) {
  const Fleet fleet = SmallFleet();
  const FleetSurvey rows = FleetSurveyOf(fleet, {}, {}, Clock);
  const CheckReport report = CheckFleet(fleet, rows, {90, 95}, Clock);
  EXPECT_EQ(report.status, CheckStatus::kCritical);
  EXPECT_TRUE(
      report.text.starts_with("DRIVES CRITICAL - db2:/var 97% used, web1 not answering since T42, web2:/ 92% used |"))
      << report.text;
  EXPECT_NE(report.text.find("'db2:/var'=101711872B;"), std::string::npos) << report.text;

  Fleet calm;
  calm.machines.push_back(fleet.machines[0]);
  calm.machines[0].drives.resize(1);
  const CheckReport ok = CheckFleet(calm, FleetSurveyOf(calm, {}, {}, Clock), {90, 95}, Clock);
  EXPECT_EQ(ok.status, CheckStatus::kOk);
  EXPECT_TRUE(ok.text.starts_with("DRIVES OK - 1 drive on 1 machine |")) << ok.text;
}

}  // namespace
}  // namespace quarvelin
