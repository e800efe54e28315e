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
  std::string fileSystem;
};

// Reads a mount table (mountinfo, mtab or fstab form) with libmount. Broken lines are skipped.
// The reader keeps its buffers between reads, so a survey every second allocates little.
class MountTableReader {
 public:
  explicit MountTableReader(std::string path);
  ~MountTableReader();
  MountTableReader(const MountTableReader&) = delete;
  MountTableReader& operator=(const MountTableReader&) = delete;

  // Fills entries in table order; false (and no entries) when the table cannot be read.
  bool Read(std::vector<MountEntry>& entries);
  const std::string& Path() const { return path_; }

 private:
  bool ReadInto(std::vector<MountEntry>& entries, std::size_t& count);

  struct TableDeleter {
    void operator()(libmnt_table* table) const;
  };
  std::string path_;
  std::unique_ptr<libmnt_table, TableDeleter> table_;
};

}  // namespace quarvelin
