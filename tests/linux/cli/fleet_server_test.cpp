// quarvelin-drives --from against a real Prometheus server (Debian's prometheus package) scraping
// two real node exporters, each in a mount namespace of its own with its own tmpfs drive, and a
// third target where nothing listens.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "../drives/real_mounts.h"
#include "base/unique_fd.h"
#include "child_program.h"
#include "drives_run.h"

namespace quarvelin {
namespace {

using testing::ChildRun;
using testing::RunChild;

// Absolute paths, because execv does not search the PATH; SetUpTestSuite checks the same two
// strings with access before it starts anything.
constexpr const char* kPrometheus = "/usr/bin/prometheus";
constexpr const char* kNodeExporter = "/usr/bin/prometheus-node-exporter";
// Covers the servers' start as well as the scrapes, since WaitForTheFleet begins polling right
// after the processes are forked.
constexpr std::chrono::seconds kFirstScrapesDeadline{60};

// A port no one listens on now, from the kernel's own choice.
int FreePort() {
  const UniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // The zeroed address leaves sin_port at 0, which asks the kernel to choose a free port;
  // getsockname then tells which one it took. A failure of either call gives -1.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(fd.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return -1;
  return ntohs(address.sin_port);
}

// A listening socket that never accepts nor answers: the kernel takes the connection, no one reads.
struct HangingServer {
  UniqueFd fd{socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  int port = -1;
  // The port stays -1 unless bind, listen and getsockname all succeed, so a test has to check it
  // before building a URL. The backlog of 16 is what lets the kernel complete connections that are
  // never accepted: a client connects, sends its request and waits, instead of being refused at
  // once.
  HangingServer() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd.get(), reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(fd.get(), 16) == 0 &&
        getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &size) == 0)
      port = ntohs(address.sin_port);
  }
};

// A child process killed and reaped at the end.
class Process {
 public:
  // Takes over the result of fork as it is: a failed fork gives -1, and Stop then does nothing.
  explicit Process(pid_t pid) : pid_(pid) {}
  ~Process() { Stop(); }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  bool Started() const { return pid_ > 0; }
  // May be called more than once: a test stops the calm exporter by hand, and the destructor calls
  // this again at the end of the suite.
  void Stop() {
    // This guard matters for the value -1, with which kill would signal every process the caller
    // is allowed to signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    // A signal can interrupt the wait, so EINTR tries again; any other result ends the loop.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Once reaped, the number may be given to an unrelated process, so it is forgotten here.
    pid_ = -1;
  }

 private:
  pid_t pid_;
};

// The pointers lead into the strings of `arguments`, which must therefore outlive the result and
// not change before execv. The closing null is the end mark execv needs.
std::vector<char*> Argv(std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return argv;
}

// Output and errors of a server go to a file of the test's folder.
void SendOutputTo(const std::string& log) {
  // Called in the forked child. O_CLOEXEC applies to this descriptor only: the copies made by dup2
  // do not inherit it, so standard output and errors stay open across exec while the extra
  // descriptor closes.
  const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0) {
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
  }
}

// A node exporter in a mount namespace of its own, where a tmpfs of `size` bytes at `drive` holds
// `filled` bytes. It reads its mounts from procfs/mounts, a link to its own /proc/self/mounts.
std::unique_ptr<Process> StartExporter(const std::string& drive, const std::string& procfs, int port, long size,
                                       long filled, const std::string& log) {
  std::vector<std::string> arguments{kNodeExporter, "--web.listen-address=127.0.0.1:" + std::to_string(port),
                                     "--collector.disable-defaults", "--collector.filesystem",
                                     "--path.procfs=" + procfs};
  // Everything that allocates memory is prepared before fork, so the child finds its argument list
  // and mount options ready.
  std::vector<char*> argv = Argv(arguments);
  const std::string options = "size=" + std::to_string(size);
  const std::string fill = drive + "/fill";
  const pid_t pid = fork();
  // The parent returns here, also when fork failed with -1. Nothing waits for the mount, the fill
  // or the exec, so callers have to poll until the exporter's figures appear.
  if (pid != 0) return std::make_unique<Process>(pid);
  // The child: only calls that are safe after fork, then exec.
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("qv-fleet", drive.c_str(), "tmpfs", 0, options.c_str()) != 0)
    _exit(126);
  // The fill happens after the mount, so the bytes land in the tmpfs and not in the folder below
  // it.
  const int fd = open(fill.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  // Static storage is zeroed already and needs neither the heap nor 64 KiB of stack in the child.
  static char block[65536];
  // Writes blocks of up to 65536 bytes: 8178892 bytes take 124 full blocks and a last one of
  // 52428. A write that fails or returns 0 counts as one byte, so the loop still comes to an end.
  for (long written = 0; fd >= 0 && written < filled;)
    written += std::max<long>(1, write(fd, block, static_cast<std::size_t>(std::min<long>(65536, filled - written))));
  SendOutputTo(log);
  execv(argv[0], argv.data());
  // Reached only when execv fails. _exit leaves the child without running the test program's exit
  // handlers or flushing the output buffers copied by fork.
  _exit(127);
}

std::unique_ptr<Process> StartPrometheus(const std::string& config, const std::string& storage, int port,
                                         const std::string& log) {
  std::vector<std::string> arguments{kPrometheus, "--config.file=" + config, "--storage.tsdb.path=" + storage,
                                     "--web.listen-address=127.0.0.1:" + std::to_string(port)};
  std::vector<char*> argv = Argv(arguments);
  const pid_t pid = fork();
  if (pid != 0) return std::make_unique<Process>(pid);
  SendOutputTo(log);
  execv(argv[0], argv.data());
  _exit(127);
}

class FleetServer : public ::testing::Test {
 protected:
  // Starts the processes once for all tests of the fixture. An early return leaves server_ null,
  // which is the sign SetUp uses to skip each test.
  static void SetUpTestSuite() {
    if (!testing::CanMount() || access(kPrometheus, X_OK) != 0 || access(kNodeExporter, X_OK) != 0) return;
    folder_ = new testing::TempFolder();
    const std::string procfs = folder_->Folder("procfs");
    // /proc/self is resolved for the process that reads the link, so both exporters can share this
    // one folder and each still sees its own namespace's mounts.
    std::filesystem::create_symlink("/proc/self/mounts", procfs + "/mounts");
    fullDrive_ = folder_->Folder("full");
    calmDrive_ = folder_->Folder("calm");
    fullPort_ = FreePort();
    calmPort_ = FreePort();
    const int downPort = FreePort();
    serverPort_ = FreePort();
    // 8 MiB with 7.8 MiB in use: 98 %.
    full_ =
        StartExporter(fullDrive_, procfs, fullPort_, 8 << 20, (78 << 20) / 10, folder_->Path() / "full.log").release();
    // The second drive is left empty, so one machine is critical and the other has nothing to
    // report.
    calm_ = StartExporter(calmDrive_, procfs, calmPort_, 16 << 20, 0, folder_->Path() / "calm.log").release();
    const std::string config = (folder_->Path() / "prometheus.yml").string();
    std::ofstream(config) << "global:\n  scrape_interval: 1s\n  scrape_timeout: 900ms\n"
                          << "scrape_configs:\n  - job_name: node\n    static_configs:\n      - targets: ['127.0.0.1:"
                          << fullPort_ << "', 'localhost:" << calmPort_ << "', '127.0.0.2:" << downPort << "']\n";
    server_ =
        StartPrometheus(config, folder_->Folder("tsdb"), serverPort_, folder_->Path() / "prometheus.log").release();
  }

  static void TearDownTestSuite() {
    // The processes end before their folder is deleted, because the server keeps its storage and
    // logs in it. Deleting null pointers is harmless when the suite was skipped.
    for (Process* process : {server_, full_, calm_}) delete process;
    server_ = full_ = calm_ = nullptr;
    delete folder_;
    folder_ = nullptr;
  }

  void SetUp() override {
    if (!server_) GTEST_SKIP() << "needs root, prometheus and prometheus-node-exporter";
  }

  static std::string Url() { return "http://127.0.0.1:" + std::to_string(serverPort_); }

  // The fleet as --json tells it, once both exporters' drives and the down target are known.
  static nlohmann::json WaitForTheFleet() {
    // Polls every 500 ms and returns a null document once the deadline has passed, so callers must
    // check is_null before using it.
    const auto deadline = std::chrono::steady_clock::now() + kFirstScrapesDeadline;
    for (;;) {
      const ChildRun run = testing::Drives({"--from", Url(), "--json", "-t", "tmpfs"});
      // With exceptions off, output that is not JSON gives a discarded value, which counts as "not
      // ready yet" and leads to another try.
      const auto document = nlohmann::json::parse(run.out, nullptr, false);
      if (run.exitStatus == 0 && !document.is_discarded() && document["drives"].size() >= 2 &&
          document["machines"].size() == 3)
        return document;
      if (std::chrono::steady_clock::now() > deadline) return nlohmann::json();
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  }

  // The result points into `document`, which must outlive it; null means that no drive has this
  // mount point.
  static const nlohmann::json* DriveAt(const nlohmann::json& document, const std::string& mountPoint) {
    for (const auto& drive : document["drives"])
      if (drive["mountPoint"] == mountPoint) return &drive;
    return nullptr;
  }

  static inline testing::TempFolder* folder_ = nullptr;
  static inline Process* server_ = nullptr;
  static inline Process* full_ = nullptr;
  static inline Process* calm_ = nullptr;
  static inline std::string fullDrive_;
  static inline std::string calmDrive_;
  static inline int fullPort_ = -1;
  static inline int calmPort_ = -1;
  static inline int serverPort_ = -1;
};

TEST_F(FleetServer, ListsEveryMachinesDrivesAndChecksTheFleet) {
  // Held in a local variable because `full` and `calm` below point into it.
  const nlohmann::json fleet = WaitForTheFleet();
  ASSERT_FALSE(fleet.is_null()) << "the server did not scrape both exporters within the deadline";
  // Each drive is seen only by its own machine, and named by it.
  const nlohmann::json* full = DriveAt(fleet, fullDrive_);
  const nlohmann::json* calm = DriveAt(fleet, calmDrive_);
  ASSERT_NE(full, nullptr) << fleet.dump();
  ASSERT_NE(calm, nullptr) << fleet.dump();
  EXPECT_EQ((*full)["machine"], "127.0.0.1");
  EXPECT_EQ((*full)["totalBytes"], 8 << 20);
  // 8178892 of 8388608 bytes is about 97.5 %, shown as 98.
  EXPECT_EQ((*full)["usedPercent"], 98);
  EXPECT_EQ((*calm)["machine"], "localhost");
  EXPECT_EQ((*calm)["usedPercent"], 0);
  const auto& machines = fleet["machines"];
  EXPECT_EQ(machines[0]["machine"], "127.0.0.1");
  EXPECT_EQ(machines[0]["answering"], true);
  EXPECT_EQ(machines[1]["machine"], "127.0.0.2");
  EXPECT_EQ(machines[1]["answering"], false);

  const ChildRun table = testing::Drives({"--from", Url(), "-t", "tmpfs", "-h"});
  EXPECT_EQ(table.exitStatus, 0) << table.err;
  const std::vector<std::string> lines = testing::Lines(table.out);
  ASSERT_GE(lines.size(), 4u) << table.out;
  EXPECT_TRUE(lines[0].starts_with("Machine    Mounted on")) << table.out;
  EXPECT_NE(table.out.find("127.0.0.1  " + fullDrive_), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("127.0.0.2  not answering"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("localhost  " + calmDrive_), std::string::npos) << table.out;

  const ChildRun check = testing::Drives({"--from", Url(), "--check", "-t", "tmpfs"});
  // Status 2 is critical; the line names both the full drive and the silent machine.
  EXPECT_EQ(check.exitStatus, 2) << check.out << check.err;
  EXPECT_TRUE(check.out.starts_with("DRIVES CRITICAL - 127.0.0.1:" + fullDrive_ + " 98% used, 127.0.0.2 not answering"))
      << check.out;
  // --match narrows the machines on the server.
  const ChildRun matched =
      testing::Drives({"--from", Url(), "--check", "-t", "tmpfs", "--match", "{instance=~\"localhost:.*\"}"});
  // The pattern ends in ":.*" because the instance label carries the port. Only the calm machine
  // remains, so neither the full drive nor the silent target can raise the status.
  EXPECT_EQ(matched.exitStatus, 0) << matched.out;
  EXPECT_TRUE(matched.out.starts_with("DRIVES OK - ")) << matched.out;
  EXPECT_NE(matched.out.find(" on 1 machine | "), std::string::npos) << matched.out;
  EXPECT_NE(matched.out.find("'localhost:" + calmDrive_ + "'=0B;"), std::string::npos) << matched.out;
}

// The calm exporter stays stopped afterwards, so a test that needs both exporters has to run
// before this one. Waiting for the whole fleet first makes sure the machine was seen answering
// before it stops.
TEST_F(FleetServer, AMachineThatStopsAnsweringKeepsNoFigures) {
  ASSERT_FALSE(WaitForTheFleet().is_null());
  calm_->Stop();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  nlohmann::json fleet;
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    fleet = nlohmann::json::parse(testing::Drives({"--from", Url(), "--json"}).out, nullptr, false);
  } while (!fleet.is_discarded() && fleet["machines"][2]["answering"] == true &&
           std::chrono::steady_clock::now() < deadline);
  ASSERT_FALSE(fleet.is_discarded());
  const auto& localhost = fleet["machines"][2];
  EXPECT_EQ(localhost["machine"], "localhost");
  EXPECT_EQ(localhost["answering"], false);
  EXPECT_TRUE(localhost["notAnsweringSince"].is_number()) << localhost.dump();
  for (const auto& drive : fleet["drives"]) EXPECT_NE(drive["machine"], "localhost") << drive.dump();
  const ChildRun table = testing::Drives({"--from", Url()});
  EXPECT_NE(table.out.find("localhost  not answering since "), std::string::npos) << table.out;
}

// Uses no fixture, so it also runs without root or an installed Prometheus.
TEST(FleetServerFaults, AServerThatNeverAnswersIsOneMessageWithinTheTimeout) {
  const HangingServer hanging;
  ASSERT_GT(hanging.port, 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(hanging.port);
  const ChildRun plain = testing::Drives({"--from", url, "--timeout", "1"});
  EXPECT_EQ(plain.exitStatus, 3);
  // Without --check the failure goes to the error output and nothing to the standard output; with
  // --check, below, it becomes the status line on standard output. Both end with status 3.
  EXPECT_EQ(plain.out, "");
  EXPECT_EQ(plain.err,
            "quarvelin-drives: the Prometheus server at " + url + " cannot be asked: it did not answer within 1 s\n");
  const ChildRun check = testing::Drives({"--from", url, "--timeout", "0.5", "--check"});
  EXPECT_EQ(check.exitStatus, 3);
  EXPECT_TRUE(check.out.starts_with("DRIVES UNKNOWN - ")) << check.out;
  // A timeout of 0.5 is reported as 500 ms, while 1 is reported as 1 s.
  EXPECT_NE(check.out.find("did not answer within 500 ms"), std::string::npos) << check.out;
}

// The program is copied into a folder of its own because it takes its settings from the
// quarvelin.ini beside it. The two runs differ in the token file's mode and the timeout, and the
// message tells which stage each reached.
TEST(FleetServerFaults, ATokenFileOthersMayReadIsRefusedUnread) {
  const testing::TempFolder folder;
  const std::string bin = folder.Folder("bin");
  const std::string program = bin + "/quarvelin-drives";
  std::filesystem::copy_file(QUARVELIN_DRIVES_PROGRAM, program);
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  const std::string token = (folder.Path() / "token").string();
  std::ofstream(token) << "s3cr3t-token\n";
  // Set explicitly, since the mode of a newly created file depends on the umask of whoever runs
  // the test.
  chmod(token.c_str(), 0644);
  std::ofstream(bin + "/quarvelin.ini") << "[Fleet]\r\nToken File=" << token << "\r\n";
  const HangingServer hanging;  // never asked: the token is refused first
  const std::string url = "http://127.0.0.1:" + std::to_string(hanging.port);
  const ChildRun refused = RunChild({program, "--from", url, "--timeout", "1"}, testing::ChildEnvironment());
  EXPECT_EQ(refused.exitStatus, 3);
  EXPECT_EQ(refused.err, "quarvelin-drives: the Prometheus server at " + url + " cannot be asked: the token file " +
                             token + " is refused: others may read or change it (chmod 600 it)\n");
  // The error text is compared in full above, so this covers the other place where the token could
  // show up.
  EXPECT_EQ(refused.out.find("s3cr3t"), std::string::npos);
  // The user's own file, closed to others, is read and sent: the hanging server then times out.
  chmod(token.c_str(), 0600);
  // The timeout message, in place of the refusal, shows that the run got past the check of the
  // file's mode.
  const ChildRun sent = RunChild({program, "--from", url, "--timeout", "0.5"}, testing::ChildEnvironment());
  EXPECT_EQ(sent.exitStatus, 3);
  EXPECT_NE(sent.err.find("did not answer within 500 ms"), std::string::npos) << sent.err;
  EXPECT_EQ(sent.err.find("s3cr3t"), std::string::npos);
}

}  // namespace
}  // namespace quarvelin
