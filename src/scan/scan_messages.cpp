#include "scan/scan_messages.h"

#include <cstring>
#include <type_traits>

namespace quarvelin {
namespace {

// Both ends run on the same machine from the same build: numbers go in the machine's own order.
class Writer {
 public:
  template <typename Number>
  Writer& Put(Number value) {
    static_assert(std::is_arithmetic_v<Number>);
    text_.append(reinterpret_cast<const char*>(&value), sizeof value);
    return *this;
  }
  Writer& PutText(std::string_view text) {
    Put(static_cast<std::uint32_t>(text.size()));
    text_.append(text);
    return *this;
  }
  Writer& PutTotals(const UsageTotals& totals) { return Put(totals.bytes).Put(totals.apparentBytes).Put(totals.files); }
  Writer& PutEntry(const UsageEntry& entry) {
    Put(static_cast<std::uint8_t>(entry.kind)).Put(entry.flags).Put(entry.id).PutTotals(entry.totals);
    return PutText(entry.name);
  }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

class Reader {
 public:
  explicit Reader(std::string_view message) : rest_(message) {}
  template <typename Number>
  bool Get(Number& value) {
    if (rest_.size() < sizeof value) return false;
    std::memcpy(&value, rest_.data(), sizeof value);
    rest_.remove_prefix(sizeof value);
    return true;
  }
  bool GetText(std::string& text) {
    std::uint32_t size = 0;
    if (!Get(size) || rest_.size() < size) return false;
    text.assign(rest_.substr(0, size));
    rest_.remove_prefix(size);
    return true;
  }
  bool GetTotals(UsageTotals& totals) { return Get(totals.bytes) && Get(totals.apparentBytes) && Get(totals.files); }
  bool GetEntry(UsageEntry& entry) {
    std::uint8_t kind = 0;
    if (!Get(kind) || kind < 1 || kind > static_cast<std::uint8_t>(UsageEntryKind::kOtherDrive)) return false;
    entry.kind = static_cast<UsageEntryKind>(kind);
    return Get(entry.flags) && Get(entry.id) && GetTotals(entry.totals) && GetText(entry.name);
  }
  bool AtEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

}  // namespace

std::string EncodeScanRequest(const ScanRequest& request) {
  Writer writer;
  writer.Put(static_cast<std::uint8_t>(request.type)).Put(request.stallMilliseconds).Put(request.threads);
  writer.Put(request.folder).Put(request.limit).PutText(request.root);
  return writer.Take();
}

bool DecodeScanRequest(std::string_view message, ScanRequest& request) {
  Reader reader(message);
  std::uint8_t type = 0;
  if (!reader.Get(type) || type < 1 || type > static_cast<std::uint8_t>(ScanRequestType::kListing)) return false;
  request.type = static_cast<ScanRequestType>(type);
  return reader.Get(request.stallMilliseconds) && reader.Get(request.threads) && reader.Get(request.folder) &&
         reader.Get(request.limit) && reader.GetText(request.root) && reader.AtEnd();
}

std::string EncodeProgress(const ScanProgress& progress) {
  Writer writer;
  writer.Put(static_cast<std::uint8_t>(ScanAnswerType::kProgress)).Put(static_cast<std::uint8_t>(progress.state));
  writer.PutTotals(progress.totals).Put(progress.folders).Put(progress.unreadableFolders).Put(progress.otherDrives);
  writer.Put(progress.rootError).Put(progress.elapsedMilliseconds).PutText(progress.stalledPath);
  return writer.Take();
}

std::string EncodeListing(std::uint32_t folder, const UsageEntry& self, const std::vector<UsageEntry>& entries) {
  Writer writer;
  writer.Put(static_cast<std::uint8_t>(ScanAnswerType::kListing)).Put(folder).PutEntry(self);
  writer.Put(static_cast<std::uint32_t>(entries.size()));
  for (const UsageEntry& entry : entries) writer.PutEntry(entry);
  return writer.Take();
}

namespace {

bool DecodeProgress(Reader& reader, ScanProgress& progress) {
  std::uint8_t state = 0;
  if (!reader.Get(state) || state > static_cast<std::uint8_t>(ScanProgress::State::kRootFailed)) return false;
  progress.state = static_cast<ScanProgress::State>(state);
  return reader.GetTotals(progress.totals) && reader.Get(progress.folders) && reader.Get(progress.unreadableFolders) &&
         reader.Get(progress.otherDrives) && reader.Get(progress.rootError) &&
         reader.Get(progress.elapsedMilliseconds) && reader.GetText(progress.stalledPath);
}

bool DecodeListing(Reader& reader, ScanAnswer& answer) {
  std::uint32_t count = 0;
  if (!reader.Get(answer.folder) || !reader.GetEntry(answer.self) || !reader.Get(count)) return false;
  if (count > kMostListingEntries) return false;
  answer.entries.resize(count);
  for (UsageEntry& entry : answer.entries)
    if (!reader.GetEntry(entry)) return false;
  return true;
}

}  // namespace

bool DecodeScanAnswer(std::string_view message, ScanAnswer& answer) {
  Reader reader(message);
  std::uint8_t type = 0;
  if (!reader.Get(type)) return false;
  if (type == static_cast<std::uint8_t>(ScanAnswerType::kProgress)) {
    answer.type = ScanAnswerType::kProgress;
    return DecodeProgress(reader, answer.progress) && reader.AtEnd();
  }
  if (type == static_cast<std::uint8_t>(ScanAnswerType::kListing)) {
    answer.type = ScanAnswerType::kListing;
    return DecodeListing(reader, answer) && reader.AtEnd();
  }
  return false;
}

}  // namespace quarvelin
