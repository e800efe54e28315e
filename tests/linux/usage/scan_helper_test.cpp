// The scan helper as the program runs it: a process of its own, talked to over a socket.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "linux/helper_usage_scan.h"
#include "scan/scan_messages.h"
#include "usage_trees.h"

namespace quarvelin {
namespace {

using namespace std::chrono_literals;
using testing::TmpfsDrive;
using testing::WriteFile;

// Updates the scan until it has ended and the watched root's listing has come after that.
void UpdateToEnd(DriveUsageScan& scan) {
  // The bound makes a helper that hangs fail the caller's checks instead of holding the test
  // program for ever.
  const auto bound = std::chrono::steady_clock::now() + 60s;
  scan.Watch(0);
  while (std::chrono::steady_clock::now() < bound) {
    // The result is kept and judged last, so answers that came in just before the helper ended
    // still count.
    const bool alive = scan.Update();
    if (!scan.Progress().Running() && scan.Listing(0) != nullptr) {
      // One more round trip, so that the listing asked with the last progress is in.
      std::this_thread::sleep_for(50ms);
      scan.Update();
      return;
    }
    if (!alive) return;
    std::this_thread::sleep_for(5ms);
  }
}

TEST(ScanHelper, ScansADriveAndListsItsFolders) {
  if (!testing::CanMount()) GTEST_SKIP() << "needs root to mount tmpfs";
  TmpfsDrive drive;
  ASSERT_TRUE(drive.Ready());
  std::filesystem::create_directories(drive.Path("big/inside"));
  std::filesystem::create_directories(drive.Path("small"));
  WriteFile(drive.Path("big/inside/file"), 2000000);
  WriteFile(drive.Path("small/file"), 1000);
  std::string failure;
  HelperUsageScanner scanner(QUARVELIN_SCAN_HELPER);
  std::unique_ptr<DriveUsageScan> scan = scanner.Start(drive.Path(), failure);
  ASSERT_NE(scan, nullptr) << failure;
  UpdateToEnd(*scan);
  EXPECT_EQ(scan->Progress().state, ScanProgress::State::kComplete);
  EXPECT_EQ(scan->Progress().totals.bytes, testing::DuBytes(drive.Path()));
  EXPECT_EQ(scan->Progress().totals.files, 2U);
  const UsageListing* root = scan->Listing(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->self.name, drive.Path());
  EXPECT_EQ(root->self.totals.bytes, scan->Progress().totals.bytes);
  ASSERT_EQ(root->entries.size(), 2U);
  EXPECT_EQ(root->entries[0].name, "big");
  EXPECT_EQ(root->entries[0].totals.bytes, testing::DuBytes(drive.Path("big")));
  EXPECT_EQ(root->entries[1].name, "small");
  // A folder's listing is asked by its id.
  const std::uint32_t big = root->entries[0].id;
  scan->Watch(big);
  const auto bound = std::chrono::steady_clock::now() + 30s;
  // Listings arrive through Update, so the loop goes on until the folder's is there, the time is
  // up or the helper is gone.
  while (scan->Listing(big) == nullptr && std::chrono::steady_clock::now() < bound && scan->Update())
    std::this_thread::sleep_for(5ms);
  ASSERT_NE(scan->Listing(big), nullptr);
  ASSERT_EQ(scan->Listing(big)->entries.size(), 1U);
  EXPECT_EQ(scan->Listing(big)->entries[0].name, "inside");
}

// Whether the process is gone and reaped (not a zombie waiting for its parent).
bool Reaped(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD; }

TEST(ScanHelper, EndingTheScanReapsTheHelper) {
  if (!testing::CanMount()) GTEST_SKIP() << "needs root to mount tmpfs";
  TmpfsDrive drive;
  ASSERT_TRUE(drive.Ready());
  for (int i = 0; i < 200; ++i) std::filesystem::create_directories(drive.Path("d" + std::to_string(i) + "/a/b"));
  HelperUsageScanner scanner(QUARVELIN_SCAN_HELPER);
  for (const bool finished : {false, true}) {
    SCOPED_TRACE(finished ? "a finished scan" : "a running scan");
    std::string failure;
    // HelperPid is called on HelperUsageScan, not on the base type Start returns, hence the cast
    // down. release hands the ownership over, and a null result stays null for the check below.
    auto scan =
        std::unique_ptr<HelperUsageScan>(static_cast<HelperUsageScan*>(scanner.Start(drive.Path(), failure).release()));
    ASSERT_NE(scan, nullptr) << failure;
    const pid_t helper = scan->HelperPid();
    if (finished) UpdateToEnd(*scan);
    scan.reset();
    // waitpid fails with ECHILD once the process is no longer a child of this one. For a running
    // helper it gives 0 and for a zombie its pid, and both fail the check.
    EXPECT_TRUE(Reaped(helper));
  }
}

TEST(ScanHelper, MissingHelperSaysWhy) {
  std::string failure;
  HelperUsageScanner scanner("/nonexistent/quarvelin-scan");
  EXPECT_EQ(scanner.Start("/", failure), nullptr);
  EXPECT_NE(failure.find("cannot start the scan helper"), std::string::npos);
}

// The helper started as another user, talked to with the messages themselves.
class HelperAsUser {
 public:
  // Forks a child that takes one end of a socket pair as its standard input, drops to the given
  // user and becomes the helper; the parent keeps the other end and sends the request that starts
  // the scan. When no pair can be made, pid_ stays -1 and nothing is started.
  HelperAsUser(uid_t user, const std::string& root) {
    int ends[2];
    // SOCK_SEQPACKET keeps message borders, so one send is one request and one recv one answer.
    // SOCK_CLOEXEC closes both original ends when the helper is executed.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return;
    ours_ = UniqueFd(ends[0]);
    pid_ = fork();
    if (pid_ == 0) {
      // The copy dup2 makes does not carry the close-on-exec flag, so it is the end of the pair
      // the helper still has.
      dup2(ends[1], STDIN_FILENO);
      // The order matters: the groups and the group id go first, since a process that has given up
      // root may no longer change them.
      if (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0) _exit(9);
      char* const argv[] = {const_cast<char*>(QUARVELIN_SCAN_HELPER), nullptr};
      char* const environment[] = {nullptr};
      execve(argv[0], argv, environment);
      _exit(8);
    }
    // With this end still open here, recv would not report the end of the conversation when the
    // helper exits.
    close(ends[1]);
    ScanRequest start;
    start.stallMilliseconds = 5000;
    start.root = root;
    const std::string message = EncodeScanRequest(start);
    // MSG_NOSIGNAL turns a write to a helper that has already exited into an error instead of a
    // SIGPIPE that would kill the test program.
    send(ours_.get(), message.data(), message.size(), MSG_NOSIGNAL);
  }
  ~HelperAsUser() {
    // Closing comes before waiting: waitpid has no time bound, and the closed socket shows the
    // helper that nobody listens any more.
    ours_ = UniqueFd();
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  // The progress at the end of the scan.
  ScanProgress Finished() {
    // A packet longer than the buffer would be cut and its tail lost.
    std::string buffer(256 * 1024, '\0');
    ScanAnswer answer;
    for (;;) {
      const ssize_t got = recv(ours_.get(), buffer.data(), buffer.size(), 0);
      // The helper has gone or the read failed: the progress held so far is returned, a default
      // one if no answer came, and the caller's checks judge it.
      if (got <= 0) return answer.progress;
      if (DecodeScanAnswer(std::string_view(buffer.data(), static_cast<std::size_t>(got)), answer) &&
          answer.type == ScanAnswerType::kProgress && !answer.progress.Running())
        return answer.progress;
    }
  }

 private:
  UniqueFd ours_;
  pid_t pid_ = -1;
};

TEST(ScanHelper, FoldersThatCannotBeReadAreCountedAndTheRestIsRead) {
  if (!testing::CanMount()) GTEST_SKIP() << "needs root to mount tmpfs and change user";
  TmpfsDrive drive;
  ASSERT_TRUE(drive.Ready());
  std::filesystem::create_directories(drive.Path("open/closed/hidden"));
  std::filesystem::create_directories(drive.Path("listable"));
  WriteFile(drive.Path("open/file"), 50000);
  WriteFile(drive.Path("open/closed/secret"), 80000);
  WriteFile(drive.Path("listable/file"), 4096);
  chmod(drive.Path("open/closed").c_str(), 0700);
  chmod(drive.Path("listable").c_str(), 0744);  // names readable, entries not searchable
  constexpr uid_t kNobody = 65534;
  // The temporary folder above the drive must let the user through.
  chmod(drive.Folder().Path().c_str(), 0755);
  HelperAsUser helper(kNobody, drive.Path());
  const ScanProgress progress = helper.Finished();
  EXPECT_EQ(progress.state, ScanProgress::State::kComplete);
  // open/closed cannot be opened at all, and listable gives names without letting its entries be
  // examined. Each counts once, and neither secret nor listable/file reaches the totals below.
  EXPECT_EQ(progress.unreadableFolders, 2U);
  EXPECT_EQ(progress.totals.files, 1U);
  // (50000 + 4095) / 4096 is 13 in whole numbers, and 13 * 4096 = 53248 bytes.
  EXPECT_EQ(progress.totals.bytes, (50000U + 4095U) / 4096U * 4096U);  // open/file, in whole pages
}

TEST(ScanHelper, RootThatCannotBeReadSaysWhy) {
  if (!testing::CanMount()) GTEST_SKIP() << "needs root to mount tmpfs and change user";
  TmpfsDrive drive;
  ASSERT_TRUE(drive.Ready());
  // The folder above is opened up so that the error comes from the drive's own root, which 0700
  // then closes to the user.
  chmod(drive.Folder().Path().c_str(), 0755);
  chmod(drive.Path().c_str(), 0700);
  HelperAsUser helper(65534, drive.Path());
  const ScanProgress progress = helper.Finished();
  EXPECT_EQ(progress.state, ScanProgress::State::kRootFailed);
  EXPECT_EQ(progress.rootError, EACCES);
}

#ifdef QUARVELIN_FUSE_HANG_HELPER
// A drive that never answers: the scan says where it stopped answering, the caller is never held,
// and the helper, killed with the scan, ends once the drive lets it go.
TEST(ScanHelper, DeadDriveEndsTheScanAsStalled) {
  if (!testing::CanMountFuse()) GTEST_SKIP() << "needs root and /dev/fuse";
  testing::TempFolder folder;
  testing::FuseMount hang(folder, "hang", QUARVELIN_FUSE_HANG_HELPER);
  ASSERT_TRUE(hang.Ready());
  HelperUsageScanner scanner(QUARVELIN_SCAN_HELPER, 300ms);
  std::string failure;
  auto scan =
      std::unique_ptr<HelperUsageScan>(static_cast<HelperUsageScan*>(scanner.Start(hang.Target(), failure).release()));
  ASSERT_NE(scan, nullptr) << failure;
  const pid_t helper = scan->HelperPid();
  const auto bound = std::chrono::steady_clock::now() + 30s;
  while (scan->Progress().Running() && std::chrono::steady_clock::now() < bound && scan->Update())
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(scan->Progress().state, ScanProgress::State::kStalled);
  // Not even the root was answered, so the stalled path is the root itself.
  EXPECT_EQ(scan->Progress().stalledPath, hang.Target());
  // The helper still answers for what it read (nothing here).
  scan->Watch(0);
  while (scan->Listing(0) == nullptr && std::chrono::steady_clock::now() < bound && scan->Update())
    std::this_thread::sleep_for(10ms);
  EXPECT_NE(scan->Listing(0), nullptr);
  // The scan goes while the drive is still silent, so ending it must not wait for the helper,
  // which cannot exit before the server stops.
  scan.reset();
  hang.StopServer();
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < bound) {
    const pid_t reaped = waitpid(helper, nullptr, WNOHANG);
    // The helper may be reaped by this call or have been reaped before it, when waitpid fails with
    // ECHILD; both mean it has ended.
    ended = reaped == helper || (reaped < 0 && errno == ECHILD);
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(ended);
}
#endif

}  // namespace
}  // namespace quarvelin
