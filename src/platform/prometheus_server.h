#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A Prometheus server's query API, asked over HTTP(S): what the fleet of machines is read from.
namespace quarvelin {

struct PrometheusAsk {
  std::string serverUrl;                    // the server's base URL (http or https), without a trailing '/'
  std::string tokenFile;                    // a file holding the bearer token or basic-auth password; empty: none
  std::vector<std::string> queries;         // PromQL, each sent as the query parameter of /api/v1/query
  std::chrono::milliseconds timeout{5000};  // for every answer together
};

struct PrometheusReply {
  // Empty when every query was answered; else one line that says why not (a timeout, a refused
  // connection or certificate, an HTTP status, a refused token file), and bodies is empty.
  std::string failure;
  bool timedOut = false;
  std::vector<std::string> bodies;  // the answers' texts, in the queries' order
};

class PrometheusServer {
 public:
  virtual ~PrometheusServer() = default;
  // Sends every query at once; done gets the reply when all have been answered, one has failed or
  // the timeout has passed. Certificates are verified against the system's store; no redirect is
  // followed; an answer over the size limit fails.
  virtual void Ask(const PrometheusAsk& ask, std::function<void(PrometheusReply)> done) = 0;
};

// Whether the local drive list would show a mount, by its mount point and type: the fleet leaves
// out the system's own mounts by the same rules.
class MountRules {
 public:
  virtual ~MountRules() = default;
  virtual bool Listed(std::string_view mountPoint, std::string_view fileSystem) const = 0;
};

// The most bytes one answer may hold: 1 000 machines of 20 drives are about 6 MB an answer.
inline constexpr std::size_t kMostPrometheusAnswerBytes = 64u << 20;

}  // namespace quarvelin
