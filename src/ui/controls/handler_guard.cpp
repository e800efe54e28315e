#include "ui/controls/handler_guard.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <utility>

#include "ui/controls/application_title.h"

namespace quarvelin {
namespace {

ErrorBoxSink& Sink() {
  static ErrorBoxSink sink;
  return sink;
}

}  // namespace

void SetErrorBoxSink(ErrorBoxSink sink) { Sink() = std::move(sink); }

void ShowErrorBox(const QString& message) {
  if (Sink()) {
    Sink()(message);
    return;
  }
  // Titled like the program in the task bar, as the application's own error box is.
  const QString title = ApplicationTitle().isEmpty() ? QApplication::applicationName() : ApplicationTitle();
  QMessageBox::critical(QApplication::activeWindow(), title, message);
}

void RunHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ShowErrorBox(QString::fromStdString(error.what()));
  } catch (...) {
    ShowErrorBox(QStringLiteral("Unknown error"));
  }
}

}  // namespace quarvelin
