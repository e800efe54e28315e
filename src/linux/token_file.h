#pragma once

#include <string>

// The secret a monitoring server is asked with, read from a file of the user's own.
namespace quarvelin {

struct ServerCredential {
  enum class Kind { kBearerToken, kBasicAuth };
  Kind kind = Kind::kBearerToken;
  std::string user;    // basic auth only
  std::string secret;  // the token, or the password
};

struct TokenFileReading {
  ServerCredential credential;
  std::string problem;  // empty when read; else why the file is refused (never its content)
};

// Reads the file's first line: "Basic USER:PASSWORD" for basic auth, else a bearer token (a
// leading "Bearer " is dropped). The file must be a regular file of the user's own that no one
// else may read or write (mode 0600 or 0400), opened without following a link.
TokenFileReading ReadTokenFile(const std::string& path);

}  // namespace quarvelin
