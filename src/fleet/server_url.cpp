/*
 * Tests a base URL against one rule after another; the first broken rule gives the error, and url
 * is filled only when none was broken.
 */
#include "fleet/server_url.h"

#include <algorithm>

namespace quarvelin {

CheckedServerUrl CheckServerUrl(std::string_view text) {
  CheckedServerUrl checked;
  std::string_view rest;
  for (const std::string_view scheme : {std::string_view("http://"), std::string_view("https://")})
    if (text.starts_with(scheme)) rest = text.substr(scheme.size());
  if (rest.empty()) {
    checked.error = "the server's URL must start with http:// or https:// and name a host";
    return checked;
  }
  const std::string_view authority = rest.substr(0, rest.find('/'));
  if (authority.empty()) {
    checked.error = "the server's URL names no host";
  } else if (authority.find('@') != std::string_view::npos) {
    checked.error = "the server's URL may not hold a user or password: name a token file in the settings";
  } else if (rest.find_first_of("?#") != std::string_view::npos) {
    checked.error = "the server's URL may not hold a query or fragment";
  } else if (std::any_of(text.begin(), text.end(),
                         [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; })) {
    // Without the cast, bytes from 0x80 up would count as blanks where char is signed.
    checked.error = "the server's URL may not hold blanks or control characters";
  }
  if (!checked.error.empty()) return checked;
  checked.url = text;
  while (checked.url.ends_with('/')) checked.url.pop_back();
  return checked;
}

}  // namespace quarvelin
