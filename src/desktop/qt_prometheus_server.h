#pragma once

#include <QNetworkAccessManager>
#include <memory>

#include "platform/prometheus_server.h"

namespace quarvelin {

// The window's way to a Prometheus server: Qt Network, every query at once, answers taken in the
// event loop. The network manager is made at the first question, not with the window.
class QtPrometheusServer final : public PrometheusServer {
 public:
  void Ask(const PrometheusAsk& ask, std::function<void(PrometheusReply)> done) override;

 private:
  std::unique_ptr<QNetworkAccessManager> network_;
};

}  // namespace quarvelin
