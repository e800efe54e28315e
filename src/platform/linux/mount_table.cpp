/*
 * Turns the text of a mount table into MountEntry records and skips parsing when the text is the
 * same as last time. Read loads the file into newText_, compares it with text_, and on a
 * difference swaps the two and has libmount parse text_ from memory. The caller's vector serves as
 * the cache, so the same one must be passed each time and left unaltered for kUnchanged to hold.
 */
#include "platform/linux/mount_table.h"

#include <libmount/libmount.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/linux/unique_fd.h"

namespace quarvelin {
namespace {

struct IterDeleter {
  void operator()(libmnt_iter* iter) const { mnt_free_iter(iter); }
};
struct FileDeleter {
  void operator()(FILE* file) const { std::fclose(file); }
};

// The entry may still hold an earlier line's text, so a null from libmount must clear the field.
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
  if (!ReadText(newText_)) {
    // The entries are emptied here, so the next successful read must parse even if its text equals
    // text_; otherwise it would report kUnchanged over an empty list.
    parsed_ = false;
    entries.clear();
    return Result::kUnreadable;
  }
  if (parsed_ && newText_ == text_) return Result::kUnchanged;
  text_.swap(newText_);
  parsed_ = Parse(entries);
  if (!parsed_) {
    entries.clear();
    return Result::kUnreadable;
  }
  return Result::kChanged;
}

// The whole file; files under /proc have no size, so it is read until its end.
bool MountTableReader::ReadText(std::string& text) const {
  const UniqueFd fd(open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return false;
  text.clear();
  std::size_t length = 0;
  for (;;) {
    // Keeps at least 4096 bytes free for each read: 8192 at first, then 16384 once length passes
    // 4096.
    if (text.size() < length + 4096) text.resize(std::max<std::size_t>(8192, text.size() * 2));
    const ssize_t got = read(fd.get(), text.data() + length, text.size() - length);
    if (got < 0) return false;
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
  }
  // Cuts off the unused tail, which would otherwise spoil the comparison with text_.
  text.resize(length);
  return true;
}

bool MountTableReader::Parse(std::vector<MountEntry>& entries) {
  // The table object is reused, so the previous lines must go before new ones are added.
  if (!table_ || mnt_reset_table(table_.get()) != 0) return false;
  // An empty table is a valid result without mounts; it is handled here because fmemopen may
  // refuse a size of zero.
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
  // Drops leftovers when the table shrank: from 40 lines to 38, the last two old entries go.
  entries.resize(count);
  return true;
}

}  // namespace quarvelin
