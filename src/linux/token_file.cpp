/*
 * Opens a credential file, checks it, reads it whole up to a limit and parses its first line. Each
 * failure fills the problem text and returns at once, leaving the credential at its defaults. The
 * checks use the open descriptor, so they concern the very file that is read, even if the path is
 * replaced meanwhile.
 */
#include "linux/token_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/unique_fd.h"

namespace quarvelin {
namespace {

constexpr std::size_t kMostTokenBytes = 64 * 1024;

std::string Refused(const std::string& path, std::string_view why) {
  return "the token file " + path + " is refused: " + std::string(why);
}

std::string FirstLine(const std::string& text) {
  // Without a line break, find_first_of gives npos and substr takes the whole text.
  std::string line = text.substr(0, text.find_first_of("\r\n"));
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return line;
}

ServerCredential CredentialOf(const std::string& line) {
  ServerCredential credential;
  constexpr std::string_view kBasic = "Basic ";
  constexpr std::string_view kBearer = "Bearer ";
  const std::size_t colon = line.find(':');
  // The first colon ends the user name: "Basic ann:a:b" gives user "ann" and secret "a:b". Without
  // a colon the whole line, "Basic " included, becomes a bearer token.
  if (line.starts_with(kBasic) && colon != std::string::npos) {
    credential.kind = ServerCredential::Kind::kBasicAuth;
    credential.user = line.substr(kBasic.size(), colon - kBasic.size());
    credential.secret = line.substr(colon + 1);
    return credential;
  }
  credential.secret = line.starts_with(kBearer) ? line.substr(kBearer.size()) : line;
  return credential;
}

}  // namespace

TokenFileReading ReadTokenFile(const std::string& path) {
  TokenFileReading reading;
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the file type check then
  // refuses it.
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!fd) {
    reading.problem = Refused(path, errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
    return reading;
  }
  struct stat facts {};
  if (fstat(fd.get(), &facts) != 0 || !S_ISREG(facts.st_mode)) {
    reading.problem = Refused(path, "it is not a regular file");
    return reading;
  }
  if (facts.st_uid != geteuid()) {
    reading.problem = Refused(path, "it is not your own");
    return reading;
  }
  // Execute bits count too: 0640 leaves 040 and is refused, 0600 leaves 0.
  if ((facts.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    reading.problem = Refused(path, "others may read or change it (chmod 600 it)");
    return reading;
  }
  // The extra byte tells a file of exactly the limit from a larger one.
  std::string text(kMostTokenBytes + 1, '\0');
  std::size_t filled = 0;
  while (filled < text.size()) {
    const ssize_t got = read(fd.get(), text.data() + filled, text.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reading.problem = Refused(path, std::strerror(errno));
      return reading;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > kMostTokenBytes) {
    reading.problem = Refused(path, "it is larger than 64 KB");
    return reading;
  }
  text.resize(filled);
  const std::string line = FirstLine(text);
  if (line.empty()) {
    reading.problem = Refused(path, "it is empty");
    return reading;
  }
  reading.credential = CredentialOf(line);
  return reading;
}

}  // namespace quarvelin
