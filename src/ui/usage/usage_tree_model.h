#pragma once

#include <QAbstractItemModel>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/drive_usage.h"

namespace quarvelin {

// The rows of what fills a drive: one row for the drive's folder and, below each folder that is
// open, its listing as the scan last sent it (largest first). It holds only what is shown: a
// folder that is closed again lets its rows go. Rows keep their place in the tree when a new
// listing comes (found by kind and id or name), so open folders stay open while the scan fills in.
class UsageTreeModel final : public QAbstractItemModel {
 public:
  enum Column { kName, kSize, kShare, kFiles, kApparentSize, kColumnCount };
  // The share of the drive's used space, 0 to 1, for the bar.
  static constexpr int kShareRole = Qt::UserRole + 1;
  // The size on disk of the row, a qulonglong.
  static constexpr int kBytesRole = Qt::UserRole + 2;
  // The share of the folder the row is in, 0 to 1, for the bar (the drive's row: of the used space).
  static constexpr int kFolderShareRole = Qt::UserRole + 3;
  // Most entries of a listing the scan sends at once; the rest open from the row "(N more)".
  static constexpr std::uint32_t kListingPage = 1000;

  explicit UsageTreeModel(QObject* parent = nullptr);
  ~UsageTreeModel() override;

  // Starts again with the drive's folder alone.
  void Reset(const std::string& mountPoint, std::uint64_t usedBytes);
  // The drive folder's own sizes.
  void SetRoot(const UsageEntry& self);
  // A folder's listing from its entry at place from on (the rows below a folder, or below the
  // row "(N more)" of a long listing); ignored when no row shown opens it.
  void SetListing(std::uint32_t folder, std::uint32_t from, const std::vector<UsageEntry>& entries);
  // Lets a folder's rows go (the folder was closed).
  void ClearListing(const QModelIndex& folder);
  bool Shows(std::uint32_t folder, std::uint32_t from = 0) const;
  // The listing a row opens (folder, from): a folder's, or the rest of a long listing.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> ListingAt(const QModelIndex& index) const;

  QModelIndex RootIndex() const;
  const UsageEntry* EntryAt(const QModelIndex& index) const;
  // The entry's path as the file system's bytes; empty for groups of entries.
  std::string PathAt(const QModelIndex& index) const;
  // Whether the row is a folder of the drive (its own folder included), which can be opened.
  bool IsFolder(const QModelIndex& index) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  struct Node;
  Node* NodeAt(const QModelIndex& index) const;
  QModelIndex IndexOf(const Node* node, int column = 0) const;
  Node* FindListing(Node& start, std::uint32_t folder, std::uint32_t from) const;
  void RemoveMissing(Node& node, const std::vector<UsageEntry>& entries);
  void AddNew(Node& node, const std::vector<UsageEntry>& entries);
  void Reorder(Node& node, const std::vector<UsageEntry>& entries);
  QString NameText(const Node& node) const;
  QString RowReading(const Node& node) const;
  const Node* FolderAbove(const Node& node) const;
  QVariant FolderShare(const Node& node) const;
  QString ShareHint(const Node& node) const;

  std::unique_ptr<Node> top_;  // holds the drive's row
  std::uint64_t usedBytes_ = 0;
};

}  // namespace quarvelin
