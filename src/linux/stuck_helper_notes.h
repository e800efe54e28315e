#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "base/unique_fd.h"
#include "linux/helper_mount_prober.h"

namespace quarvelin {

// One probe helper left stuck inside a call on a mount, as noted for other runs of the program.
struct StuckHelperNote {
  pid_t pid = 0;
  std::uint64_t startTime =
      0;  // the process's start time (clock ticks after boot), so a reused pid is not taken for it
  int mountId = 0;
  std::uint64_t devno = 0;
  // Its call is past the stall limit while its run still waits for it: the mount may be slow, not
  // dead, so other runs wait for that run's answer instead of calling the mount unreachable.
  bool stalled = false;
};

// The user's note of probe helpers that are stuck (or stalled) on a mount, kept across runs in
// "<folder>/stuck-helpers". The folder: "<runtime folder>/quarvelin" ($XDG_RUNTIME_DIR, else
// /run/user/<uid>); without a runtime folder (cron, a system timer), /run/quarvelin for root and
// /tmp/quarvelin-<uid> for other users, made the way tmux makes its socket folder. A mount with a
// stuck helper of any run is not probed again while that helper lives, so that runs every minute
// (cron, a monitoring agent) leave one helper per dead mount, not one per run. The folder and the
// note must be the user's own and no one else's to write (mode 0700 folder, no symbolic links); a
// folder or note that cannot be trusted is refused (said once on standard error), never followed.
// Entries whose process has ended (or whose pid now names another process) are dropped.
//
// It also claims each mount before a probe is sent (ProbeClaims): an open-file lock on the byte at
// the mount id in "<folder>/probes", held while the probe is under way and dropped by the kernel
// when the run ends, so that runs starting together do not all probe a dead mount. A run that
// finds a mount claimed waits with a shared lock on the mount's byte of a second range of that
// file; the run whose probe answers late sees it and leaves the answer in "<folder>/answers" before
// it lets the claim go, so that the waiting run takes that answer instead of probing again.
class StuckHelperNotes : public ProbeClaims {
 public:
  // The folder for the notes of this user; empty when there is none to trust.
  static std::string DefaultFolder();

  // An empty folder keeps no notes.
  explicit StuckHelperNotes(std::string folder);
  StuckHelperNotes(StuckHelperNotes&&) noexcept = default;
  StuckHelperNotes& operator=(StuckHelperNotes&&) noexcept = default;

  Claim TryClaim(int mountId, MountProbeResult& answer) override;
  void Release(int mountId) override;
  void Share(int mountId, const MountProbeResult& answer) override;

  // Reads the note again when the last reading is older than the period (so a helper of another
  // run that has ended is noticed); cheap otherwise.
  void Refresh(std::chrono::steady_clock::duration period);
  // Whether a live helper is noted as stuck on this mount.
  bool HoldsStuck(int mountId, std::uint64_t devno) const;
  // Notes helpers of this run that got stuck, and drops those of this run that have ended.
  void Update(const std::vector<StuckHelperNote>& added, const std::vector<pid_t>& ended);

  // The process's start time from /proc/<pid>/stat; 0 when it is gone, a zombie or not ours.
  static std::uint64_t LiveStartTime(pid_t pid);

 private:
  void Load(int fd);
  bool HoldsStuckId(int mountId) const;
  void ReadAgain();
  bool OpenClaims();
  bool TakeAnswer(int mountId, std::chrono::steady_clock::time_point since, MountProbeResult& answer) const;
  void StopWaiting(int mountId);
  std::chrono::steady_clock::time_point* WaitingSince(int mountId);

  struct Waiting {
    int mountId;
    std::chrono::steady_clock::time_point since;
  };

  std::string folder_;
  UniqueFd claims_;
  bool claimsOpened_ = false;
  std::vector<StuckHelperNote> notes_;
  std::vector<Waiting> waiting_;  // mounts found claimed by another run, and since when
  std::chrono::steady_clock::time_point readAt_;
  bool read_ = false;
};

}  // namespace quarvelin
