/*
 * Drives the window that shows a running disk scan as a tree. ScanAgain() starts a scan, and
 * either a socket notifier or a timer then calls TakeNews(), which passes the listings to the
 * model and refreshes the status line. Expanding and collapsing rows goes through Watch() and
 * Unwatch(), which tell the scan which listings to keep sending. Two records of this must stay in
 * step: openFolders_ holds the rows, and watched_ holds the (folder, from) pairs asked of the
 * scan. The controls have to exist before the first scan, since ScanAgain() uses the model, tree,
 * timer and labels without testing them.
 */
#include "ui/usage/usage_window.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSocketNotifier>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "drives/usage_texts.h"
#include "ui/controls/handler_guard.h"
#include "ui/usage/share_bar_delegate.h"
#include "ui/usage/usage_columns.h"
#include "ui/usage/usage_tree_model.h"
#include "ui/usage/usage_window_parts.h"

namespace quarvelin {
namespace {

constexpr int kPollMilliseconds = 100;

// fromStdString() reads the bytes as UTF-8 and replaces invalid ones, so paths meant to be copied
// or reported go through PathText() instead.
QString Text(const std::string& text) { return QString::fromStdString(text); }

// A path as text for the clipboard: as it is when it is plain text, else with the bytes that are
// not text written as \xHH.
QString PathText(const std::string& path) {
  // Backslashes are left out of the comparison so that one alone does not count as a byte that is
  // not text: "/home/a\b" is copied unchanged. Once another byte needs escaping, the whole path
  // goes through EscapedName().
  std::string withoutBackslashes = path;
  std::erase(withoutBackslashes, '\\');
  return Text(EscapedName(withoutBackslashes) == withoutBackslashes ? path : EscapedName(path));
}

// The tree with Enter opening the current folder.
class UsageTreeView final : public QTreeView {
 public:
  UsageTreeView(UsageWindow& window, QWidget* parent) : QTreeView(parent), window_(window) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Returning without calling the base class keeps QTreeView from also handling Enter as its own
    // activation of the row.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      window_.OpenCurrentFolder();
      return;
    }
    if (event->matches(QKeySequence::Copy)) {
      window_.CopyCurrentPath();
      return;
    }
    if (IsMenuKey(*event)) {
      AskMenuAtCurrentRow(*this);
      return;
    }
    QTreeView::keyPressEvent(event);
  }
  bool event(QEvent* event) override {
    // Only menus asked from the keyboard are taken over here; a right click goes on to the base
    // class and keeps the mouse position.
    if (!IsKeyboardMenu(*event)) return QTreeView::event(event);
    AskMenuAtCurrentRow(*this);
    return true;
  }

 private:
  UsageWindow& window_;
};

}  // namespace

// The scanner is held by reference and the file manager as a plain pointer, so both must outlive
// the window; the file manager may be null.
UsageWindow::UsageWindow(const Drive& drive, DriveUsageScanner& scanner, FileManager* fileManager, QWidget* parent)
    : QWidget(parent, Qt::Window), drive_(drive), scanner_(scanner), fileManager_(fileManager) {
  setWindowTitle(QStringLiteral("What fills %1").arg(drive.name));
  setObjectName(QStringLiteral("UsageWindow"));
  BuildControls();
  resize(720, 520);
  ScanAgain();
}

UsageWindow::~UsageWindow() = default;

void UsageWindow::BuildControls() {
  model_ = new UsageTreeModel(this);
  tree_ = new UsageTreeView(*this, this);
  tree_->setObjectName(QStringLiteral("UsageTree"));
  tree_->setModel(model_);
  // Lets the view measure one row and use that height for all of them, which holds only while no
  // row is taller than the others.
  tree_->setUniformRowHeights(true);
  tree_->setAlternatingRowColors(true);
  tree_->setItemDelegateForColumn(UsageTreeModel::kShare, new ShareBarDelegate(tree_));
  columns_ = new UsageColumns(*tree_, UsageTreeModel::kName);
  // With this policy a right click emits customContextMenuRequested, the signal
  // AskMenuAtCurrentRow() and the treemap emit too, so the one handler below serves them all.
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  tree_->setAccessibleName(QStringLiteral("Folders and files, largest first"));
  connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& index) { Watch(index); });
  // BuildViews() connects to collapsed as well, but later, so Unwatch() runs before
  // FollowClosedFolder().
  connect(tree_, &QTreeView::collapsed, this, [this](const QModelIndex& index) { Unwatch(index); });
  connect(tree_, &QTreeView::doubleClicked, this, [this](const QModelIndex&) { OpenCurrentFolder(); });
  // The place is in viewport coordinates and only positions the menu; the actions work on the
  // current row, not on the row under that place.
  connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& place) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("&Open in File Manager"), this, [this] { OpenCurrentFolder(); })
        ->setEnabled(model_->IsFolder(tree_->currentIndex()));
    menu.addAction(QStringLiteral("&Copy Path"), this, [this] { CopyCurrentPath(); })
        ->setEnabled(!model_->PathAt(tree_->currentIndex()).empty());
    menu.exec(tree_->viewport()->mapToGlobal(place));
  });

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("UsageStatus"));
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  status_->setWordWrap(true);
  stop_ = new QPushButton(QStringLiteral("&Stop"), this);
  stop_->setObjectName(QStringLiteral("UsageStop"));
  connect(stop_, &QPushButton::clicked, this, [this] { StopScan(); });
  auto* again = new QPushButton(QStringLiteral("Scan &Again"), this);
  again->setToolTip(QStringLiteral("F5"));
  connect(again, &QPushButton::clicked, this, [this] { ScanAgain(); });
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  connect(close, &QPushButton::clicked, this, &QWidget::close);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(status_, 1);
  buttons->addWidget(stop_);
  buttons->addWidget(again);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(BuildMenuBar());
  layout->addWidget(BuildViews(), 1);
  layout->addLayout(buttons);

  connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, this, [this] { ScanAgain(); });
  connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
  // Left stopped here: ScanAgain() starts it only for a scan without a descriptor.
  poll_ = new QTimer(this);
  poll_->setInterval(kPollMilliseconds);
  connect(poll_, &QTimer::timeout, this, [this] { TakeNews(); });
}

void UsageWindow::ScanAgain() {
  // The notifier goes before the scan whose descriptor it watches, so it never listens on a
  // descriptor that has been closed or reused.
  delete news_;
  news_ = nullptr;
  poll_->stop();
  scan_.reset();  // ends the last scan and its helper
  openFolders_.clear();
  watched_.clear();
  model_->Reset(drive_.mountPoint, drive_.usedBytes);
  startFailure_.clear();
  scan_ = scanner_.Start(drive_.mountPoint, startFailure_);
  if (scan_) {
    // Folder 0 is the drive's own folder. It is watched here for the whole scan, which is why
    // Watch() and Unwatch() pass over the root row.
    scan_->Watch(0);
    if (scan_->EventFd() >= 0) {
      news_ = new QSocketNotifier(scan_->EventFd(), QSocketNotifier::Read, this);
      connect(news_, &QSocketNotifier::activated, this, [this] { TakeNews(); });
    } else {
      poll_->start();
    }
  }
  tree_->expand(model_->RootIndex());
  tree_->setCurrentIndex(model_->RootIndex());
  ShowProgress();
}

void UsageWindow::StopScan() {
  // scan_ is kept, so listings already received can still be shown when folders are opened later.
  if (scan_) scan_->Stop();
  ShowProgress();
}

void UsageWindow::TakeNews() {
  if (!scan_) return;
  if (!scan_->Update()) {
    // The helper is gone: nothing more will come.
    const bool listening = (news_ != nullptr && news_->isEnabled()) || poll_->isActive();
    // A descriptor whose other end has closed stays readable, so an enabled notifier would fire
    // again and again. Whether anything was still listening is noted before this, so a later call
    // does not show the error box a second time.
    if (news_ != nullptr) news_->setEnabled(false);
    poll_->stop();
    if (listening) TellBrokenScan(scan_->Progress());
  }
  ShowListings();
  ShowProgress();
}

// A broken scan helper is a broken installation: said once, in the error box.
void UsageWindow::TellBrokenScan(const ScanProgress& progress) {
  // Other ways for a scan to end raise no box; the status line alone reports them.
  if (progress.state == ScanProgress::State::kHelperFailed)
    ShowErrorBox(QStringLiteral("The drive cannot be scanned: %1").arg(Text(progress.failure)));
}

// Needs a scan; TakeNews() tests for it first. The root goes first because its rows are the ones
// the other listings hang below.
void UsageWindow::ShowListings() {
  if (const UsageListing* root = scan_->Listing(0)) {
    model_->SetRoot(root->self);
    model_->SetListing(0, 0, root->entries);
  }
  // Listings of the open folders; a folder gone from its parent's listing is let go.
  std::erase_if(openFolders_, [](const QPersistentModelIndex& open) { return !open.isValid(); });
  // The pages are collected before any listing is set, since setting one can remove rows and
  // invalidate indexes in openFolders_. The number pairs stay usable: (7, 1000) means folder 7
  // from entry 1000 on, as its "(N more)" row opens it after the first 1000 entries.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pages;
  for (const QPersistentModelIndex& open : openFolders_)
    if (const auto page = model_->ListingAt(open)) pages.push_back(*page);
  for (const auto& [folder, from] : pages)
    if (const UsageListing* listing = scan_->Listing(folder, from)) model_->SetListing(folder, from, listing->entries);
  // Watches whose row has disappeared are ended at the scan first and erased from watched_
  // afterwards. The model does not change in between, so both passes pick the same pairs.
  for (const auto& [folder, from] : watched_)
    if (!model_->Shows(folder, from)) scan_->Unwatch(folder, from);
  std::erase_if(watched_, [this](const auto& page) { return !model_->Shows(page.first, page.second); });
  // Comes last because the treemap chooses its nested folders from the rows just set.
  ShowMapListings();
}

void UsageWindow::ShowProgress() {
  // No scan means Start() failed, and startFailure_ holds the reason it gave.
  if (!scan_) {
    status_->setText(QStringLiteral("The drive cannot be scanned: %1").arg(Text(startFailure_)));
    stop_->setEnabled(false);
    return;
  }
  status_->setText(Text(UsageClosingLine(scan_->Progress(), drive_.mountPoint)));
  stop_->setEnabled(scan_->Progress().Running());
}

void UsageWindow::Watch(const QModelIndex& index) {
  const auto page = model_->ListingAt(index);
  if (!scan_ || !page || index == model_->RootIndex()) return;
  const auto [folder, from] = *page;
  // Kept in the model's persistent list, so that news for it is shown.
  openFolders_.emplace_back(index);
  // Recorded by number as well as by row, so the scan can still be told to stop listing the folder
  // after its row is gone.
  watched_.push_back(*page);
  scan_->Watch(folder, from);
  // The scan may already hold this listing, for instance because the treemap nests the folder; the
  // rows then appear at once instead of with the next news.
  if (const UsageListing* listing = scan_->Listing(folder, from)) model_->SetListing(folder, from, listing->entries);
}

// Closing the drive's own row changes nothing here, so its listing keeps filling in. For other
// rows the page is read first, while the row still leads to it.
void UsageWindow::Unwatch(const QModelIndex& index) {
  const auto page = model_->ListingAt(index);
  if (!scan_ || !page || index == model_->RootIndex()) return;
  scan_->Unwatch(page->first, page->second);
  std::erase(watched_, *page);
  std::erase_if(openFolders_, [&](const QPersistentModelIndex& open) { return open == index || !open.isValid(); });
  // Open folders further down lose their rows here too. Their entries in openFolders_ and watched_
  // are cleared by the next ShowListings().
  model_->ClearListing(index);
}

void UsageWindow::OpenCurrentFolder() {
  const QModelIndex current = tree_->currentIndex();
  if (fileManager_ == nullptr || !model_->IsFolder(current)) return;
  const std::string path = model_->PathAt(current);
  // The answer may come after the window has been closed and deleted, so the callback holds its
  // own copy of the path and a QPointer that turns null with the window.
  fileManager_->OpenFolder(path, [window = QPointer<UsageWindow>(this), path](const std::string& reason) {
    if (window) ShowErrorBox(QStringLiteral("The folder %1 cannot be opened. %2").arg(PathText(path), Text(reason)));
  });
}

void UsageWindow::CopyCurrentPath() {
  const std::string path = model_->PathAt(tree_->currentIndex());
  // Rows that stand for groups of entries have no path; the clipboard then keeps what it had.
  if (!path.empty()) QApplication::clipboard()->setText(PathText(path));
}

UsageWindow* OpenUsageWindow(QWidget* mainWindow, DriveUsageScanner& scanner, FileManager* fileManager,
                             const QString& name, const std::string& mountPoint, std::uint64_t usedBytes,
                             const UsageViewMemory& memory) {
  // A window found here keeps its running scan and its first name, used bytes and view memory; the
  // values passed in serve only a new window.
  UsageWindow* window = OpenWindowOf(mainWindow, mountPoint);
  if (window == nullptr) {
    window = new UsageWindow({name, mountPoint, usedBytes}, scanner, fileManager, mainWindow);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->RememberViewIn(memory);
  }
  // Clears only the minimized bit, so a maximized window comes back maximized; show() alone would
  // leave a minimized one minimized.
  window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
  return window;
}

}  // namespace quarvelin
