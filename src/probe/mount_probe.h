#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

// The questions that touch a mounted file system itself, asked in one go. Any of them can hang
// on a mount whose server is gone, so only the probe helper process asks them.
namespace quarvelin {

enum class ProbeKind : std::uint8_t {
  kMount,  // probe the mount at target
  kPath    // look target up as a path given on a command line: links followed, it must exist
};

struct MountProbeRequest {
  std::string target;       // the mount point, or the path to look up
  int mountId = 0;          // its id in mountinfo; 0 when the table has none
  std::string namesDevice;  // when not empty: also read label and UUID from this block device
  ProbeKind kind = ProbeKind::kMount;
};

struct MountProbeResult {
  bool rootMissing = false;  // the mount point is gone, no folder, or no longer this mount
  int reachCode = 0;         // result of the reachability test (kEntryFound, kBadNetPath, ...)
  bool sizesRead = false;
  std::int64_t totalBytes = -1;
  std::int64_t freeBytes = -1;     // available to the calling user
  std::int64_t allFreeBytes = -1;  // free, with the blocks kept for root
  std::uint64_t fileSystemId = 0;
  bool namesAsked = false;  // the device was asked; label and uuid are empty where it had none
  std::string label;
  std::string uuid;
  // Inodes and flags, with the sizes.
  std::int64_t files = -1;      // inodes in all
  std::int64_t filesFree = -1;  // free inodes
  bool readOnly = false;
  // A path's look-up: 0 and where it leads, or the errno that stopped it.
  int pathError = 0;
  std::string resolvedPath;  // absolute, links followed
  std::uint64_t pathDevice = 0;
};

// When the latest call on a mount came back (steady clock, in nanoseconds), so that a watcher can
// tell a slow mount (its calls come back, late) from a dead one (one call never comes back).
using ProbeProgress = std::atomic<std::int64_t>;

inline void NoteProgress(ProbeProgress* progress) {
  if (progress) progress->store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

// For a path request, looks the path up (LookUpPath). Otherwise checks that the mount is still there, reads the first
// entry of its root, measures it, and reads the device's names when asked. A mount found unreachable is not measured.
// Notes every call that came back in progress when given.
void ProbeMount(const MountProbeRequest& request, MountProbeResult& result, ProbeProgress* progress = nullptr);

// Looks a path up as df does: follows links, finds its device and its absolute path.
void LookUpPath(const MountProbeRequest& request, MountProbeResult& result, ProbeProgress* progress = nullptr);

using ProbeFunction = void (*)(const MountProbeRequest&, MountProbeResult&, ProbeProgress*);

// The reachability result for an errno value.
int ReachCodeOfErrno(int error);

// count x unit as a byte count, clamped to the signed 64-bit range.
std::int64_t ClampedBytes(std::uint64_t count, std::uint64_t unit);

}  // namespace quarvelin
