// The drive history's faults: a damaged file or one that is no database is moved aside and a new one
// started; a full disk or a read-only folder pauses it until it can write again; a folder or file
// that is not the user's own, or a symbolic link, is refused. Each change is said once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "history_store.h"
#include "linux/sqlite_drive_history.h"

namespace quarvelin {
namespace {

using namespace quarvelin::testing;

// Searching from position 0 backwards leaves only the very start of the text to match, so a match
// further in counts as false.
bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// Writes over part of an existing file in place: without O_TRUNC or O_CREAT the file keeps its
// size and its other bytes, and a missing file fails the test. A failed ASSERT leaves only this
// function, so the caller still goes on.
void Overwrite(const std::string& path, off_t offset, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

struct Damage {
  const char* name;
  std::function<void(const HistoryStore&)> apply;
};

TEST(HistoryFaultsTest, ADamagedFileIsMovedAsideWithTheTimeAndANewOneStarted) {
  const std::vector<Damage> damages = {
      {"not a database",
       [](const HistoryStore& store) {
         // The folder gets 0700 whatever the umask, since one open to others would be refused
         // before its file is looked at.
         std::filesystem::create_directory(store.Folder());
         chmod(store.Folder().c_str(), 0700);
         std::ofstream(store.File()) << std::string(8192, 'x');
       }},
      {"a damaged schema page",
       [](const HistoryStore& store) {
         {
           // The inner scope closes this connection before the bytes are overwritten, so the
           // damage goes to a finished database file and not under an open one.
           SqliteDriveHistory earlier(store.Folder());
           RecordOne(earlier, "uuid:old", 1);
         }
         // SQLite's file header takes the first 100 bytes. Writing from offset 100 to 3099 leaves
         // it whole, so the file still looks like a database and the damage shows only when the
         // schema is read.
         Overwrite(store.File(), 100, std::string(3000, '\x5a'));
       }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    HistoryStore store;
    // The store has already constructed its history object here; the test relies on that object
    // leaving the folder alone until the first sample is recorded.
    damage.apply(store);
    SqliteDriveHistory& history = store.History();
    store.now = 1'800'000'000;  // 2027-01-15T08:00:00Z
    RecordOne(history, "uuid:a", 5);
    const std::string aside = store.File() + ".damaged-20270115T080000Z";
    EXPECT_EQ(history.TakeNotice(),
              "The drive history was damaged; it was moved to '" + aside + "' and a new one was started");
    EXPECT_TRUE(std::filesystem::is_regular_file(aside));
    EXPECT_EQ(history.Status(), "");
    // The sample that came upon the damage is itself stored in the new file.
    EXPECT_EQ(history.Samples("uuid:a", 0).size(), 1u);
    store.now += kMinute;
    RecordOne(history, "uuid:a", 5);
    EXPECT_EQ(history.TakeNotice(), "") << "said once";
    EXPECT_EQ(history.Samples("uuid:a", 0).size(), 2u);
  }
}

void WriteNoDatabase(const HistoryStore& store, char filler) {
  std::filesystem::create_directories(store.Folder());
  chmod(store.Folder().c_str(), 0700);
  // Any log and shared memory from an earlier round go too, so the filler bytes stand alone.
  // Removing a name that does not exist is no error.
  for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(store.File() + end);
  std::ofstream(store.File()) << std::string(8192, filler);
}

// A file that cannot be opened gives an empty string, which the comparison with 8192 filler bytes
// then fails.
std::string Contents(const std::string& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(HistoryFaultsTest, FilesDamagedWithinOneSecondAreEachKeptUnderANameOfTheirOwn) {
  HistoryStore store;
  store.now = 1'800'000'000;  // 2027-01-15T08:00:00Z
  const std::string stamped = store.File() + ".damaged-20270115T080000Z";
  const std::string asides[] = {stamped, stamped + "-2", stamped + "-3"};
  const char fillers[] = {'x', 'y', 'z'};
  // The clock stands still over the rounds, so all of them want the same stamped name and the
  // later ones must take -2 and -3. Each round's own history is closed at the end of its pass,
  // before the next one replaces the files.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    WriteNoDatabase(store, fillers[round]);
    auto history = store.Another();
    RecordOne(*history, "uuid:a", 5);
    EXPECT_EQ(history->TakeNotice(),
              "The drive history was damaged; it was moved to '" + asides[round] + "' and a new one was started");
    EXPECT_EQ(history->Status(), "");
  }
  // Compared only after the last round, because a later round could have written over an earlier
  // copy.
  for (int round = 0; round < 3; ++round)
    EXPECT_EQ(Contents(asides[round]), std::string(8192, fillers[round])) << "no copy written over";
}

TEST(HistoryFaultsTest, TheFileItsLogAndItsSharedMemoryAreTheUsersAlone) {
  // Under umask 022 a file created with the usual 0666 would come out as 0644, so 0600 below must
  // be the history's own doing.
  const mode_t before = umask(022);
  HistoryStore store;
  RecordOne(store.History(), "uuid:a", 5);
  // The umask belongs to the whole process, so it is put back before an assertion can leave the
  // test.
  umask(before);
  ASSERT_EQ(store.History().Status(), "");
  for (const char* end : {"", "-wal", "-shm"}) {
    struct stat status {};
    ASSERT_EQ(stat((store.File() + end).c_str(), &status), 0) << end;
    EXPECT_EQ(status.st_mode & 0777, 0600u) << end;
  }
}

TEST(HistoryFaultsTest, AFolderInTheFilesPlaceIsSaidToBeOne) {
  HistoryStore store;
  // Creates the state folder and, inside it, a folder bearing the database file's name.
  std::filesystem::create_directories(store.File());
  chmod(store.Folder().c_str(), 0700);
  RecordOne(store.History(), "uuid:a", 1);
  EXPECT_EQ(store.History().Status(), "unavailable: '" + store.File() + "' is a folder, not a plain file");
}

TEST(HistoryFaultsTest, AFullDiskPausesTheHistoryUntilThereIsRoomAgain) {
  if (!CanMount()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  HistoryStore store("size=1m,mode=0700");
  ASSERT_TRUE(store.OnTmpfs());
  SqliteDriveHistory& history = store.History();
  RecordOne(history, "uuid:a", 1);
  ASSERT_EQ(history.Status(), "");
  {
    std::ofstream filler(store.Base() + "/filler");
    const std::string block(4096, 'f');
    // Flushing after every block makes a full disk show at once as a failed stream, which ends the
    // loop. The filler file stays and keeps the room taken.
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
  }
  // The keys alone come to over 400 KB for each recording, so a little room left in the history's
  // own files cannot take them for long.
  std::vector<DriveSpace> many;
  for (int i = 0; i < 2000; ++i)
    many.push_back({"mount:/dev/filling" + std::to_string(i) + std::string(200, 'k'), 1, 1});
  for (int minute = 1; minute < 5; ++minute) {
    store.now = kStartTime + minute * kMinute;
    history.Record(many);
  }
  EXPECT_TRUE(StartsWith(history.Status(), "unavailable: the disk holding")) << history.Status();
  EXPECT_TRUE(StartsWith(history.TakeNotice(), "The drive history is paused: the disk holding"));
  store.now += kMinute;
  history.Record(many);
  EXPECT_EQ(history.TakeNotice(), "") << "said once";

  std::filesystem::remove(store.Base() + "/filler");
  store.now += kMinute;
  RecordOne(history, "uuid:a", 2);
  EXPECT_EQ(history.Status(), "");
  // One sample from before the pause and one from after it; the recordings in between held other
  // drives.
  EXPECT_EQ(history.Samples("uuid:a", 0).size(), 2u) << "the samples from before the pause are kept";
}

TEST(HistoryFaultsTest, AReadOnlyStateFolderPausesAndResumes) {
  if (!CanMount()) GTEST_SKIP() << "needs root to remount a tmpfs read-only";
  HistoryStore store;
  ASSERT_TRUE(store.OnTmpfs());
  auto first = store.Another();
  RecordOne(*first, "uuid:a", 1);
  // Linux refuses to remount a file system read-only while a file on it is open for writing, so
  // this connection must be closed first.
  first.reset();
  ASSERT_TRUE(store.Remount(MS_RDONLY));
  SqliteDriveHistory& history = store.History();
  store.now += kMinute;
  RecordOne(history, "uuid:a", 2);
  EXPECT_TRUE(StartsWith(history.Status(), "unavailable: ")) << history.Status();
  EXPECT_TRUE(StartsWith(history.TakeNotice(), "The drive history is paused: "));
  store.now += kMinute;
  RecordOne(history, "uuid:a", 3);
  EXPECT_EQ(history.TakeNotice(), "") << "said once";

  ASSERT_TRUE(store.Remount(0));
  store.now += kMinute;
  RecordOne(history, "uuid:a", 4);
  EXPECT_EQ(history.Status(), "");
  // The values 1 and 4 remain: samples recorded during the pause, 2 and 3, are dropped and not
  // stored later.
  EXPECT_EQ(history.Samples("uuid:a", 0).size(), 2u);
}

TEST(HistoryFaultsTest, AStateFolderOnAReadOnlyDiskFromTheStartIsSaidOnce) {
  if (!CanMount()) GTEST_SKIP() << "needs root to mount a read-only tmpfs";
  HistoryStore store("size=1m,mode=0700");
  ASSERT_TRUE(store.Remount(MS_RDONLY));
  RecordOne(store.History(), "uuid:a", 1);
  EXPECT_EQ(store.History().Status(),
            "unavailable: cannot create the folder '" + store.Folder() + "': Read-only file system");
  EXPECT_FALSE(store.History().TakeNotice().empty());
  // Reading while unavailable gives no samples, and the next line checks that it raises no second
  // notice.
  EXPECT_TRUE(store.History().Samples("uuid:a", 0).empty());
  EXPECT_EQ(store.History().TakeNotice(), "");
}

// The second argument of apply is an empty folder for links to point to; needsRoot marks a case
// that changes a folder's owner.
struct Refusal {
  const char* name;
  std::function<void(const HistoryStore&, const std::string& elsewhere)> apply;
  bool needsRoot;
};

TEST(HistoryFaultsTest, LinksAndFoldersOrFilesOfOthersAreRefused) {
  const std::vector<Refusal> refusals = {
      {"the folder a link",
       [](const HistoryStore& s, const std::string& elsewhere) {
         std::filesystem::create_directory_symlink(elsewhere, s.Folder());
       },
       false},
      {"the file a link",
       [](const HistoryStore& s, const std::string& elsewhere) {
         std::filesystem::create_directory(s.Folder());
         chmod(s.Folder().c_str(), 0700);
         // The link's target does not exist, so a program that followed the link while creating
         // its database would leave a file in the other folder, where the emptiness check finds
         // it.
         std::filesystem::create_symlink(elsewhere + "/history.sqlite3", s.File());
       },
       false},
      {"the folder open to others",
       [](const HistoryStore& s, const std::string&) {
         std::filesystem::create_directory(s.Folder());
         chmod(s.Folder().c_str(), 0755);
       },
       false},
      {"the folder another user's",
       [](const HistoryStore& s, const std::string&) {
         std::filesystem::create_directory(s.Folder());
         chmod(s.Folder().c_str(), 0700);
         ASSERT_EQ(chown(s.Folder().c_str(), 4321, 4321), 0);
       },
       true},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    // Skips just this case, so the others still run without root.
    if (refusal.needsRoot && !CanMount()) continue;
    HistoryStore store;
    TempFolder elsewhere;
    refusal.apply(store, elsewhere.Path().string());
    RecordOne(store.History(), "uuid:a", 1);
    EXPECT_TRUE(StartsWith(store.History().Status(), "unavailable: ")) << store.History().Status();
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path())) << "nothing is written where a link points";
    EXPECT_FALSE(store.History().TakeNotice().empty());
    // The refusal happens again here, but an unchanged state gives no new notice.
    RecordOne(store.History(), "uuid:a", 1);
    EXPECT_EQ(store.History().TakeNotice(), "");
  }
}

}  // namespace
}  // namespace quarvelin
