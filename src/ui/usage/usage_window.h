#pragma once

#include <QPersistentModelIndex>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/drive_usage.h"
#include "platform/file_manager.h"

class QLabel;
class QPushButton;
class QSocketNotifier;
class QTimer;
class QTreeView;

namespace quarvelin {

class UsageTreeModel;

// "What fills D: (/home)": the tree of one drive's folders and files, largest first, with the size
// on disk, the share of the drive's used space, the number of files and the apparent size. It
// fills in while the scan runs (the scan runs outside this process and is ended with the window);
// a line says how far it has come and, at the end, what it found and could not read. Enter or a
// double click opens a folder in the file manager, Ctrl+C copies an entry's path, F5 scans again,
// Esc closes. It holds only the listings of the folders that are open.
class UsageWindow final : public QWidget {
 public:
  struct Drive {
    QString name;  // as the drive list names it: "D: (/home)"
    std::string mountPoint;
    std::uint64_t usedBytes = 0;
  };

  UsageWindow(const Drive& drive, DriveUsageScanner& scanner, FileManager* fileManager, QWidget* parent = nullptr);
  ~UsageWindow() override;

  // Starts the scan again from the beginning.
  void ScanAgain();
  // Ends the reading; what was read stays.
  void StopScan();
  // Takes what the scan has sent and shows it.
  void TakeNews();
  // Opens the current folder in the file manager.
  void OpenCurrentFolder();
  // Puts the current entry's path on the clipboard.
  void CopyCurrentPath();

  QTreeView* Tree() const { return tree_; }
  QLabel* StatusLine() const { return status_; }
  QPushButton* StopButton() const { return stop_; }
  UsageTreeModel* Model() const { return model_; }

 private:
  void BuildControls();
  void Watch(const QModelIndex& index);
  void Unwatch(const QModelIndex& index);
  void ShowListings();
  void ShowProgress();
  void TellBrokenScan(const ScanProgress& progress);

  const Drive drive_;
  DriveUsageScanner& scanner_;
  FileManager* const fileManager_;
  std::unique_ptr<DriveUsageScan> scan_;
  std::string startFailure_;
  UsageTreeModel* model_ = nullptr;
  QTreeView* tree_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* stop_ = nullptr;
  QSocketNotifier* news_ = nullptr;
  QTimer* poll_ = nullptr;  // for a scan that offers no descriptor to wait on
  std::vector<QPersistentModelIndex> openFolders_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> watched_;  // listings: folder, from
};

// Opens the window for a drive, owned by the main window (closed with it), and brings it to the
// front. name as the drive list names the drive ("D: (/home)").
UsageWindow* OpenUsageWindow(QWidget* mainWindow, DriveUsageScanner& scanner, FileManager* fileManager,
                             const QString& name, const std::string& mountPoint, std::uint64_t usedBytes);

}  // namespace quarvelin
