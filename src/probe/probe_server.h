#pragma once

#include "probe/mount_probe.h"

// The probe helper's side of the conversation with the program.
namespace quarvelin {

enum class ServeEnd {
  kClosed,  // the program closed its end: every probe came back
  kBroken,  // a message that cannot be read, or the socket failed
};

// Answers batches of probe requests on a connected sequenced-packet socket, one answer message
// per request message, until the other end closes. The probes of a batch run one after the
// other on the calling thread while a watchdog thread looks on and reports what came back so
// far; when a call on a mount has not come back within the batch's stall limit, the watchdog
// says so once (naming the stalled slot) and goes on watching: a slow mount's call comes back
// and its answer follows; a dead mount's never does, and the program ends this process.
ServeEnd ServeProbes(int socket, ProbeFunction probe);

}  // namespace quarvelin
