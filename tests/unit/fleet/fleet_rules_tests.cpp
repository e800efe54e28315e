/*
 * Checks the rules around a fleet that need no server answers: reading label selectors and placing
 * them in queries, naming machines, ordering them by urgency and judging whether a drive's figures
 * are plausible. A selector goes from text to matchers and from there to quoted text again, so
 * user input reaches a query only in rewritten form.
 */
#include <gtest/gtest.h>

#include "fleet/fleet.h"
#include "fleet/fleet_queries.h"
#include "fleet/label_selector.h"

namespace quarvelin {
namespace {

TEST(LabelSelector, ReadsMatchersAndWritesThemBackQuoted) {
  struct Case {
    std::string_view text;
    std::string written;  // empty: refused
  };
  // Accepted text comes back without spaces and with every value in double quotes: the backquoted
  // te"st is written as "te\"st". Anything after the closing brace, a bare value or an unknown
  // escape is refused.
  const Case cases[] = {
      {"", "{}"},
      {"{}", "{}"},
      {R"({job="node"})", R"({job="node"})"},
      {R"( { job = "node" , instance=~'db.*',env!~`te"st` } )", R"({job="node",instance=~"db.*",env!~"te\"st"})"},
      {R"({a!="x\\y\"z"})", R"({a!="x\\y\"z"})"},
      {R"({a="x\n"})", R"({a="x\n"})"},
      {R"({job="node"}) or vector(1)", ""},
      {R"({job="node"} or {a="b"})", ""},
      {R"({job=node})", ""},
      {R"({job="node")", ""},
      {R"({1a="x"})", ""},
      {R"({job=="x"})", ""},
      {R"({a="x\q"})", ""},
      {R"({a="x"}[5m])", ""},
      {R"(up{a="x"})", ""},
      {"{a=\"x\ny\"}", ""},
  };
  for (const Case& c : cases) {
    const ParsedLabelSelector parsed = ParseLabelSelector(c.text);
    if (c.written.empty()) {
      // Only that there is an error is checked, not its wording.
      EXPECT_NE(parsed.error, "") << c.text;
      continue;
    }
    ASSERT_EQ(parsed.error, "") << c.text;
    EXPECT_EQ(SelectorText(parsed.matchers), c.written) << c.text;
  }
}

TEST(LabelSelector, AValueCannotLeaveItsQuotesInTheQueries) {
  // A value that would close the selector and add a query of its own stays one value.
  const ParsedLabelSelector parsed = ParseLabelSelector(R"({job='a"} or up{b="'})");
  ASSERT_EQ(parsed.error, "");
  ASSERT_EQ(parsed.matchers.size(), 1u);
  EXPECT_EQ(parsed.matchers[0].value, R"(a"} or up{b=")");
  const std::vector<std::string> queries = FleetQueries(parsed.matchers);
  // The quotes inside the value are escaped, so the brace and the "or" behind them remain part of
  // one string.
  EXPECT_EQ(queries[static_cast<std::size_t>(FleetQuery::kSize)],
            R"(node_filesystem_size_bytes{job="a\"} or up{b=\""})");
  EXPECT_EQ(FleetSelectorProblem(ParseLabelSelector(R"({__name__="up"})").matchers),
            "the selector picks machines, so it cannot name series (__name__)");
  EXPECT_EQ(FleetSelectorProblem(parsed.matchers), "");
}

TEST(FleetRules, MachinesAreNamedByHostWhereItIsUnique) {
  std::vector<FleetMachine> machines(6);
  const char* instances[] = {"db1:9100", "web:9100", "web:9200", "[2001:db8::1]:9100", "plain", "10.0.0.5:9100"};
  for (std::size_t i = 0; i < machines.size(); ++i) machines[i].instance = instances[i];
  // Naming needs the whole list at once: web occurs with two ports, so both keep theirs, while
  // single hosts lose the port and an IPv6 address its brackets too.
  NameMachines(machines);
  EXPECT_EQ(machines[0].name, "db1");
  EXPECT_EQ(machines[1].name, "web:9100");
  EXPECT_EQ(machines[2].name, "web:9200");
  EXPECT_EQ(machines[3].name, "2001:db8::1");
  EXPECT_EQ(machines[4].name, "plain");
  EXPECT_EQ(machines[5].name, "10.0.0.5");
}

// With a size of 100 the percentage is exact. Only a given time until full marks the drive as
// filling.
FleetDrive DriveUsed(int percent, std::optional<std::int64_t> fullIn = std::nullopt) {
  FleetDrive drive;
  drive.mountPoint = "/";
  drive.size = 100;
  drive.available = 100 - percent;
  if (fullIn) {
    drive.forecast.state = FillState::kFilling;
    drive.forecast.fullInSeconds = fullIn;
  }
  return drive;
}

TEST(FleetRules, TheWorstMachinesComeFirst) {
  std::vector<FleetMachine> machines(5);
  machines[0].name = "a-calm";
  machines[0].drives = {DriveUsed(50, 30 * 24 * 3600)};
  machines[1].name = "b-filling";
  machines[1].drives = {DriveUsed(50, 20 * 3600)};
  machines[2].name = "c-full";
  machines[2].drives = {DriveUsed(50), DriveUsed(91)};
  machines[3].name = "d-silent";
  machines[3].answering = false;
  machines[4].name = "e-broken";
  machines[4].drives = {DriveUsed(10)};
  // At 10 % used, nothing but the unreachable drive can lift this machine above the calm ones.
  machines[4].drives[0].unreachable = true;
  SortWorstFirst(machines, 90);
  std::vector<std::string> order;
  for (const FleetMachine& machine : machines) order.push_back(machine.name);
  // One drive at 91 % is enough to make c-full urgent despite its other at 50 %. Of the two
  // filling machines, 20 hours comes before 30 days.
  EXPECT_EQ(order, (std::vector<std::string>{"d-silent", "c-full", "e-broken", "b-filling", "a-calm"}));
  // At a higher level the full drive is no longer urgent.
  SortWorstFirst(machines, 95);
  // 91 % is below 95, so c-full gives up its place and b-filling moves from index 3 to 2.
  EXPECT_EQ(machines[2].name, "b-filling");
}

TEST(FleetRules, OnlyPlausibleFiguresAreMeasurable) {
  FleetDrive drive = DriveUsed(97);
  EXPECT_EQ(drive.UsedShare(), 97);
  drive.available = 101;
  EXPECT_FALSE(drive.Measurable());
  drive.available = -1;
  EXPECT_FALSE(drive.Measurable());
  drive = DriveUsed(40);
  // A zero size must not be divided by: the share is 0 instead.
  drive.size = 0;
  EXPECT_FALSE(drive.Measurable());
  EXPECT_EQ(drive.UsedShare(), 0);
}

}  // namespace
}  // namespace quarvelin
