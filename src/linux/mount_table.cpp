#include "linux/mount_table.h"

#include <fcntl.h>
#include <libmount/libmount.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

namespace quarvelin {
namespace {

// Far above any real mount table; a file that is larger is not one.
constexpr std::size_t kTableLimit = 64 * 1024 * 1024;
constexpr const char* kTooLarge = "larger than 64 MB, not a mount table";
// What a kernel table's text is read in at a time.
constexpr std::size_t kKernelPiece = 16 * 1024;
// Far above any real mount line (three paths and the options); a longer line is not one.
constexpr std::size_t kLineLimit = 64 * 1024;
// Lines handed to libmount at a time, so that its table never holds a large file at once and
// the memory of its entries (some hundred bytes a line) is reused from one handful to the next.
// libmount keeps the format it made out from the first lines across the handfuls.
constexpr std::size_t kLinesPerParse = 64;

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

// Counts a line libmount cannot read and lets it go on with the next one.
int CountBrokenLine(libmnt_table* table, const char*, int) {
  ++*static_cast<std::size_t*>(mnt_table_get_userdata(table));
  return 1;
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
  // A saved table's text is not kept beside its entries, only its hash: a file touched with the
  // same text is not parsed again.
  const std::size_t hash = kernelTable_ ? 0 : std::hash<std::string_view>()(newText_);
  const bool same = kernelTable_ ? newText_ == text_ : hash == textHash_ && newText_.size() == textSize_;
  if (parsed_ && same) {
    if (!kernelTable_) std::string().swap(newText_);
    return Result::kUnchanged;
  }
  text_.swap(newText_);
  textHash_ = hash;
  textSize_ = text_.size();
  if (!kernelTable_) std::string().swap(newText_);
  parsed_ = Parse(entries);
  if (!kernelTable_) std::string().swap(text_);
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
  if (kernelTable_) return ReadKernelText(text);
  // A saved table is read into room of its size at once.
  text.resize(static_cast<std::size_t>(fileStatus_.st_size) + 4096);
  std::size_t length = 0;
  for (;;) {
    if (text.size() < length + 4096) text.resize(text.size() * 2);
    const ssize_t got = read(fd_.get(), text.data() + length, text.size() - length);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failed(std::strerror(errno));
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
    if (length > kTableLimit) return Failed(kTooLarge);  // a file that grows while it is read
  }
  text.resize(length);
  fd_ = UniqueFd();
  return true;
}

// A kernel table's text grows as it comes, a piece at a time, so that only what it holds is
// touched (room doubled ahead and filled with zeros would touch up to twice as much). A text that
// fits the room of the last read takes no allocation.
bool MountTableReader::ReadKernelText(std::string& text) {
  std::array<char, kKernelPiece> piece;  // filled by read, not before
  for (;;) {
    const ssize_t got = read(fd_.get(), piece.data(), piece.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failed(std::strerror(errno));
    if (got == 0) return true;
    text.append(piece.data(), static_cast<std::size_t>(got));
    if (text.size() > kTableLimit) return Failed(kTooLarge);
  }
}

bool MountTableReader::Failed(const char* problem) {
  problem_ = problem;
  return false;
}

bool MountTableReader::Parse(std::vector<MountEntry>& entries) {
  ++parseCount_;
  skippedLines_ = 0;
  if (!table_) return false;
  mnt_table_set_userdata(table_.get(), &skippedLines_);
  mnt_table_set_parser_errcb(table_.get(), CountBrokenLine);
  std::size_t count = 0;
  // Room for a line each at once: growing by doubling would hold the entries twice for a while.
  entries.reserve(static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n')) + 1);
  std::string chunk;
  std::size_t lines = 0;
  std::string_view rest(text_);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    // A line with a NUL byte, or far too long, is no mount line; libmount would cut it silently.
    if (line.size() > kLineLimit || line.find('\0') != std::string_view::npos) {
      ++skippedLines_;
      continue;
    }
    chunk.append(line).push_back('\n');
    if (++lines == kLinesPerParse) {
      if (!ParseChunk(chunk, entries, count)) return false;
      chunk.clear();
      lines = 0;
    }
  }
  if (!chunk.empty() && !ParseChunk(chunk, entries, count)) return false;
  entries.resize(count);
  return true;
}

// Parses some whole lines and appends their entries from count on; overwrites entries in place,
// so their string buffers are reused.
bool MountTableReader::ParseChunk(std::string& chunk, std::vector<MountEntry>& entries, std::size_t& count) {
  if (mnt_reset_table(table_.get()) != 0) return false;
  const std::unique_ptr<FILE, FileDeleter> stream(fmemopen(chunk.data(), chunk.size(), "r"));
  if (!stream || mnt_table_parse_stream(table_.get(), stream.get(), path_.c_str()) != 0) return false;
  const std::unique_ptr<libmnt_iter, IterDeleter> iter(mnt_new_iter(MNT_ITER_FORWARD));
  if (!iter) return false;
  libmnt_fs* fs = nullptr;
  while (mnt_table_next_fs(table_.get(), iter.get(), &fs) == 0) {
    // A line without a mount point (a word that libmount took for a source) is no mount line.
    const char* target = mnt_fs_get_target(fs);
    if (!target || *target == '\0') {
      ++skippedLines_;
      continue;
    }
    if (count == entries.size()) entries.emplace_back();
    auto& entry = entries[count++];
    entry.id = mnt_fs_get_id(fs);
    entry.devno = mnt_fs_get_devno(fs);
    AssignText(entry.source, mnt_fs_get_source(fs));
    AssignText(entry.target, mnt_fs_get_target(fs));
    AssignText(entry.root, mnt_fs_get_root(fs));
    AssignText(entry.fileSystem, mnt_fs_get_fstype(fs));
  }
  return true;
}

}  // namespace quarvelin
