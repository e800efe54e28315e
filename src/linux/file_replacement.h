#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quarvelin {

// The points a replacement passes, in this order.
enum class ReplaceStep {
  kWritten,  // the new content is complete and flushed to disk, not yet under the file's name
  kLinked,   // the new content lies under a temporary name beside the file
  kRenamed,  // the new content lies in the file's place
  // A rewrite in place (a folder that takes no new file):
  kReserved,        // room for the new content is reserved; the file is as it was
  kWrittenInPlace,  // the new content is at the file's start, blanks after it up to the old end
};

struct ReplaceOptions {
  // Writes through an unnamed temporary file (O_TMPFILE) where the file system has them; without
  // them, through a named one.
  bool unnamedTemporary = true;
  // Told of each step once it is done, so that a test can stop a replacement between two steps.
  std::function<void(ReplaceStep)> stepDone;
  // Set, when given, to whether a replacement that failed left the file changed (a rewrite in
  // place that stopped half-way); false after every other failure.
  bool* leftChanged = nullptr;
};

// Replaces the file's content in one step: the new content goes to a temporary file in the same
// folder, is flushed, takes the old file's owner (where allowed) and permissions, and is renamed
// over the file, so that the file is always found whole, old or new. A symbolic link is written
// through to its target, also a link whose target does not exist yet (the target is created; the
// link stays). Missing folders on the way are made, for the user alone (0700).
// Temporary files of ours that an interrupted replacement left behind are removed first.
// Where the folder takes no new file but the file itself may be written, the file is rewritten in
// place, whole or not at all: the room for the new content is reserved first (fallocate), so the
// write cannot run out of space; the new content, padded with blanks to the old length, goes over
// the old, and only then is the file cut to its new length, so a stop before the cut leaves the
// new settings followed by blanks. Where no room can be reserved, the rewrite is refused.
// A file the caller may not write is refused. False on failure; the file is then as it was
// (except after a rewrite in place that failed half-way, see ReplaceOptions::leftChanged).
bool ReplaceFileContent(const std::string& path, std::string_view content, const ReplaceOptions& options = {});

// The temporary name of ours for the file fileName, made by process pid: "<fileName>.<pid>.<n>.tmp".
std::string TemporaryName(std::string_view fileName, pid_t pid, unsigned number);
// The process that made a temporary name of ours for fileName; nothing for any other name.
std::optional<pid_t> TemporaryNameMaker(std::string_view name, std::string_view fileName);

}  // namespace quarvelin
