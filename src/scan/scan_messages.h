#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive_usage.h"

// The messages between the program and the scan helper (quarvelin-scan), one per packet of a
// sequenced-packet socket pair: the program asks for a scan, a stop, or a folder's listing; the
// helper sends its progress (every 250 ms while it runs, and once when it ends) and the listings.
namespace quarvelin {

enum class ScanRequestType : std::uint8_t { kStart = 1, kStop = 2, kListing = 3 };

struct ScanRequest {
  ScanRequestType type = ScanRequestType::kStart;
  std::uint32_t stallMilliseconds = 0;  // kStart: a call on the drive this late means it stopped answering
  std::uint32_t threads = 0;            // kStart: 0 for the helper's choice
  std::uint32_t folder = 0;             // kListing
  std::uint32_t limit = 0;              // kListing: most entries
  std::uint32_t from = 0;               // kListing: the place of the first entry, largest first
  std::string root;                     // kStart: the drive's mount point
};

// At most this many entries in one listing, and at most about this many bytes of names, so that
// one always fits in a packet.
constexpr std::uint32_t kMostListingEntries = 1000;
constexpr std::size_t kMostListingNameBytes = 128 * 1024;

std::string EncodeScanRequest(const ScanRequest& request);
bool DecodeScanRequest(std::string_view message, ScanRequest& request);

enum class ScanAnswerType : std::uint8_t { kProgress = 1, kListing = 2 };

struct ScanAnswer {
  ScanAnswerType type = ScanAnswerType::kProgress;
  ScanProgress progress;            // kProgress
  std::uint32_t folder = 0;         // kListing
  std::uint32_t from = 0;           // kListing: the place of its first entry in the folder's listing
  UsageEntry self;                  // kListing: the folder itself
  std::vector<UsageEntry> entries;  // kListing, largest first
};

std::string EncodeProgress(const ScanProgress& progress);
std::string EncodeListing(std::uint32_t folder, std::uint32_t from, const UsageEntry& self,
                          const std::vector<UsageEntry>& entries);
bool DecodeScanAnswer(std::string_view message, ScanAnswer& answer);

}  // namespace quarvelin
