#include "linux/mount_table.h"

#include <fcntl.h>
#include <libmount/libmount.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace quarvelin {
namespace {

// Far above any real mount table; a file that is larger is not one.
constexpr std::size_t kTableLimit = 64 * 1024 * 1024;
constexpr const char* kTooLarge = "larger than 64 MB, not a mount table";

struct IterDeleter {
  void operator()(libmnt_iter* iter) const { mnt_free_iter(iter); }
};
struct FileDeleter {
  void operator()(FILE* file) const { std::fclose(file); }
};

bool IsBefore(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && SameTime(a.st_mtim, b.st_mtim) &&
         SameTime(a.st_ctim, b.st_ctim);
}

void AssignText(std::string& field, const char* text) {
  if (text) {
    field.assign(text);
  } else {
    field.clear();
  }
}

}  // namespace

void MountTableReader::TableDeleter::operator()(libmnt_table* table) const { mnt_unref_table(table); }

MountTableReader::MountTableReader(std::string path) : path_(std::move(path)), table_(mnt_new_table()) {}

MountTableReader::~MountTableReader() = default;

MountTableReader::Result MountTableReader::Read(std::vector<MountEntry>& entries) {
  if (parsed_ && !MayHaveChanged()) return Result::kUnchanged;
  if (!ReadText(newText_)) return Forget(entries);
  if (parsed_ && newText_ == text_) return Result::kUnchanged;
  text_.swap(newText_);
  parsed_ = Parse(entries);
  if (!parsed_) {
    problem_ = "not a mount table";
    return Forget(entries);
  }
  return Result::kChanged;
}

MountTableReader::Result MountTableReader::Forget(std::vector<MountEntry>& entries) {
  fd_ = UniqueFd();
  parsed_ = false;
  recheck_ = true;
  entries.clear();
  return Result::kUnreadable;
}

// Tells without reading whether the table may differ from its last read.
bool MountTableReader::MayHaveChanged() {
  if (recheck_ || (kernelTable_ && !fd_)) return true;
  if (kernelTable_) {
    // The kernel flags a change of the mounts with POLLPRI and POLLERR and clears the flag as it reports it.
    pollfd change{fd_.get(), POLLPRI, 0};
    return poll(&change, 1, 0) != 0;
  }
  struct stat now {};
  if (stat(path_.c_str(), &now) != 0) return true;  // gone: the read says so
  return !SameFile(now, fileStatus_);
}

// Opens the table and learns its kind; a saved table's status is taken for the next comparison.
bool MountTableReader::Open() {
  timespec before{};
  clock_gettime(CLOCK_REALTIME_COARSE, &before);
  // O_NONBLOCK: a FIFO without a writer must not hold the open.
  fd_ = UniqueFd(open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd_) {
    problem_ = std::strerror(errno);
    return false;
  }
  struct statfs fileSystem {};
  kernelTable_ = fstatfs(fd_.get(), &fileSystem) == 0 && fileSystem.f_type == PROC_SUPER_MAGIC;
  if (kernelTable_) {
    recheck_ = false;
    return true;
  }
  if (fstat(fd_.get(), &fileStatus_) != 0) {
    problem_ = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(fileStatus_.st_mode)) {
    problem_ = S_ISDIR(fileStatus_.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    return false;
  }
  if (static_cast<std::uint64_t>(fileStatus_.st_size) > kTableLimit) {
    problem_ = kTooLarge;
    return false;
  }
  // Written within the tick of this read: a second write in the same tick would keep these times.
  recheck_ = !IsBefore(fileStatus_.st_mtim, before);
  return true;
}

// The whole table from its start; files under /proc have no size, so it is read until its end.
// A kernel table stays open for the next poll(); a saved one is opened afresh each time, since it
// may have been replaced.
bool MountTableReader::ReadText(std::string& text) {
  if (kernelTable_ && fd_) {
    if (lseek(fd_.get(), 0, SEEK_SET) != 0) return false;
  } else if (!Open()) {
    return false;
  }
  ++readCount_;
  text.clear();
  std::size_t length = 0;
  for (;;) {
    if (text.size() < length + 4096) text.resize(std::max<std::size_t>(8192, text.size() * 2));
    const ssize_t got = read(fd_.get(), text.data() + length, text.size() - length);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      problem_ = std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
    if (length > kTableLimit) {  // a file that grows while it is read
      problem_ = kTooLarge;
      return false;
    }
  }
  text.resize(length);
  if (!kernelTable_) fd_ = UniqueFd();
  return true;
}

bool MountTableReader::Parse(std::vector<MountEntry>& entries) {
  ++parseCount_;
  if (!table_ || mnt_reset_table(table_.get()) != 0) return false;
  if (text_.empty()) {
    entries.clear();
    return true;
  }
  const std::unique_ptr<FILE, FileDeleter> stream(fmemopen(text_.data(), text_.size(), "r"));
  if (!stream || mnt_table_parse_stream(table_.get(), stream.get(), path_.c_str()) != 0) return false;
  const std::unique_ptr<libmnt_iter, IterDeleter> iter(mnt_new_iter(MNT_ITER_FORWARD));
  if (!iter) return false;
  // Entries are overwritten in place, so their string buffers are reused.
  std::size_t count = 0;
  libmnt_fs* fs = nullptr;
  while (mnt_table_next_fs(table_.get(), iter.get(), &fs) == 0) {
    if (count == entries.size()) entries.emplace_back();
    auto& entry = entries[count++];
    entry.id = mnt_fs_get_id(fs);
    entry.devno = mnt_fs_get_devno(fs);
    AssignText(entry.source, mnt_fs_get_source(fs));
    AssignText(entry.target, mnt_fs_get_target(fs));
    AssignText(entry.root, mnt_fs_get_root(fs));
    AssignText(entry.fileSystem, mnt_fs_get_fstype(fs));
  }
  entries.resize(count);
  return true;
}

}  // namespace quarvelin
