#pragma once

// The scan helper's side of the conversation with the program.
namespace quarvelin {

enum class ScanServeEnd {
  kClosed,  // the program closed its end
  kBroken,  // a message that cannot be read, or the socket failed
  kStuck,   // the program closed its end while a call on the drive had not come back: the process
            // must end without waiting for it
};

// Waits for the start request on a connected sequenced-packet socket, scans that drive and
// serves listings of what has been read until the program closes its end. Progress goes out
// every 250 ms while the scan runs and once when it ends; a call on the drive that has not come
// back within the request's stall limit ends the scan as stalled, naming the folder.
ScanServeEnd ServeScan(int socket);

}  // namespace quarvelin
