#pragma once

#include <QObject>
#include <QPointer>
#include <optional>

#include "drives/history_summary.h"
#include "platform/history_keeper.h"

class QSocketNotifier;
class QTimer;

namespace quarvelin {

// The windows' link to the drive history: it takes the keeper's answers as they come (watching its
// descriptor) and tells of them with Came; while an answer is awaited it looks every second, so
// that the keeper can give up a store that stopped answering. Nothing here waits.
class HistoryLink : public QObject {
  Q_OBJECT

 public:
  explicit HistoryLink(HistoryKeeper& keeper, QObject* parent = nullptr);

  HistoryKeeper& Keeper() { return keeper_; }
  // Called after handing the keeper something: takes what has come already and watches for the rest.
  void Follow();
  // The span the user last chose in a history window, kept while the program runs.
  std::optional<HistorySpan> ChosenSpan() const { return chosenSpan_; }
  void ChooseSpan(HistorySpan span) { chosenSpan_ = span; }
  // The ticket of the forecasts asked at start, which name only drives whose history holds one.
  std::uint64_t startTicket = 0;

 signals:
  // Answers may have come: take them from the keeper.
  void Came();

 private:
  void Watch();

  HistoryKeeper& keeper_;
  QPointer<QSocketNotifier> notifier_;
  QTimer* waitTimer_;
  std::optional<HistorySpan> chosenSpan_;
};

}  // namespace quarvelin
