#include "ui/history/history_link.h"

#include <QSocketNotifier>
#include <QTimer>

namespace quarvelin {

HistoryLink::HistoryLink(HistoryKeeper& keeper, QObject* parent)
    : QObject(parent), keeper_(keeper), waitTimer_(new QTimer(this)) {
  waitTimer_->setInterval(1000);
  connect(waitTimer_, &QTimer::timeout, this, [this] { Follow(); });
}

void HistoryLink::Follow() {
  keeper_.Update();
  Watch();
  emit Came();
}

// The keeper's descriptor changes when its helper is replaced: the notifier follows it.
void HistoryLink::Watch() {
  const int fd = keeper_.EventFd();
  if (notifier_ && static_cast<int>(notifier_->socket()) != fd) {
    // It may be the one whose signal runs now.
    notifier_->setEnabled(false);
    notifier_->deleteLater();
    notifier_ = nullptr;
  }
  if (!notifier_ && fd >= 0) {
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_.data(), &QSocketNotifier::activated, this, [this] { Follow(); });
  }
  if (keeper_.Waiting() != waitTimer_->isActive()) {
    if (keeper_.Waiting())
      waitTimer_->start();
    else
      waitTimer_->stop();
  }
}

}  // namespace quarvelin
