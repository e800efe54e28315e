// A probe helper that ends at once, as a broken installation's would. Each start adds one byte to
// "<its own path>.starts", so that a test can count how often it was started.
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <string>

int main() {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return 1;
  const std::string log = std::string(self, static_cast<std::size_t>(length)) + ".starts";
  const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd >= 0) {
    [[maybe_unused]] const ssize_t written = write(fd, "x", 1);
    close(fd);
  }
  return 1;
}
