#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include "base/unique_fd.h"

struct libmnt_table;

namespace quarvelin {

// One line of the mount table, unescaped (a blank written \040 is a blank here).
struct MountEntry {
  int id = 0;       // the mount's id in mountinfo; 0 in tables that have none
  dev_t devno = 0;  // the file system's device number; 0 in tables that have none
  std::string source;
  std::string target;
  std::string root;  // the folder of the file system that is mounted ("/" for all of it); empty when unknown
  std::string fileSystem;
};

// Reads a mount table (mountinfo, mtab or fstab form) with libmount, a few dozen lines at a time.
// Broken lines are skipped and counted.
// The table is read only when it may have changed, and parsed only when its text differs from the
// last parse, so a survey every second of an unchanged table reads nothing:
// - a kernel table (/proc/self/mountinfo, /proc/mounts) stays open, and poll() on it tells whether
//   the mounts changed since the last read;
// - a saved table (a regular file, at most 64 MB; a FIFO, a device or a folder is refused without
//   waiting on it) is read again only when its inode, size or time of change differ. A file written within the clock
//   tick of the last read is read again at the next call, since a second write within that tick would leave its times
//   alone.
class MountTableReader {
 public:
  enum class Result { kUnchanged, kChanged, kUnreadable };

  explicit MountTableReader(std::string path);
  ~MountTableReader();
  MountTableReader(const MountTableReader&) = delete;
  MountTableReader& operator=(const MountTableReader&) = delete;

  // Fills entries in table order when the table changed; leaves them alone when it did not;
  // empties them when the table cannot be read.
  Result Read(std::vector<MountEntry>& entries);
  const std::string& Path() const { return path_; }
  // Why the latest read found the table unreadable ("Is a directory", "not a regular file", ...).
  const std::string& Problem() const { return problem_; }
  // How often the table's text was read and parsed, for tests and benchmarks.
  unsigned long ReadCount() const { return readCount_; }
  unsigned long ParseCount() const { return parseCount_; }
  // Lines of the latest parse that were no mount lines (broken, with a NUL byte, far too long).
  std::size_t SkippedLines() const { return skippedLines_; }

 private:
  bool MayHaveChanged();
  bool Open();
  bool ReadText(std::string& text);
  bool ReadKernelText(std::string& text);
  bool Failed(const char* problem);
  bool Parse(std::vector<MountEntry>& entries);
  bool ParseChunk(std::string& chunk, std::vector<MountEntry>& entries, std::size_t& count);
  Result Forget(std::vector<MountEntry>& entries);

  struct TableDeleter {
    void operator()(libmnt_table* table) const;
  };
  std::string path_;
  std::unique_ptr<libmnt_table, TableDeleter> table_;
  UniqueFd fd_;
  bool kernelTable_ = false;   // a /proc table that poll() reports changes of
  bool recheck_ = true;        // read at the next call whatever the signs say
  struct stat fileStatus_ {};  // a saved table's status at its last read
  std::string text_;           // a kernel table as last parsed (a saved one's text is let go)
  std::size_t textHash_ = 0;   // a saved table's text as last parsed: its hash and size
  std::size_t textSize_ = 0;
  std::string newText_;  // the table as just read
  std::string problem_;
  bool parsed_ = false;
  unsigned long readCount_ = 0;
  unsigned long parseCount_ = 0;
  std::size_t skippedLines_ = 0;
};

}  // namespace quarvelin
