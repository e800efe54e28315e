#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "probe/mount_probe.h"

// The two messages between the program and its probe helper: one with a batch of requests, one
// with their answers. Each request and answer names its slot (its place in the batch), so the
// answers can come back for a part of the requests. Both sides are built from this file.
namespace quarvelin {

// Requests in one message at most; a survey of more mounts sends more messages.
inline constexpr int kProbeSlots = 26;
// Room for 26 requests whose paths have the longest length a path may have.
inline constexpr std::size_t kProbeMessageCapacity = 256 * 1024;

// Room for one received message. The room is not cleared, so its pages take memory only once a
// message has been written into them.
class ProbeMessageBuffer {
 public:
  ProbeMessageBuffer() : bytes_(std::make_unique_for_overwrite<char[]>(kProbeMessageCapacity)) {}
  char* data() { return bytes_.get(); }
  static constexpr std::size_t size() { return kProbeMessageCapacity; }

 private:
  std::unique_ptr<char[]> bytes_;
};

struct ProbeRequestHeader {
  std::uint32_t serial = 0;
  // A call on a mount that has not come back after this long is reported as stalled.
  std::uint32_t stallLimitMs = 0;
};

struct ProbeAnswerHeader {
  std::uint32_t serial = 0;
  // The slot whose call has just passed the stall limit (once per slot): its answer and those of
  // the slots after it come when (if ever) the call comes back. -1: none.
  std::int32_t stalledSlot = -1;
  // Every request of the batch is answered (in this message or an earlier one). A batch that runs
  // long is answered in parts: the helper reports what has come back so far while it still works,
  // so a slow mount holds back no other mount's answer, and the reports show it is alive.
  bool complete = true;
};

// Message texts are built into a string kept by the caller, so that a survey allocates nothing
// once the string has grown to its size.
void BeginRequests(std::string& message, const ProbeRequestHeader& header);
void AddRequest(std::string& message, int slot, const MountProbeRequest& request);
void BeginAnswers(std::string& message, const ProbeAnswerHeader& header);
void AddAnswer(std::string& message, int slot, const MountProbeResult& result);

// Reads a message part by part. A part that does not fit or a slot out of range makes it broken.
class ProbeMessageReader {
 public:
  explicit ProbeMessageReader(std::string_view message) : rest_(message) {}

  bool ReadHeader(ProbeRequestHeader& header);
  bool ReadHeader(ProbeAnswerHeader& header);
  // False at the end of the message or when it is broken.
  bool ReadRequest(int& slot, MountProbeRequest& request);
  bool ReadAnswer(int& slot, MountProbeResult& result);
  bool Broken() const { return broken_; }

 private:
  bool Bytes(void* data, std::size_t size);
  template <typename T>
  bool Number(T& value) {
    return Bytes(&value, sizeof value);
  }
  bool Text(std::string& text);
  bool Slot(int& slot);

  std::string_view rest_;
  bool broken_ = false;
};

}  // namespace quarvelin
