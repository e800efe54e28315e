#pragma once

#include <string>
#include <string_view>

namespace quarvelin {

struct CheckedServerUrl {
  std::string url;    // without a trailing '/'
  std::string error;  // empty when the URL may be asked
};

// A Prometheus server's base URL: http:// or https://, a host, an optional path; no user or
// password in it (a secret belongs in the token file), no query, no fragment, no blanks or
// control characters.
CheckedServerUrl CheckServerUrl(std::string_view text);

}  // namespace quarvelin
