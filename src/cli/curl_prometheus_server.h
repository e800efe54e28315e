#pragma once

#include "platform/prometheus_server.h"

// The terminal view's way to a Prometheus server: libcurl, every query at once, one deadline.
namespace quarvelin {

class CurlPrometheusServer final : public PrometheusServer {
 public:
  CurlPrometheusServer();
  // Waits for the answers and calls done before it returns.
  void Ask(const PrometheusAsk& ask, std::function<void(PrometheusReply)> done) override;
};

}  // namespace quarvelin
