#include "desktop/file_manager_linux.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace quarvelin {
namespace {

constexpr char kNoFileManager[] = "No file manager is installed (xdg-open was not found).";

// Where openers still running at the end of the program are left: kept, never destroyed, since
// destroying a running QProcess kills it.
QObject& LeftRunning() {
  static QObject* const keeper = new QObject;  // lives as long as the process
  return *keeper;
}

}  // namespace

std::string XdgOpenFailure(int exitCode) {
  switch (exitCode) {
    case 1:
      return "xdg-open did not understand the request.";
    case 2:
      return "The folder does not exist.";
    case 3:
      return "No file manager is set up to show folders (xdg-open: no method available).";
    case 4:
      return "The file manager could not show the folder.";
    default:
      return "xdg-open failed with exit status " + std::to_string(exitCode) + ".";
  }
}

DesktopFileManager::DesktopFileManager() : openers_(std::make_unique<QObject>()) {}

// An opener still running when the program ends is left to run: it may be the file manager's
// own parent, and ending it could take the new file manager window with it.
DesktopFileManager::~DesktopFileManager() {
  for (QProcess* opener : openers_->findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
    if (opener->state() == QProcess::NotRunning) continue;
    opener->disconnect();
    opener->setParent(&LeftRunning());
  }
}

bool DesktopFileManager::Opening() const {
  for (const QProcess* opener : openers_->findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
    if (opener->state() != QProcess::NotRunning) return true;
  }
  return false;
}

void DesktopFileManager::OpenFolder(const std::string& absolutePath, Failed failed) {
  if (absolutePath.empty() || absolutePath.front() != '/') {
    failed("The folder is not an absolute path.");
    return;
  }
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(absolutePath));
  const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (xdgOpen.isEmpty()) {
    if (!QDesktopServices::openUrl(url)) failed(kNoFileManager);
    return;
  }
  auto* opener = new QProcess(openers_.get());  // owned by openers_ until it ends
  opener->setProgram(xdgOpen);
  opener->setArguments({QString::fromUtf8(url.toEncoded())});
  // The file manager it starts may outlive the program: it gets the program's own output, not a pipe.
  opener->setProcessChannelMode(QProcess::ForwardedChannels);
  opener->setStandardInputFile(QProcess::nullDevice());
  QObject::connect(opener, &QProcess::finished, opener, [opener, failed](int exitCode, QProcess::ExitStatus status) {
    opener->deleteLater();
    if (status != QProcess::NormalExit) {
      failed("xdg-open ended without finishing.");
    } else if (exitCode != 0) {
      failed(XdgOpenFailure(exitCode));
    }
  });
  QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, failed](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    opener->deleteLater();
    failed("xdg-open could not be started: " + opener->errorString().toStdString());
  });
  opener->start();
}

}  // namespace quarvelin
