// One drive survey of an unchanged mount table against its floor: one statvfs per lettered drive
// in this process, with no table read (an unchanged table needs none). Run on this machine's
// mount table and on synthetic tables of 20, 1,000 and 5,000 lines (this machine's lines first,
// then a busy container host's: bind mounts, overlays, snaps, runtime tmpfs), read from a file.
// Compare each survey with the floor of the same table: survey time / floor time. The survey asks
// the mounts through the probe helper process, which the floor does not: caller_cpu_us is the CPU
// time per pass of this process, helper_cpu_us that of the helper, the time column wall time.
// The round-trip floor is the least a survey that keeps every call on a mount out of its own
// process can cost: one message to a forked helper that makes one statvfs per lettered mount and
// one message back.
// table_reads counts the survey's reads of the table per pass (0 while it is unchanged).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drives/drive.h"
#include "linux/linux_drive_system.h"

namespace quarvelin {
namespace {

constexpr int kSyntheticLines = 5000;
constexpr double kMicroseconds = 1e6;
constexpr const char* kThisMachine = "/proc/self/mountinfo";

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// This machine's own lines first (so its drives are real), then generated lines up to the count.
std::string SyntheticTable(int wanted) {
  std::string table;
  int lines = 0;
  std::istringstream own(ReadWholeFile(kThisMachine));
  for (std::string line; lines < wanted && std::getline(own, line); ++lines) table += line + '\n';
  for (int i = 0; lines < wanted; ++i, ++lines) {
    const std::string n = std::to_string(i);
    const std::string id = std::to_string(10000 + i);
    switch (i % 6) {
      case 0:  // bind mounts of the root's device: not drives
        table += id + " 27 254:0 /var/lib/kubelet/pods/" + n + " /var/lib/kubelet/pods/" + n +
                 "/volumes rw,relatime - ext4 /dev/vda rw\n";
        break;
      case 1:  // container file systems: plumbing, not drives
        table += id + " 27 0:" + std::to_string(1000 + i) + " / /var/lib/docker/overlay2/" + n +
                 "/merged rw,relatime - overlay overlay rw,lowerdir=/l" + n + ",upperdir=/u,workdir=/w\n";
        break;
      case 2:  // runtime tmpfs
        table += id + " 27 0:" + std::to_string(1000 + i) + " / /run/user/" + n + " rw - tmpfs tmpfs rw\n";
        break;
      case 3:  // application images
        table += id + " 27 7:" + n + " / /snap/app" + n + "/1 ro - squashfs /dev/loop" + n + " ro\n";
        break;
      case 4:  // namespaces
        table += id + " 27 0:4 net:[" + n + "] /run/netns/ns" + n + " rw - nsfs nsfs rw\n";
        break;
      default:  // cgroups
        table += id + " 27 0:" + std::to_string(1000 + i) + " / /sys/fs/cgroup/unit" + n + " rw - cgroup2 cgroup2 rw\n";
        break;
    }
  }
  return table;
}

// The synthetic table in a temporary file for the life of the benchmark program.
class SyntheticTableFile {
 public:
  explicit SyntheticTableFile(int lines)
      : path_((std::filesystem::temp_directory_path() /
               ("quarvelin-bench-mountinfo-" + std::to_string(lines) + "-" + std::to_string(getpid())))
                  .string()) {
    std::ofstream(path_) << SyntheticTable(lines);
    // Saved long ago, as a table given by path usually is.
    const timespec times[2] = {{1000000, 0}, {1000000, 0}};
    utimensat(AT_FDCWD, path_.c_str(), times, 0);
  }
  ~SyntheticTableFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

const std::string& SyntheticTablePath(int lines = kSyntheticLines) {
  static const SyntheticTableFile small(20);
  static const SyntheticTableFile middle(1000);
  static const SyntheticTableFile large(kSyntheticLines);
  return lines <= 20 ? small.Path() : lines <= 1000 ? middle.Path() : large.Path();
}

// The mount points that a survey of the table gives letters to.
std::vector<std::string> LetteredMountPoints(const std::string& table) {
  LinuxDriveSystem drives(table, QUARVELIN_PROBE_HELPER);
  drives.LogicalDrives();
  std::vector<std::string> targets;
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (const MountEntry* mount = drives.MountOf(letter)) targets.push_back(mount->target);
  return targets;
}

double CpuSeconds(clockid_t clock) {
  timespec now{};
  if (clock_gettime(clock, &now) != 0) return 0;
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// CPU time of another process of ours (the helper); 0 when it cannot be read.
double ProcessCpuSeconds(pid_t pid) {
  clockid_t clock{};
  return pid > 0 && clock_getcpuclockid(pid, &clock) == 0 ? CpuSeconds(clock) : 0;
}

benchmark::Counter PerPass(double seconds) {
  return benchmark::Counter(seconds * kMicroseconds, benchmark::Counter::kAvgIterations);
}

void Survey(benchmark::State& state, const std::string& table) {
  LinuxDriveSystem drives(table, QUARVELIN_PROBE_HELPER);
  std::vector<Drive> records;
  CollectDrives(drives, records, false, false);  // the first pass starts the helper
  const pid_t helper = drives.ProbeHelperPid();
  const double callerStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const double helperStart = ProcessCpuSeconds(helper);
  for (auto _ : state) {
    CollectDrives(drives, records, false, false);
    benchmark::DoNotOptimize(records.data());
  }
  state.counters["drives"] = static_cast<double>(records.size());
  state.counters["caller_cpu_us"] = PerPass(CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - callerStart);
  if (drives.ProbeHelperPid() == helper)
    state.counters["helper_cpu_us"] = PerPass(ProcessCpuSeconds(helper) - helperStart);
}

// One statvfs per lettered mount and nothing else: what any survey of an unchanged table must do.
void Floor(benchmark::State& state, const std::string& table) {
  const std::vector<std::string> targets = LetteredMountPoints(table);
  const double callerStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  for (auto _ : state) {
    for (const auto& target : targets) {
      struct statvfs figures {};
      benchmark::DoNotOptimize(statvfs(target.c_str(), &figures));
    }
  }
  state.counters["drives"] = static_cast<double>(targets.size());
  state.counters["caller_cpu_us"] = PerPass(CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - callerStart);
}

// A forked process that answers each one-byte message with one statvfs per target: the round-trip
// floor's helper.
class StatvfsHelper {
 public:
  explicit StatvfsHelper(const std::vector<std::string>& targets) : figures_(targets.size()) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ends[0]);
      Serve(ends[1], targets);
      _exit(0);
    }
    close(ends[1]);
    socket_ = ends[0];
  }
  StatvfsHelper(const StatvfsHelper&) = delete;
  StatvfsHelper& operator=(const StatvfsHelper&) = delete;
  ~StatvfsHelper() {
    if (socket_ >= 0) close(socket_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  pid_t Pid() const { return pid_; }

  void RoundTrip() {
    const char ask = 1;
    benchmark::DoNotOptimize(send(socket_, &ask, 1, MSG_NOSIGNAL));
    benchmark::DoNotOptimize(recv(socket_, figures_.data(), figures_.size() * sizeof(figures_[0]), 0));
  }

 private:
  static void Serve(int socket, const std::vector<std::string>& targets) {
    std::vector<std::uint64_t> figures(targets.size());
    char ask = 0;
    while (recv(socket, &ask, 1, 0) > 0) {
      for (std::size_t i = 0; i < targets.size(); ++i) {
        struct statvfs status {};
        figures[i] = statvfs(targets[i].c_str(), &status) == 0 ? status.f_bavail : 0;
      }
      if (send(socket, figures.data(), figures.size() * sizeof(figures[0]), MSG_NOSIGNAL) < 0) return;
    }
  }

  std::vector<std::uint64_t> figures_;
  pid_t pid_ = -1;
  int socket_ = -1;
};

// One round trip to a helper making one statvfs per lettered mount: what any survey must do that
// keeps the calls on mounts out of the window's process.
void RoundTripFloor(benchmark::State& state, const std::string& table) {
  StatvfsHelper helper(LetteredMountPoints(table));
  helper.RoundTrip();
  const double callerStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const double helperStart = ProcessCpuSeconds(helper.Pid());
  for (auto _ : state) helper.RoundTrip();
  state.counters["caller_cpu_us"] = PerPass(CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - callerStart);
  state.counters["helper_cpu_us"] = PerPass(ProcessCpuSeconds(helper.Pid()) - helperStart);
}

// The table reader alone on an unchanged table: what is left of the table's cost per pass. Lines 0
// stands for this machine's kernel table, watched by poll().
void BM_MountTableUnchanged(benchmark::State& state) {
  const auto lines = static_cast<int>(state.range(0));
  MountTableReader reader(lines == 0 ? std::string(kThisMachine) : SyntheticTablePath(lines));
  std::vector<MountEntry> entries;
  reader.Read(entries);
  const unsigned long reads = reader.ReadCount();
  for (auto _ : state) benchmark::DoNotOptimize(reader.Read(entries));
  state.counters["table_reads"] =
      benchmark::Counter(static_cast<double>(reader.ReadCount() - reads), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MountTableUnchanged)->Arg(20)->Arg(1000)->Arg(kSyntheticLines)->Arg(0);

// The same survey when the table changed since the last one, so it is parsed again: the last
// digit of the table (in a generated line, no drive) flips between 1 and 2 before each survey.
void BM_DriveSurvey_Synthetic5000_Changing(benchmark::State& state) {
  const std::string& table = SyntheticTablePath();
  timespec times[2] = {{1000000, 0}, {1000000, 0}};
  const auto lastDigit = static_cast<off_t>(ReadWholeFile(table).find_last_of("0123456789"));
  LinuxDriveSystem drives(table, QUARVELIN_PROBE_HELPER);
  std::vector<Drive> records;
  const int fd = open(table.c_str(), O_RDWR | O_CLOEXEC);
  char flip = '1';
  for (auto _ : state) {
    state.PauseTiming();
    flip = flip == '1' ? '2' : '1';
    benchmark::DoNotOptimize(pwrite(fd, &flip, 1, lastDigit));
    // A new time of change each time, as writes a clock tick apart give.
    ++times[0].tv_sec;
    ++times[1].tv_sec;
    benchmark::DoNotOptimize(futimens(fd, times));
    state.ResumeTiming();
    CollectDrives(drives, records, false, false);
    benchmark::DoNotOptimize(records.data());
  }
  close(fd);
  state.counters["drives"] = static_cast<double>(records.size());
}

// The listing rules alone on the parsed synthetic table: what a table change costs beyond parsing it.
void BM_DriveListing_Synthetic5000(benchmark::State& state) {
  MountTableReader reader(SyntheticTablePath());
  std::vector<MountEntry> entries;
  reader.Read(entries);
  DriveMountLister lister;
  std::vector<std::size_t> listed;
  for (auto _ : state) {
    lister.List(entries, listed);
    benchmark::DoNotOptimize(listed.data());
  }
  state.counters["listed"] = static_cast<double>(listed.size());
}

// Parsing the synthetic table alone, for comparison with the listing.
void BM_MountTableParse_Synthetic5000(benchmark::State& state) {
  std::vector<MountEntry> entries;
  for (auto _ : state) {
    MountTableReader reader(SyntheticTablePath());
    reader.Read(entries);
    benchmark::DoNotOptimize(entries.data());
  }
}

void BM_DriveSurvey_ThisMachine(benchmark::State& state) { Survey(state, kThisMachine); }
void BM_DriveSurveyFloor_ThisMachine(benchmark::State& state) { Floor(state, kThisMachine); }
void BM_DriveSurvey_Synthetic(benchmark::State& state) {
  Survey(state, SyntheticTablePath(static_cast<int>(state.range(0))));
}
void BM_DriveSurveyFloor_Synthetic(benchmark::State& state) {
  Floor(state, SyntheticTablePath(static_cast<int>(state.range(0))));
}

void BM_DriveSurveyRoundTripFloor_ThisMachine(benchmark::State& state) { RoundTripFloor(state, kThisMachine); }
void BM_DriveSurveyRoundTripFloor_Synthetic(benchmark::State& state) {
  RoundTripFloor(state, SyntheticTablePath(static_cast<int>(state.range(0))));
}

BENCHMARK(BM_DriveSurvey_ThisMachine)->UseRealTime();
BENCHMARK(BM_DriveSurveyRoundTripFloor_ThisMachine)->UseRealTime();
BENCHMARK(BM_DriveSurveyFloor_ThisMachine)->UseRealTime();
BENCHMARK(BM_DriveSurvey_Synthetic)->Arg(20)->Arg(1000)->Arg(kSyntheticLines)->UseRealTime();
BENCHMARK(BM_DriveSurveyFloor_Synthetic)->Arg(20)->Arg(1000)->Arg(kSyntheticLines)->UseRealTime();
BENCHMARK(BM_DriveSurveyRoundTripFloor_Synthetic)->Arg(20)->Arg(1000)->Arg(kSyntheticLines)->UseRealTime();
BENCHMARK(BM_DriveSurvey_Synthetic5000_Changing);
BENCHMARK(BM_MountTableParse_Synthetic5000);
BENCHMARK(BM_DriveListing_Synthetic5000);

}  // namespace
}  // namespace quarvelin
