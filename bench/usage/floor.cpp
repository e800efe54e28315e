// The floor of a tree scan: the least a program can do to total a tree's size on disk. One thread
// opens each folder relative to its parent, reads its entries with getdents64 and calls fstatat on
// each (no symbolic link followed, no other file system entered); nothing is kept but the sums.
// For bench/usage_vs_du.py.
//
//   quarvelin_usage_floor_bench ROOT
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Dirent64 {
  std::uint64_t inode;
  std::int64_t offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int root = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat rootFacts {};
  if (root < 0 || fstat(root, &rootFacts) != 0) return 1;
  std::vector<char> buffer(64 * 1024);
  std::vector<int> open{root};
  std::uint64_t bytes = 0, files = 0, folders = 0;
  while (!open.empty()) {
    const int fd = open.back();
    open.pop_back();
    ++folders;
    for (;;) {
      const long got = syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
      if (got <= 0) break;
      for (long at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const Dirent64*>(buffer.data() + at);
        at += entry->length;
        const char* name = entry->name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        struct stat facts {};
        if (fstatat(fd, name, &facts, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) continue;
        bytes += static_cast<std::uint64_t>(facts.st_blocks) * 512U;
        if (!S_ISDIR(facts.st_mode)) {
          ++files;
        } else if (facts.st_dev == rootFacts.st_dev) {
          const int sub = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
          if (sub >= 0) open.push_back(sub);
        }
      }
    }
    close(fd);
  }
  std::printf("%llu files, %llu bytes, %llu folders\n", static_cast<unsigned long long>(files),
              static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(folders));
  return 0;
}
