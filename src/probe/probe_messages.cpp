/*
 * Packs probe requests and answers into binary messages and unpacks them again. A message is a
 * tagged header followed by records up to its end; there is no record count. The reader takes
 * bytes off the front of rest_ and sets broken_ at the first thing that does not fit, after which
 * its reads fail. Fields carry no names, so each writer and its reader must keep the same order
 * and widths.
 */
#include "probe/probe_messages.h"

#include <cstring>

namespace quarvelin {
namespace {

// Tells the two message kinds apart and a helper of another build from ours.
constexpr std::uint32_t kRequestsTag = 0x51565232;  // "QVR2": with the request kind
// A change to the layout of a message needs a new tag here, or a reader with the old layout would
// misread the fields instead of refusing the message.
constexpr std::uint32_t kAnswersTag = 0x51564132;   // "QVA2": with inodes and path look-ups

// Each value is one bit of the flags byte in an answer, so a new flag takes the next free power of
// two.
enum Flags : std::uint8_t { kRootMissing = 1, kSizesRead = 2, kNamesAsked = 4, kReadOnly = 8 };

// Copies the value in the machine's own byte order, which suits two processes on one machine. The
// argument's type sets the width on the wire, so callers cast where the field's type is not the
// one to send.
template <typename T>
void PutNumber(std::string& message, T value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  message.append(bytes, sizeof value);
}

// Writes a 32-bit length and then the bytes, without a terminator: "abc" takes 4 + 3 bytes, an
// empty text 4.
void PutText(std::string& message, std::string_view text) {
  PutNumber(message, static_cast<std::uint32_t>(text.size()));
  message.append(text);
}

}  // namespace

// Clears the message, so it must come before the first AddRequest.
void BeginRequests(std::string& message, const ProbeRequestHeader& header) {
  message.clear();
  PutNumber(message, kRequestsTag);
  PutNumber(message, header.serial);
  PutNumber(message, header.stallLimitMs);
}

void AddRequest(std::string& message, int slot, const MountProbeRequest& request) {
  PutNumber(message, static_cast<std::uint8_t>(slot));
  PutNumber(message, static_cast<std::int32_t>(request.mountId));
  PutText(message, request.target);
  PutText(message, request.namesDevice);
  PutNumber(message, static_cast<std::uint8_t>(request.kind));
}

void BeginAnswers(std::string& message, const ProbeAnswerHeader& header) {
  message.clear();
  PutNumber(message, kAnswersTag);
  PutNumber(message, header.serial);
  PutNumber(message, header.stalledSlot);
  PutNumber(message, static_cast<std::uint8_t>(header.complete ? 1 : 0));
}

// Sizes go out signed, so the -1 of a figure that was not read arrives as -1. Fields written
// without a cast take their width from MountProbeResult; changing a type there changes the
// message.
void AddAnswer(std::string& message, int slot, const MountProbeResult& result) {
  PutNumber(message, static_cast<std::uint8_t>(slot));
  std::uint8_t flags = 0;
  if (result.rootMissing) flags |= kRootMissing;
  if (result.sizesRead) flags |= kSizesRead;
  if (result.namesAsked) flags |= kNamesAsked;
  if (result.readOnly) flags |= kReadOnly;
  PutNumber(message, flags);
  PutNumber(message, static_cast<std::int32_t>(result.reachCode));
  PutNumber(message, result.totalBytes);
  PutNumber(message, result.freeBytes);
  PutNumber(message, result.allFreeBytes);
  PutNumber(message, result.fileSystemId);
  PutText(message, result.label);
  PutText(message, result.uuid);
  PutNumber(message, result.files);
  PutNumber(message, result.filesFree);
  PutNumber(message, static_cast<std::int32_t>(result.pathError));
  PutText(message, result.resolvedPath);
  PutNumber(message, result.pathDevice);
}

// The fields are filled before the tag is judged, so the header may be used only when this returns
// true.
bool ProbeMessageReader::ReadHeader(ProbeRequestHeader& header) {
  std::uint32_t tag = 0;
  if (!Number(tag) || !Number(header.serial) || !Number(header.stallLimitMs)) return false;
  broken_ = broken_ || tag != kRequestsTag;
  return !broken_;
}

bool ProbeMessageReader::ReadHeader(ProbeAnswerHeader& header) {
  std::uint32_t tag = 0;
  std::uint8_t complete = 0;
  if (!Number(tag) || !Number(header.serial) || !Number(header.stalledSlot) || !Number(complete)) return false;
  header.complete = complete == 1;
  // stalledSlot may be -1 or a slot below kProbeSlots, and complete must be exactly 0 or 1;
  // anything else marks the message as broken.
  broken_ =
      broken_ || tag != kAnswersTag || header.stalledSlot < -1 || header.stalledSlot >= kProbeSlots || complete > 1;
  return !broken_;
}

// Returns false both at the proper end of the message and on a bad record; only the latter sets
// broken_. The request may be partly filled by then.
bool ProbeMessageReader::ReadRequest(int& slot, MountProbeRequest& request) {
  if (rest_.empty() || broken_) return false;
  std::int32_t mountId = 0;
  std::uint8_t kind = 0;
  if (!Slot(slot) || !Number(mountId) || !Text(request.target) || !Text(request.namesDevice) || !Number(kind))
    return false;
  request.mountId = mountId;
  request.kind = static_cast<ProbeKind>(kind);
  // Relies on kPath being the highest kind: a kind added after it is refused until this bound
  // moves along.
  broken_ = kind > static_cast<std::uint8_t>(ProbeKind::kPath);
  return !broken_;
}

bool ProbeMessageReader::ReadAnswer(int& slot, MountProbeResult& result) {
  if (rest_.empty() || broken_) return false;
  std::uint8_t flags = 0;
  std::int32_t reachCode = 0;
  std::int32_t pathError = 0;
  if (!Slot(slot) || !Number(flags) || !Number(reachCode) || !Number(result.totalBytes) || !Number(result.freeBytes) ||
      !Number(result.allFreeBytes) || !Number(result.fileSystemId) || !Text(result.label) || !Text(result.uuid) ||
      !Number(result.files) || !Number(result.filesFree) || !Number(pathError) || !Text(result.resolvedPath) ||
      !Number(result.pathDevice))
    return false;
  result.pathError = pathError;
  // Bits without a name in Flags are ignored.
  result.readOnly = (flags & kReadOnly) != 0;
  result.rootMissing = (flags & kRootMissing) != 0;
  result.sizesRead = (flags & kSizesRead) != 0;
  result.namesAsked = (flags & kNamesAsked) != 0;
  result.reachCode = reachCode;
  return true;
}

// Takes all the bytes asked for or none: with 3 left and 4 wanted, nothing is copied and the
// message is broken from then on.
bool ProbeMessageReader::Bytes(void* data, std::size_t size) {
  if (broken_ || rest_.size() < size) {
    broken_ = true;
    return false;
  }
  std::memcpy(data, rest_.data(), size);
  rest_.remove_prefix(size);
  return true;
}

bool ProbeMessageReader::Text(std::string& text) {
  std::uint32_t size = 0;
  // The length is held against what is left before anything is copied, so a length of 10 with 6
  // bytes left fails without allocating.
  if (!Number(size) || rest_.size() < size) {
    broken_ = true;
    return false;
  }
  text.assign(rest_.substr(0, size));
  rest_.remove_prefix(size);
  return true;
}

bool ProbeMessageReader::Slot(int& slot) {
  std::uint8_t value = 0;
  if (!Number(value)) return false;
  // Plain assignment loses no earlier failure, because Number succeeds only while broken_ is
  // false.
  broken_ = value >= kProbeSlots;
  slot = value;
  return !broken_;
}

}  // namespace quarvelin
