/*
 * Builds one PromQL text per FleetQuery and turns the answers, in the same order, into machines
 * with drives. ReadFleet first reads who answers into a map of states and the listed mounts into a
 * map of drives; the later answers only fill in entries already there. Assemble then joins both
 * maps, and the machines are named and sorted. The order matters: sizes create the drives,
 * available bytes come before the fill rate that is divided into them, and names are set before
 * the sort by name.
 */
#include "fleet/fleet_queries.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <utility>

#include "fleet/prometheus_answer.h"

namespace quarvelin {
namespace {

constexpr double kSecondsPerDay = 24 * 3600;
constexpr double kUnknownScrapeInterval = 60;  // Prometheus' default scrape interval
// Five years: a drive that would take longer to fill is reported as not filling.
constexpr double kHorizonSeconds = 5.0 * 365 * 24 * 3600;

// Kept per instance while the answers are read. silentSince comes from the recent up samples or,
// failing that, from the answer that looks back a day.
struct MachineState {
  bool answering = false;
  std::optional<std::int64_t> silentSince;
};

using DriveKey = std::pair<std::string, std::string>;  // instance, mount point
using DriveMap = std::map<DriveKey, FleetDrive>;

// The pair orders drives by instance first and mount point second, which Assemble relies on.
DriveKey KeyOf(const AnsweredSeries& series) {
  return {std::string(LabelOf(series, "instance")), std::string(LabelOf(series, "mountpoint"))};
}

std::int64_t WholeBytes(double value) {
  // NaN, the infinities and negative values all become 0.
  if (!std::isfinite(value) || value < 0) return 0;
  // INT64_MAX is about 9.22e18, and llround has no defined result beyond it, so values from 9.2e18
  // up are capped before rounding.
  return value >= 9.2e18 ? INT64_MAX : static_cast<std::int64_t>(std::llround(value));
}

// The last value of each series, by drive, for the drives already known.
template <typename Apply>
void ForEachKnownDrive(const QueryAnswer& answer, DriveMap& drives, Apply apply) {
  for (const AnsweredSeries& series : answer.series) {
    if (series.points.empty()) continue;
    // A lookup that never inserts: mounts that ReadSizes left out stay out, whatever the other
    // answers say about them.
    const auto found = drives.find(KeyOf(series));
    if (found != drives.end()) apply(found->second, series.points.back().value);
  }
}

// The machine's state from its up samples of the last minutes: up now and sampled within two of
// its scrape intervals, else not answering since its last up sample of 1, if any.
MachineState StateOf(const std::vector<SeriesPoint>& points, double serverTime) {
  MachineState state;
  if (points.empty()) return state;
  const SeriesPoint& last = points.back();
  // The interval is the gap between the last two samples. Scraped every 15 s, a machine counts as
  // fresh for 30 s after its last sample; with a single sample the default of 60 s allows 120 s.
  const double interval = points.size() >= 2 ? last.time - points[points.size() - 2].time : kUnknownScrapeInterval;
  // At least one second, so that two samples with nearly the same time do not make the machine
  // stale at once.
  const bool fresh = serverTime - last.time <= 2 * std::max(interval, 1.0);
  state.answering = fresh && last.value == 1;
  if (state.answering) return state;
  // Searches from the newest sample back. When the last sample is 1 but too old, its own time is
  // the answer; when no sample is 1, silentSince stays unknown for ReadLastAnswered to fill.
  for (auto point = points.rbegin(); point != points.rend(); ++point) {
    if (point->value == 1) {
      state.silentSince = static_cast<std::int64_t>(point->time);
      break;
    }
  }
  return state;
}

void ReadMachines(const QueryAnswer& up, double serverTime,
                  std::map<std::string, MachineState, std::less<>>& machines) {
  for (const AnsweredSeries& series : up.series) {
    const std::string instance(LabelOf(series, "instance"));
    const MachineState state = StateOf(series.points, serverTime);
    auto [entry, added] = machines.try_emplace(instance, state);
    // The same machine in two jobs answers when either job reaches it.
    if (!added && state.answering) entry->second = state;
  }
}

void ReadSizes(const QueryAnswer& sizes, const MountListed& listed, DriveMap& drives) {
  for (const AnsweredSeries& series : sizes.series) {
    if (series.points.empty()) continue;
    const std::string_view mountPoint = LabelOf(series, "mountpoint");
    const std::string_view fileSystem = LabelOf(series, "fstype");
    if (LabelOf(series, "instance").empty() || mountPoint.empty() || !listed(mountPoint, fileSystem)) continue;
    auto [entry, added] = drives.try_emplace(KeyOf(series));
    // A second series for the same instance and mount point, with another device for example, is
    // ignored: the first one gives the size, device and type.
    if (!added) continue;
    FleetDrive& drive = entry->second;
    drive.device = LabelOf(series, "device");
    drive.fileSystem = fileSystem;
    drive.mountPoint = mountPoint;
    drive.size = WholeBytes(series.points.back().value);
    drive.available = -1;  // not measurable until its available bytes are read
  }
}

// The slope is that of the available bytes, so a filling drive has a negative one. At -1 000 000
// bytes/s and 86.4 GB (86 400 000 000 bytes) available, fillBytesPerDay is 86.4 GB and
// fullInSeconds is 86 400.
FillForecast ForecastOf(double availableBytesPerSecond, std::int64_t available) {
  FillForecast forecast;
  // Without a usable slope the forecast keeps its default state, which is distinct from setting
  // kNotFilling below.
  if (!std::isfinite(availableBytesPerSecond)) return forecast;
  forecast.fillBytesPerDay = -availableBytesPerSecond * kSecondsPerDay;
  forecast.state = FillState::kNotFilling;
  if (availableBytesPerSecond >= 0) return forecast;
  const double seconds = static_cast<double>(available) / -availableBytesPerSecond;
  // This also keeps a tiny slope, whose quotient can be huge, away from llround.
  if (seconds > kHorizonSeconds) return forecast;
  forecast.state = FillState::kFilling;
  forecast.fullInSeconds = std::llround(seconds);
  return forecast;
}

// Each answer read only when its turn comes and dropped after, so that a large fleet's answers
// are never all parsed at once.
class AnswerReader {
 public:
  // Holds only a view of the bodies, so they must outlive the reader.
  explicit AnswerReader(std::span<const std::string> bodies) : bodies_(bodies) {}
  // The enumerator's value is the index, so the bodies must be in FleetQuery's order. Each call
  // parses the body anew.
  QueryAnswer Read(FleetQuery query) const { return ReadQueryAnswer(bodies_[static_cast<std::size_t>(query)]); }

 private:
  std::span<const std::string> bodies_;
};

// Empty, or why there are no figures: without the available bytes no share can be told.
std::string ReadFigures(const AnswerReader& answers, DriveMap& drives) {
  // The only answer here whose error stops the reading. ReadQueryAnswer returns no series with an
  // error, so a failure in one of the others leaves its field at the default.
  const QueryAnswer available = answers.Read(FleetQuery::kAvailable);
  if (!available.error.empty()) return available.error;
  ForEachKnownDrive(available, drives, [](FleetDrive& d, double v) { d.available = WholeBytes(v); });
  ForEachKnownDrive(answers.Read(FleetQuery::kFree), drives, [](FleetDrive& d, double v) { d.free = WholeBytes(v); });
  ForEachKnownDrive(answers.Read(FleetQuery::kFiles), drives, [](FleetDrive& d, double v) { d.files = WholeBytes(v); });
  ForEachKnownDrive(answers.Read(FleetQuery::kFilesFree), drives,
                    [](FleetDrive& d, double v) { d.filesFree = WholeBytes(v); });
  ForEachKnownDrive(answers.Read(FleetQuery::kReadOnly), drives, [](FleetDrive& d, double v) { d.readOnly = v == 1; });
  // Two answers feed this flag, so it is only ever raised: a 0 in the second must not undo a 1
  // from the first.
  const auto unreachable = [](FleetDrive& d, double v) { d.unreachable = d.unreachable || v == 1; };
  ForEachKnownDrive(answers.Read(FleetQuery::kDeviceError), drives, unreachable);
  ForEachKnownDrive(answers.Read(FleetQuery::kOwnUnreachable), drives, unreachable);
  // Has to come after the available bytes, since ForecastOf divides what d.available holds by the
  // rate.
  ForEachKnownDrive(answers.Read(FleetQuery::kFillRate), drives,
                    [](FleetDrive& d, double v) { d.forecast = ForecastOf(v, d.available); });
  return {};
}

void ReadLastAnswered(const QueryAnswer& answer, std::map<std::string, MachineState, std::less<>>& machines) {
  for (const AnsweredSeries& series : answer.series) {
    const auto found = machines.find(LabelOf(series, "instance"));
    // A silentSince already found in the last minutes' samples is kept. The machines that answer
    // need none, and instances not in the map are not added.
    if (found == machines.end() || found->second.answering || found->second.silentSince || series.points.empty())
      continue;
    // The time is the sample's value here, because the query returns timestamps as values; the
    // point's own time is that of the query.
    const double time = series.points.back().value;
    if (std::isfinite(time) && time > 0) found->second.silentSince = static_cast<std::int64_t>(time);
  }
}

std::vector<FleetMachine> Assemble(std::map<std::string, MachineState, std::less<>>& states, DriveMap& drives) {
  // Drives of a machine without an up series (a federated server's copy, say) count as answering.
  for (const auto& [key, drive] : drives) states.try_emplace(key.first, MachineState{true, std::nullopt});
  std::vector<FleetMachine> machines;
  machines.reserve(states.size());
  for (auto& [instance, state] : states) {
    FleetMachine& machine = machines.emplace_back();
    machine.instance = instance;
    machine.answering = state.answering;
    machine.silentSince = state.silentSince;
  }
  // Both maps are sorted by instance, so one pass is enough and the iterator only moves forward.
  // The try_emplace above made sure that each drive's instance has a machine. Drives arrive by
  // mount point, which gives each machine's list its order.
  auto machine = machines.begin();
  for (auto& [key, drive] : drives) {
    while (machine != machines.end() && machine->instance < key.first) ++machine;
    // The server can still return a silent machine's last figures for some minutes; they are
    // dropped here.
    if (machine != machines.end() && machine->answering) machine->drives.push_back(std::move(drive));
  }
  return machines;
}

}  // namespace

std::string FleetSelectorProblem(const std::vector<LabelMatcher>& matchers) {
  for (const LabelMatcher& matcher : matchers)
    if (matcher.name == "__name__") return "the selector picks machines, so it cannot name series (__name__)";
  return {};
}

std::vector<std::string> FleetQueries(const std::vector<LabelMatcher>& matchers) {
  // The braces are there even without matchers, so "up" becomes "up{}[5m]", which is valid PromQL.
  const std::string selector = SelectorText(matchers);
  const std::string available = "node_filesystem_avail_bytes" + selector;
  std::vector<std::string> queries(static_cast<std::size_t>(FleetQuery::kCount));
  const auto set = [&](FleetQuery query, std::string text) {
    // Stored by enumerator, so the order of the calls below does not matter, but an enumerator
    // without a call would leave an empty query.
    queries[static_cast<std::size_t>(query)] = std::move(text);
  };
  set(FleetQuery::kServerTime, "time()");
  set(FleetQuery::kUp, "up" + selector + "[5m]");
  set(FleetQuery::kSize, "node_filesystem_size_bytes" + selector);
  set(FleetQuery::kAvailable, available);
  set(FleetQuery::kFree, "node_filesystem_free_bytes" + selector);
  set(FleetQuery::kFiles, "node_filesystem_files" + selector);
  set(FleetQuery::kFilesFree, "node_filesystem_files_free" + selector);
  set(FleetQuery::kReadOnly, "node_filesystem_readonly" + selector);
  set(FleetQuery::kDeviceError, "node_filesystem_device_error" + selector);
  // The slope predict_linear extrapolates with, for drives with at least an hour of samples, as
  // the local forecast asks.
  set(FleetQuery::kFillRate, "deriv(" + available + "[6h]) and " + available + " offset 1h");
  set(FleetQuery::kOwnUnreachable, "quarvelin_drive_unreachable" + selector);
  set(FleetQuery::kLastAnswered, "max by (instance) (max_over_time(timestamp(up" + selector + " == 1)[1d:1m]))");
  return queries;
}

FleetReading ReadFleet(std::span<const std::string> bodies, const MountListed& listed) {
  FleetReading reading;
  // AnswerReader indexes without a check, so a wrong number of bodies has to be refused before it
  // is made.
  if (bodies.size() != static_cast<std::size_t>(FleetQuery::kCount)) {
    reading.error = "the server's answers are incomplete";
    return reading;
  }
  const AnswerReader answers(bodies);
  // Without time, up and the sizes there is no fleet; the other answers only add to it.
  const QueryAnswer time = answers.Read(FleetQuery::kServerTime);
  QueryAnswer up = answers.Read(FleetQuery::kUp);
  QueryAnswer sizes = answers.Read(FleetQuery::kSize);
  for (const QueryAnswer* needed : std::initializer_list<const QueryAnswer*>{&time, &up, &sizes}) {
    if (!needed->error.empty()) {
      reading.error = needed->error;
      return reading;
    }
  }
  // time() is a scalar, which the reader turns into one series with one point.
  const double serverTime = time.series.empty() || time.series[0].points.empty() ? 0 : time.series[0].points[0].value;
  reading.fleet.serverTime = static_cast<std::int64_t>(serverTime);
  std::map<std::string, MachineState, std::less<>> states;
  ReadMachines(up, serverTime, states);
  // Frees the samples before further answers are parsed; the states no longer need them.
  up = {};
  DriveMap drives;
  ReadSizes(sizes, listed, drives);
  sizes = {};
  reading.error = ReadFigures(answers, drives);
  // On this path the server time is already set, but the fleet has no machines.
  if (!reading.error.empty()) return reading;
  ReadLastAnswered(answers.Read(FleetQuery::kLastAnswered), states);
  reading.fleet.machines = Assemble(states, drives);
  NameMachines(reading.fleet.machines);
  // The order by instance is not the order by name: "db-2:9100" sorts before "db:9100", since '-'
  // comes before ':', yet "db" comes before "db-2".
  std::sort(reading.fleet.machines.begin(), reading.fleet.machines.end(),
            [](const FleetMachine& a, const FleetMachine& b) { return a.name < b.name; });
  return reading;
}

}  // namespace quarvelin
