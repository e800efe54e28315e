/*
 * Keeps the folder tree as nodes, each owned by its parent, and serves it to views as a Qt item
 * model. Reset puts in a single row for the mount point, SetRoot fills in its totals, and
 * SetListing places one page of entries under the row it belongs to. A new listing is merged into
 * the old one, so that surviving rows keep their node, their open folders and their selection.
 * Indexes carry a pointer to their node, so nodes must not move in memory, and each node's row
 * must match its place in its parent.
 */
#include "ui/usage/usage_tree_model.h"

#include <QApplication>
#include <QStyle>
#include <algorithm>
#include <map>

#include "drives/size_texts.h"
#include "drives/usage_texts.h"

namespace quarvelin {

struct UsageTreeModel::Node {
  UsageEntry entry;
  std::string path;               // a folder's; for the rest of a long listing, its folder's
  std::uint32_t listingFrom = 0;  // the rest of a long listing: the place of its first entry
  // With listingFrom it names the listing that a "more" row opens. SetListing fills in both for
  // all entries, but ListingAt reads them only for such rows.
  std::uint32_t listingFolder = 0;
  // Not owned; null only for top_, the hidden node above the first row.
  Node* parent = nullptr;
  // The place in the parent's children. IndexOf builds indexes from it, so whatever changes the
  // children has to renumber them.
  int row = 0;
  // Held by pointer, so that growing or reordering the vector leaves the nodes where existing
  // indexes point.
  std::vector<std::unique_ptr<Node>> children;
};

namespace {

// What identifies a row from one listing to the next.
std::string KeyOf(const UsageEntry& entry) {
  // The kind comes first, so a folder with id 12 and a file named "12" differ. Keys must be unique
  // within a listing, because Reorder hands out the node of each key once.
  std::string key(1, static_cast<char>(entry.kind));
  switch (entry.kind) {
    case UsageEntryKind::kFolder:
    case UsageEntryKind::kOtherDrive:
      return key + std::to_string(entry.id);
    case UsageEntryKind::kFile:
      return key + entry.name;
    default:
      // These kinds are told apart by kind alone. A "more" row keeps its count in the id, so with
      // the id in its key it would be replaced whenever the count changed.
      return key;
  }
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

std::string ChildPath(const std::string& parent, const std::string& name) {
  // "/" and "home" give "/home", "/home" and "user" give "/home/user".
  return parent.ends_with('/') ? parent + name : parent + "/" + name;
}

}  // namespace

UsageTreeModel::UsageTreeModel(QObject* parent) : QAbstractItemModel(parent), top_(std::make_unique<Node>()) {}

// Defined here, where Node is complete, because the unique_ptr has to delete it.
UsageTreeModel::~UsageTreeModel() = default;

void UsageTreeModel::Reset(const std::string& mountPoint, std::uint64_t usedBytes) {
  beginResetModel();
  usedBytes_ = usedBytes;
  top_->children.clear();
  auto root = std::make_unique<Node>();
  root->entry.kind = UsageEntryKind::kFolder;
  // With kHasEntries set, views offer to open the row before any listing has come.
  root->entry.flags = kHasEntries | kUnfinished;
  root->entry.name = mountPoint;
  root->path = mountPoint;
  root->parent = top_.get();
  top_->children.push_back(std::move(root));
  endResetModel();
}

QModelIndex UsageTreeModel::RootIndex() const { return top_->children.empty() ? QModelIndex() : index(0, 0); }

// Takes over the totals and flags only; the name, path and id stay as Reset left them.
void UsageTreeModel::SetRoot(const UsageEntry& self) {
  if (top_->children.empty()) return;
  Node& root = *top_->children.front();
  root.entry.totals = self.totals;
  root.entry.flags = self.flags;
  emit dataChanged(IndexOf(&root, 0), IndexOf(&root, kColumnCount - 1));
}

bool UsageTreeModel::Shows(std::uint32_t folder, std::uint32_t from) const {
  return !top_->children.empty() && FindListing(*top_->children.front(), folder, from) != nullptr;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> UsageTreeModel::ListingAt(const QModelIndex& index) const {
  const Node* node = NodeAt(index);
  if (node == nullptr) return std::nullopt;
  // A folder's own listing starts at 0. A "more" row stands for the same folder from a later
  // place.
  if (node->entry.kind == UsageEntryKind::kFolder) return std::pair{node->entry.id, 0U};
  if (node->entry.kind == UsageEntryKind::kMore) return std::pair{node->listingFolder, node->listingFrom};
  return std::nullopt;
}

UsageTreeModel::Node* UsageTreeModel::FindListing(Node& start, std::uint32_t folder, std::uint32_t from) const {
  // Walks the tree with a stack of its own, the whole of it when the listing is not shown.
  std::vector<Node*> open{&start};
  while (!open.empty()) {
    Node* node = open.back();
    open.pop_back();
    if (ListingAt(IndexOf(node)) == std::pair{folder, from}) return node;
    for (auto& child : node->children) open.push_back(child.get());
  }
  return nullptr;
}

void UsageTreeModel::SetListing(std::uint32_t folder, std::uint32_t from, const std::vector<UsageEntry>& entries) {
  Node* node = top_->children.empty() ? nullptr : FindListing(*top_->children.front(), folder, from);
  // A listing for a row that has gone meanwhile is dropped.
  if (node == nullptr) return;
  // The order matters: once the missing rows are out and the new ones in, the children hold
  // exactly the keys of the entries. Reorder and the loop below rely on that when they use one
  // position for both.
  RemoveMissing(*node, entries);
  AddNew(*node, entries);
  Reorder(*node, entries);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Node& child = *node->children[i];
    // Node and entry have the same key here, so this refreshes sizes and flags without changing
    // which row it is.
    child.entry = entries[i];
    // The rest of this listing starts after the entries above it.
    child.listingFolder = folder;
    // If a page from 0 holds 200 entries and then a "more" row, that row is at i = 200 and opens
    // the listing from 200. The "more" row after the next 200 gets 200 + 200 = 400.
    child.listingFrom = from + static_cast<std::uint32_t>(i);
  }
  if (!entries.empty())
    emit dataChanged(IndexOf(node->children.front().get(), 0), IndexOf(node->children.back().get(), kColumnCount - 1));
}

void UsageTreeModel::RemoveMissing(Node& node, const std::vector<UsageEntry>& entries) {
  std::vector<std::string> keys;
  for (const UsageEntry& entry : entries) keys.push_back(KeyOf(entry));
  std::sort(keys.begin(), keys.end());
  const QModelIndex parent = IndexOf(&node);
  // Goes from the last row up, so that an erased row does not shift those still to be checked.
  // Everything below the erased row goes with it.
  for (int row = static_cast<int>(node.children.size()) - 1; row >= 0; --row) {
    const auto at = static_cast<std::size_t>(row);
    if (std::binary_search(keys.begin(), keys.end(), KeyOf(node.children[at]->entry))) continue;
    beginRemoveRows(parent, row, row);
    node.children.erase(node.children.begin() + row);
    // Has to be done before endRemoveRows, which makes views ask for the remaining rows again.
    for (std::size_t i = at; i < node.children.size(); ++i) node.children[i]->row = static_cast<int>(i);
    endRemoveRows();
  }
}

void UsageTreeModel::AddNew(Node& node, const std::vector<UsageEntry>& entries) {
  std::vector<std::string> shown;
  for (const auto& child : node.children) shown.push_back(KeyOf(child->entry));
  std::sort(shown.begin(), shown.end());
  std::vector<const UsageEntry*> added;
  for (const UsageEntry& entry : entries)
    if (!std::binary_search(shown.begin(), shown.end(), KeyOf(entry))) added.push_back(&entry);
  // beginInsertRows needs at least one row.
  if (added.empty()) return;
  const int first = static_cast<int>(node.children.size());
  // New rows go at the end and Reorder moves them into place afterwards. With 3 children and 2 new
  // entries these are rows 3 to 4.
  beginInsertRows(IndexOf(&node), first, first + static_cast<int>(added.size()) - 1);
  for (const UsageEntry* entry : added) {
    auto child = std::make_unique<Node>();
    child->entry = *entry;
    // A "more" row takes over the folder's path, so entries listed below it still get their real
    // path, "/home/a" for one in the rest of "/home".
    child->path = entry->kind == UsageEntryKind::kMore ? node.path : ChildPath(node.path, entry->name);
    child->parent = &node;
    child->row = static_cast<int>(node.children.size());
    node.children.push_back(std::move(child));
  }
  endInsertRows();
}

// Puts the rows in the listing's order, keeping the places of open folders in the view.
void UsageTreeModel::Reorder(Node& node, const std::vector<UsageEntry>& entries) {
  bool same = true;
  // An unchanged order ends here, which spares the views a layout change.
  for (std::size_t i = 0; i < entries.size() && same; ++i) same = KeyOf(node.children[i]->entry) == KeyOf(entries[i]);
  if (same) return;
  const QPersistentModelIndex parent(IndexOf(&node));
  emit layoutAboutToBeChanged({parent}, QAbstractItemModel::VerticalSortHint);
  // Taken after the signal, because views may make persistent indexes in answer to it, and those
  // have to be moved as well.
  const QModelIndexList before = persistentIndexList();
  std::map<std::string, std::unique_ptr<Node>> byKey;
  // The nodes change owner but not address, so the pointers in the old indexes can still be
  // followed below.
  for (auto& child : node.children) byKey[KeyOf(child->entry)] = std::move(child);
  node.children.clear();
  for (const UsageEntry& entry : entries) {
    node.children.push_back(std::move(byKey[KeyOf(entry)]));
    node.children.back()->row = static_cast<int>(node.children.size()) - 1;
  }
  for (const QModelIndex& old : before) {
    const auto* moved = static_cast<const Node*>(old.internalPointer());
    // Only direct children get a new row. Indexes deeper down keep their node and row, and
    // parent() finds the new place through the node. An entry that moved from row 1 to row 0 has
    // its index changed from 1 to 0 in the same column.
    if (moved != nullptr && moved->parent == &node) changePersistentIndex(old, IndexOf(moved, old.column()));
  }
  emit layoutChanged({parent}, QAbstractItemModel::VerticalSortHint);
}

void UsageTreeModel::ClearListing(const QModelIndex& folder) {
  Node* node = NodeAt(folder);
  if (node == nullptr || node->children.empty()) return;
  beginRemoveRows(folder, 0, static_cast<int>(node->children.size()) - 1);
  // The folder's flags stay, so with kHasEntries set it can still be opened and filled again.
  node->children.clear();
  endRemoveRows();
}

UsageTreeModel::Node* UsageTreeModel::NodeAt(const QModelIndex& index) const {
  // The pointer is cast unchecked, so the index must come from this model and its row must still
  // exist.
  return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

QModelIndex UsageTreeModel::IndexOf(const Node* node, int column) const {
  // The hidden top node has no index of its own. The invalid index stands for it, as Qt expects
  // for the parent of the first row.
  if (node == nullptr || node == top_.get()) return {};
  return createIndex(node->row, column, const_cast<Node*>(node));
}

const UsageEntry* UsageTreeModel::EntryAt(const QModelIndex& index) const {
  const Node* node = NodeAt(index);
  return node != nullptr ? &node->entry : nullptr;
}

std::string UsageTreeModel::PathAt(const QModelIndex& index) const {
  const Node* node = NodeAt(index);
  if (node == nullptr) return {};
  const UsageEntryKind kind = node->entry.kind;
  // Both kinds stand for several entries, so no single path is given, although a "more" row holds
  // its folder's path inside.
  return kind == UsageEntryKind::kSmallerFiles || kind == UsageEntryKind::kMore ? std::string() : node->path;
}

bool UsageTreeModel::IsFolder(const QModelIndex& index) const {
  const Node* node = NodeAt(index);
  return node != nullptr && node->entry.kind == UsageEntryKind::kFolder;
}

QModelIndex UsageTreeModel::index(int row, int column, const QModelIndex& parent) const {
  // An invalid parent means the hidden top node, whose one child is the mount point.
  const Node* node = parent.isValid() ? NodeAt(parent) : top_.get();
  if (node == nullptr || row < 0 || column < 0 || column >= kColumnCount ||
      row >= static_cast<int>(node->children.size()))
    return {};
  return createIndex(row, column, node->children[static_cast<std::size_t>(row)].get());
}

QModelIndex UsageTreeModel::parent(const QModelIndex& child) const {
  const Node* node = NodeAt(child);
  return node == nullptr ? QModelIndex() : IndexOf(node->parent);
}

int UsageTreeModel::rowCount(const QModelIndex& parent) const {
  // Only column 0 has children, as is usual in Qt's tree models.
  if (parent.isValid() && parent.column() != 0) return 0;
  const Node* node = parent.isValid() ? NodeAt(parent) : top_.get();
  return node != nullptr ? static_cast<int>(node->children.size()) : 0;
}

int UsageTreeModel::columnCount(const QModelIndex&) const { return kColumnCount; }

bool UsageTreeModel::hasChildren(const QModelIndex& parent) const {
  if (!parent.isValid()) return !top_->children.empty();
  const Node* node = NodeAt(parent);
  // May be true while rowCount is still 0: a folder with entries or a "more" row can be opened
  // before its listing is there.
  return parent.column() == 0 && node != nullptr &&
         (!node->children.empty() || node->entry.kind == UsageEntryKind::kMore ||
          (node->entry.kind == UsageEntryKind::kFolder && (node->entry.flags & kHasEntries) != 0));
}

QString UsageTreeModel::NameText(const Node& node) const {
  const UsageEntry& entry = node.entry;
  switch (entry.kind) {
    case UsageEntryKind::kSmallerFiles:
      return QStringLiteral("(%1)").arg(Text(Counted(entry.totals.files, "smaller file", "smaller files")));
    case UsageEntryKind::kMore:
      // For this kind the id holds the number of entries left out.
      return QStringLiteral("(%1 more)").arg(Text(GroupThousands(std::to_string(entry.id))));
    case UsageEntryKind::kOtherDrive:
      return QStringLiteral("%1 (another drive, not counted)").arg(Text(EscapedName(entry.name)));
    default:
      // The first row shows the mount point's whole path, the others just their name.
      return Text(EscapedName(node.parent == top_.get() ? node.path : entry.name));
  }
}

QString UsageTreeModel::RowReading(const Node& node) const {
  const UsageTotals& totals = node.entry.totals;
  QString reading =
      QStringLiteral("%1, %2, %3 of the used space, %4")
          .arg(NameText(node), Text(UsageSizeText(totals.bytes)), Text(UsageShareText(totals.bytes, usedBytes_)),
               Text(Counted(totals.files, "file", "files")));
  if ((node.entry.flags & kUnreadable) != 0) reading += QStringLiteral(", some folders could not be read");
  return reading;
}

// The folder a row is in: its parent, or the folder whose long listing it is part of.
const UsageTreeModel::Node* UsageTreeModel::FolderAbove(const Node& node) const {
  // Long listings nest, each "more" row lying inside the one before, so several may have to be
  // passed. The mount point's row has no folder above it and gives null.
  const Node* above = node.parent;
  while (above != nullptr && above != top_.get() && above->entry.kind == UsageEntryKind::kMore) above = above->parent;
  return above == top_.get() ? nullptr : above;
}

QVariant UsageTreeModel::FolderShare(const Node& node) const {
  const Node* folder = FolderAbove(node);
  const std::uint64_t whole = folder != nullptr ? folder->entry.totals.bytes : usedBytes_;
  // An invalid value makes the delegate leave out the bar; the zero test also avoids a division by
  // 0.
  if (whole == 0 || node.entry.kind == UsageEntryKind::kOtherDrive) return {};
  // 30 bytes in a folder of 120 give 0.25. The cap keeps the bar inside its cell should an entry
  // count for more than its folder.
  return std::min(1.0, static_cast<double>(node.entry.totals.bytes) / static_cast<double>(whole));
}

// "12% of the drive's used space, 40% of user".
QString UsageTreeModel::ShareHint(const Node& node) const {
  QString hint =
      QStringLiteral("%1 of the drive's used space").arg(Text(UsageShareText(node.entry.totals.bytes, usedBytes_)));
  // The mount point's row has no folder above it and shows only the drive's part.
  if (const Node* folder = FolderAbove(node))
    hint += QStringLiteral(", %1 of %2")
                .arg(Text(UsageShareText(node.entry.totals.bytes, folder->entry.totals.bytes)), NameText(*folder));
  return hint;
}

QVariant UsageTreeModel::data(const QModelIndex& index, int role) const {
  const Node* node = NodeAt(index);
  if (node == nullptr) return {};
  const UsageTotals& totals = node->entry.totals;
  // Another drive is listed but not part of the used space, so its number columns stay empty and
  // it has no size for the treemap.
  const bool counted = node->entry.kind != UsageEntryKind::kOtherDrive;
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case kName:
        return NameText(*node);
      case kSize:
        return counted ? Text(UsageSizeText(totals.bytes)) : QString();
      case kShare:
        return counted ? Text(UsageShareText(totals.bytes, usedBytes_)) : QString();
      case kFiles:
        return counted ? Text(GroupThousands(std::to_string(totals.files))) : QString();
      case kApparentSize:
        return counted ? Text(UsageSizeText(totals.apparentBytes)) : QString();
      default:
        return {};
    }
  }
  if (role == Qt::AccessibleTextRole && index.column() == kName) return RowReading(*node);
  if (role == Qt::TextAlignmentRole && index.column() != kName) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  // Answered for whichever column is asked, so the delegate may sit on any of them.
  if (role == kFolderShareRole) return FolderShare(*node);
  // Comes before the other hints, so the share column explains its share even where a folder could
  // not be read.
  if (role == Qt::ToolTipRole && index.column() == kShare && counted) return ShareHint(*node);
  if (role == kBytesRole && counted) return QVariant::fromValue<qulonglong>(totals.bytes);
  if (role == kShareRole && counted && usedBytes_ > 0)
    return std::min(1.0, static_cast<double>(totals.bytes) / static_cast<double>(usedBytes_));
  const bool unreadable = (node->entry.flags & kUnreadable) != 0;
  if (role == Qt::ToolTipRole && unreadable) return QStringLiteral("Some folders here could not be read");
  if (role == Qt::ToolTipRole) {
    const std::string hint = GroupHint(node->entry, kListingPage);
    // An empty hint falls through to the invalid value at the end, which shows no hint.
    if (!hint.empty()) return Text(hint);
  }
  if (role == Qt::DecorationRole && index.column() == kName) {
    QStyle* style = QApplication::style();
    // The warning takes the place of the folder icon.
    if (unreadable) return style->standardIcon(QStyle::SP_MessageBoxWarning);
    if (node->entry.kind == UsageEntryKind::kFolder) return style->standardIcon(QStyle::SP_DirIcon);
    if (node->entry.kind == UsageEntryKind::kOtherDrive) return style->standardIcon(QStyle::SP_DriveHDIcon);
    return style->standardIcon(QStyle::SP_FileIcon);
  }
  return {};
}

QVariant UsageTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // A heading's place is its column number, so a new column needs its heading at the same place
  // here.
  static const char* const kHeadings[kColumnCount] = {"Name", "Size on disk", "Share of used", "Files",
                                                      "Apparent size"};
  return section >= 0 && section < kColumnCount ? QString::fromLatin1(kHeadings[section]) : QVariant();
}

}  // namespace quarvelin
