#pragma once

#include "probe/mount_probe.h"

// The probe helper's side of the conversation with the program.
namespace quarvelin {

enum class ServeEnd {
  kClosed,  // the program closed its end: every probe came back
  kBroken,  // a message that cannot be read, or the socket failed
  kStuck,   // a call on a mount did not come back; the process must end without waiting for it
};

// Answers batches of probe requests on a connected sequenced-packet socket, one answer message
// per request message, until the other end closes. The probes of a batch run one after the
// other on the calling thread while a watchdog thread looks on; when a call on a mount has not
// come back within the batch's stall limit, the watchdog sends the answer with what was measured
// so far, naming the stuck slot, and serving ends once (if ever) that call comes back.
ServeEnd ServeProbes(int socket, ProbeFunction probe);

}  // namespace quarvelin
