#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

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

// Reads a mount table (mountinfo, mtab or fstab form) with libmount. Broken lines are skipped.
// The table's text is read on every call, but parsed only when it differs from the last text,
// so a survey every second of an unchanged table costs little more than reading it.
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

 private:
  bool ReadText(std::string& text) const;
  bool Parse(std::vector<MountEntry>& entries);

  struct TableDeleter {
    void operator()(libmnt_table* table) const;
  };
  std::string path_;
  std::unique_ptr<libmnt_table, TableDeleter> table_;
  std::string text_;     // the table as last parsed
  std::string newText_;  // the table as just read
  bool parsed_ = false;
};

}  // namespace quarvelin
