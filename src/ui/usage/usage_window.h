#pragma once

#include <QPersistentModelIndex>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/drive_usage.h"
#include "platform/file_manager.h"
#include "platform/settings_storage.h"

class QAction;
class QLabel;
class QMenuBar;
class QPushButton;
class QSocketNotifier;
class QTimer;
class QTreeView;

namespace quarvelin {

class TreemapView;
class UsageColumns;
class UsageTreeModel;

// Where the window keeps its view choices (the settings file); none keeps them for this window alone.
struct UsageViewMemory {
  SettingsStorage* storage = nullptr;
  std::string iniPath;
};

// "What fills D: (/home)": the tree of one drive's folders and files, largest first, with the size
// on disk, the share of the drive's used space, the number of files and the apparent size. It
// fills in while the scan runs (the scan runs outside this process and is ended with the window);
// a line says how far it has come and, at the end, what it found and could not read. Enter or a
// double click opens a folder in the file manager, Ctrl+C copies an entry's path, F5 scans again,
// Esc closes, Shift+F10 or the Menu key opens the entry's menu. Beside the tree a treemap pictures
// the folder it shows (View > Treemap, remembered); the two share the selection. It holds only the
// listings of the folders that are open and of those the treemap shows nested.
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
  // Takes the view choices from where they are kept and keeps them there from now on.
  void RememberViewIn(const UsageViewMemory& memory);
  // Shows or hides the treemap (View > Treemap).
  void ShowTreemap(bool shown);

  const std::string& MountPoint() const { return drive_.mountPoint; }

  QTreeView* Tree() const { return tree_; }
  QLabel* StatusLine() const { return status_; }
  QPushButton* StopButton() const { return stop_; }
  UsageTreeModel* Model() const { return model_; }
  TreemapView* Map() const { return map_; }
  QAction* TreemapChoice() const { return treemapShown_; }
  UsageColumns* Columns() const { return columns_; }

 private:
  void BuildControls();
  QWidget* BuildViews();
  QMenuBar* BuildMenuBar();
  void ShowInTree(const QModelIndex& folder);
  std::vector<QPersistentModelIndex> MapFoldersWanted();
  void ShowMapListings();
  void FollowClosedFolder(const QModelIndex& folder);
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
  TreemapView* map_ = nullptr;
  // Folders the treemap shows nested without their being open in the tree.
  std::vector<QPersistentModelIndex> mapFolders_;
  UsageColumns* columns_ = nullptr;
  QAction* treemapShown_ = nullptr;
  UsageViewMemory memory_;
};

// Opens the window for a drive, owned by the main window (closed with it), and brings it to the
// front; a drive's window that is open already is brought to the front instead. name as the drive
// list names the drive ("D: (/home)").
UsageWindow* OpenUsageWindow(QWidget* mainWindow, DriveUsageScanner& scanner, FileManager* fileManager,
                             const QString& name, const std::string& mountPoint, std::uint64_t usedBytes,
                             const UsageViewMemory& memory = {});

}  // namespace quarvelin
