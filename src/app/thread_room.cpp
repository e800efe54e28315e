#include "app/thread_room.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace quarvelin {
namespace {

constexpr int kNoThreadStatus = 1;
QtMessageHandler previousHandler = nullptr;

void EndWithMessage(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  // Qt would wait for the thread for ever: nothing may run after this, not even exit handlers.
  std::_Exit(kNoThreadStatus);
}

void WatchForThreadFailures(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("QThread::start: Thread creation error"))) {
    // Qt adds the system's reason in parentheses.
    const qsizetype open = message.lastIndexOf(QLatin1Char('('));
    const QString reason = open >= 0 && message.endsWith(QLatin1Char(')'))
                               ? message.mid(open + 1, message.size() - open - 2)
                               : QStringLiteral("unknown error");
    EndWithMessage(NoThreadRoomText(reason.toStdString()));
  }
  if (previousHandler) previousHandler(type, context, message);
}

}  // namespace

std::string NoThreadRoomText(const std::string& reason) {
  return "quarvelin: cannot start a thread (" + reason +
         "): this user may run too few processes or threads (ulimit -u); ending\n";
}

std::string ThreadRoomProblem(int threads) {
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  std::vector<std::thread> started;
  std::string problem;
  try {
    // They all wait, so that they run at the same time, as the window's threads would.
    for (int i = 0; i < threads; ++i) {
      started.emplace_back([&] {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
      });
    }
  } catch (const std::system_error& error) {
    problem = error.code().message();
  }
  {
    const std::lock_guard lock(mutex);
    release = true;
  }
  released.notify_all();
  for (auto& thread : started) thread.join();
  return problem;
}

void EndWhenQtCannotStartAThread() { previousHandler = qInstallMessageHandler(&WatchForThreadFailures); }

}  // namespace quarvelin
