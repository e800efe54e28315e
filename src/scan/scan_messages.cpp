/*
 * Turns scan requests and answers into byte strings and back. Each decoder reads the same fields
 * in the same order as its encoder writes them, so a change to one side needs the same change on
 * the other. Requests and answers start with a type byte, which for answers selects the progress
 * or the listing decoder. Decoding stops at the first field that cannot be read or is out of
 * range, and may leave the output partly filled.
 */
#include "scan/scan_messages.h"

#include "base/message_coding.h"

namespace quarvelin {
namespace {

// A drive's totals and one entry of a listing, in the shared message coding.
void PutTotals(MessageWriter& writer, const UsageTotals& totals) {
  writer.Put(totals.bytes).Put(totals.apparentBytes).Put(totals.files);
}
void PutEntry(MessageWriter& writer, const UsageEntry& entry) {
  writer.Put(static_cast<std::uint8_t>(entry.kind)).Put(entry.flags).Put(entry.id);
  PutTotals(writer, entry.totals);
  writer.PutText(entry.name);
}
bool GetTotals(MessageReader& reader, UsageTotals& totals) {
  return reader.Get(totals.bytes) && reader.Get(totals.apparentBytes) && reader.Get(totals.files);
}
// The kind is checked as a plain number before the cast, so no value outside the enumeration gets
// into an entry; 0 is refused too, as kinds start at 1.
bool GetEntry(MessageReader& reader, UsageEntry& entry) {
  std::uint8_t kind = 0;
  if (!reader.Get(kind) || kind < 1 || kind > static_cast<std::uint8_t>(UsageEntryKind::kOtherDrive)) return false;
  entry.kind = static_cast<UsageEntryKind>(kind);
  return reader.Get(entry.flags) && reader.Get(entry.id) && GetTotals(reader, entry.totals) &&
         reader.GetText(entry.name);
}

}  // namespace

// Every field is written whatever the type, so a stop request also carries its folder, limit and
// root, and the decoder needs no cases.
std::string EncodeScanRequest(const ScanRequest& request) {
  MessageWriter writer;
  writer.Put(static_cast<std::uint8_t>(request.type)).Put(request.stallMilliseconds).Put(request.threads);
  writer.Put(request.folder).Put(request.limit).Put(request.from).PutText(request.root);
  return writer.Take();
}

bool DecodeScanRequest(std::string_view message, ScanRequest& request) {
  MessageReader reader(message);
  std::uint8_t type = 0;
  if (!reader.Get(type) || type < 1 || type > static_cast<std::uint8_t>(ScanRequestType::kListing)) return false;
  request.type = static_cast<ScanRequestType>(type);
  // Bytes left over after the last field make the message invalid, just as missing ones do.
  return reader.Get(request.stallMilliseconds) && reader.Get(request.threads) && reader.Get(request.folder) &&
         reader.Get(request.limit) && reader.Get(request.from) && reader.GetText(request.root) && reader.AtEnd();
}

std::string EncodeProgress(const ScanProgress& progress) {
  MessageWriter writer;
  writer.Put(static_cast<std::uint8_t>(ScanAnswerType::kProgress)).Put(static_cast<std::uint8_t>(progress.state));
  PutTotals(writer, progress.totals);
  writer.Put(progress.folders).Put(progress.unreadableFolders).Put(progress.otherDrives);
  writer.Put(progress.rootError).Put(progress.elapsedMilliseconds).PutText(progress.stalledPath);
  return writer.Take();
}

// The number of entries is not checked here: the caller must keep to the most that DecodeListing
// accepts, or the other side refuses the whole message.
std::string EncodeListing(std::uint32_t folder, std::uint32_t from, const UsageEntry& self,
                          const std::vector<UsageEntry>& entries) {
  MessageWriter writer;
  writer.Put(static_cast<std::uint8_t>(ScanAnswerType::kListing)).Put(folder).Put(from);
  PutEntry(writer, self);
  writer.Put(static_cast<std::uint32_t>(entries.size()));
  for (const UsageEntry& entry : entries) PutEntry(writer, entry);
  return writer.Take();
}

namespace {

bool DecodeProgress(MessageReader& reader, ScanProgress& progress) {
  std::uint8_t state = 0;
  // Only the upper bound is checked, because 0 is accepted as a state, unlike for kinds and
  // message types.
  if (!reader.Get(state) || state > static_cast<std::uint8_t>(ScanProgress::State::kRootFailed)) return false;
  progress.state = static_cast<ScanProgress::State>(state);
  return GetTotals(reader, progress.totals) && reader.Get(progress.folders) && reader.Get(progress.unreadableFolders) &&
         reader.Get(progress.otherDrives) && reader.Get(progress.rootError) &&
         reader.Get(progress.elapsedMilliseconds) && reader.GetText(progress.stalledPath);
}

bool DecodeListing(MessageReader& reader, ScanAnswer& answer) {
  std::uint32_t count = 0;
  if (!reader.Get(answer.folder) || !reader.Get(answer.from) || !GetEntry(reader, answer.self) || !reader.Get(count))
    return false;
  // Checked before the resize, so a count from a damaged message cannot cause a huge allocation:
  // 1001 passes, 1002 is refused.
  if (count > kMostListingEntries + 1) return false;  // and the entry of those after them
  answer.entries.resize(count);
  for (UsageEntry& entry : answer.entries)
    if (!GetEntry(reader, entry)) return false;
  return true;
}

}  // namespace

// Sets only the type and the fields that belong to it; in a reused answer the other type's fields
// keep their earlier values.
bool DecodeScanAnswer(std::string_view message, ScanAnswer& answer) {
  MessageReader reader(message);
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
