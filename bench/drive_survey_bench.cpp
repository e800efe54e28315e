// One drive survey against its floor: reading the same mount table and one statvfs per drive, in
// this process. Run on this machine's mount table and on a synthetic table of 5,000 lines (a busy
// container host: bind mounts, overlays, snaps, runtime tmpfs), read from a file. Compare each
// survey with the floor of the same table: survey time / floor time. The survey asks the mounts
// through the probe helper process; on this machine's table the counters give the CPU time per
// pass of this process (caller_cpu_us) and of the helper (helper_cpu_us), the time column the
// wall time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drives/collect_drive_records.h"
#include "platform/linux/linux_drive_system.h"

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
std::string SyntheticTable() {
  std::string table = ReadWholeFile(kThisMachine);
  int lines = 0;
  for (const char c : table) lines += c == '\n';
  for (int i = 0; lines < kSyntheticLines; ++i, ++lines) {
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
  SyntheticTableFile()
      : path_((std::filesystem::temp_directory_path() / ("quarvelin-bench-mountinfo-" + std::to_string(getpid())))
                  .string()) {
    std::ofstream(path_) << SyntheticTable();
  }
  ~SyntheticTableFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

const std::string& SyntheticTablePath() {
  static const SyntheticTableFile file;
  return file.Path();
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
  std::vector<std::string> records;
  CollectDriveRecords(drives, records, false, false);  // the first pass starts the helper
  const pid_t helper = drives.ProbeHelperPid();
  const double callerStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const double helperStart = ProcessCpuSeconds(helper);
  for (auto _ : state) {
    records.clear();
    CollectDriveRecords(drives, records, false, false);
    benchmark::DoNotOptimize(records.data());
  }
  state.counters["drives"] = static_cast<double>(records.size());
  state.counters["caller_cpu_us"] = PerPass(CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - callerStart);
  if (drives.ProbeHelperPid() == helper)
    state.counters["helper_cpu_us"] = PerPass(ProcessCpuSeconds(helper) - helperStart);
}

// Reading the table's bytes and one statvfs per lettered mount: what any survey must do.
void Floor(benchmark::State& state, const std::string& table) {
  const std::vector<std::string> targets = LetteredMountPoints(table);
  std::vector<char> buffer(1 << 16);
  const double callerStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  for (auto _ : state) {
    const int fd = open(table.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t bytes = 0;
    for (ssize_t got; (got = read(fd, buffer.data(), buffer.size())) > 0;) bytes += static_cast<std::size_t>(got);
    close(fd);
    benchmark::DoNotOptimize(bytes);
    for (const auto& target : targets) {
      struct statvfs figures {};
      benchmark::DoNotOptimize(statvfs(target.c_str(), &figures));
    }
  }
  state.counters["drives"] = static_cast<double>(targets.size());
  state.counters["caller_cpu_us"] = PerPass(CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - callerStart);
}

// The same survey when the table changed since the last one, so it is parsed again: the last
// digit of the table (in a generated line, no drive) flips between 1 and 2 before each survey.
void BM_DriveSurvey_Synthetic5000_Changing(benchmark::State& state) {
  const std::string& table = SyntheticTablePath();
  const auto lastDigit = static_cast<off_t>(ReadWholeFile(table).find_last_of("0123456789"));
  LinuxDriveSystem drives(table, QUARVELIN_PROBE_HELPER);
  std::vector<std::string> records;
  const int fd = open(table.c_str(), O_RDWR | O_CLOEXEC);
  char flip = '1';
  for (auto _ : state) {
    state.PauseTiming();
    flip = flip == '1' ? '2' : '1';
    benchmark::DoNotOptimize(pwrite(fd, &flip, 1, lastDigit));
    state.ResumeTiming();
    records.clear();
    CollectDriveRecords(drives, records, false, false);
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
void BM_DriveSurvey_Synthetic5000(benchmark::State& state) { Survey(state, SyntheticTablePath()); }
void BM_DriveSurveyFloor_Synthetic5000(benchmark::State& state) { Floor(state, SyntheticTablePath()); }

BENCHMARK(BM_DriveSurvey_ThisMachine)->UseRealTime();
BENCHMARK(BM_DriveSurveyFloor_ThisMachine)->UseRealTime();
BENCHMARK(BM_DriveSurvey_Synthetic5000);
BENCHMARK(BM_DriveSurveyFloor_Synthetic5000);
BENCHMARK(BM_DriveSurvey_Synthetic5000_Changing);
BENCHMARK(BM_MountTableParse_Synthetic5000);
BENCHMARK(BM_DriveListing_Synthetic5000);

}  // namespace
}  // namespace quarvelin
