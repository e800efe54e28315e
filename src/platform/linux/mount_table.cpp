#include "platform/linux/mount_table.h"

#include <libmount/libmount.h>

#include <utility>

namespace quarvelin {
namespace {

struct IterDeleter {
  void operator()(libmnt_iter* iter) const { mnt_free_iter(iter); }
};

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

bool MountTableReader::Read(std::vector<MountEntry>& entries) {
  std::size_t count = 0;
  const bool read = ReadInto(entries, count);
  // Entries are overwritten in place, so an unchanged table reuses their string buffers.
  entries.resize(read ? count : 0);
  return read;
}

bool MountTableReader::ReadInto(std::vector<MountEntry>& entries, std::size_t& count) {
  if (!table_ || mnt_reset_table(table_.get()) != 0) return false;
  if (mnt_table_parse_file(table_.get(), path_.c_str()) != 0) return false;
  const std::unique_ptr<libmnt_iter, IterDeleter> iter(mnt_new_iter(MNT_ITER_FORWARD));
  if (!iter) return false;
  libmnt_fs* fs = nullptr;
  while (mnt_table_next_fs(table_.get(), iter.get(), &fs) == 0) {
    if (count == entries.size()) entries.emplace_back();
    auto& entry = entries[count++];
    entry.id = mnt_fs_get_id(fs);
    entry.devno = mnt_fs_get_devno(fs);
    AssignText(entry.source, mnt_fs_get_source(fs));
    AssignText(entry.target, mnt_fs_get_target(fs));
    AssignText(entry.fileSystem, mnt_fs_get_fstype(fs));
  }
  return true;
}

}  // namespace quarvelin
