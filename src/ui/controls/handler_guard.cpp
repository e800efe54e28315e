#include "ui/controls/handler_guard.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <utility>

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
  QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), message);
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
