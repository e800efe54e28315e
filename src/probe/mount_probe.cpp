/*
 * Puts the questions about one mount or one path to the kernel and collects the answers in a
 * MountProbeResult. ProbeMount checks the root, opens it, reads an entry, takes the sizes through
 * the open folder and last reads the device's names; a failure on the way sets the reach code and
 * ends the sequence early. Path requests branch off to LookUpPath. Step stamps the progress
 * between these stages, so a stamp that stays old points to a call that has not come back.
 */
#include "probe/mount_probe.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "base/unique_fd.h"
#include "platform/drive_system.h"
#include "probe/device_names.h"

namespace quarvelin {
namespace {

bool MeansMissing(int error) { return error == ENOENT || error == ENOTDIR; }

void Step(ProbeProgress* progress) { NoteProgress(progress); }

// Whether the path is still the root of the mount with this id. Does not trigger an automount, and
// takes the root's type from the cache, so a network file system is not asked here.
int CheckRoot(const MountProbeRequest& request, MountProbeResult& result) {
  struct statx status {};
  const int flags = AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;
  if (statx(AT_FDCWD, request.target.c_str(), flags, STATX_TYPE | STATX_MNT_ID, &status) != 0) {
    // Other errors, such as EACCES, leave rootMissing false, and ProbeMount may then still measure
    // the sizes.
    result.rootMissing = MeansMissing(errno);
    return errno;
  }
  // The ids are compared only when the request has one and the kernel filled in its own; otherwise
  // any folder at the path passes.
  const bool otherMount = request.mountId > 0 && (status.stx_mask & STATX_MNT_ID) != 0 &&
                          status.stx_mnt_id != static_cast<std::uint64_t>(request.mountId);
  if (!S_ISDIR(status.stx_mode) || otherMount) {
    result.rootMissing = true;
    // statx itself succeeded here, so an error has to be made up for the caller to stop;
    // ReachCodeOfErrno turns it into kPathNotFound.
    return ENOENT;
  }
  return 0;
}

// kEntryFound when the folder yields an entry.
int ReadFirstEntry(int folder) {
  // getdents64 writes records that begin with 64-bit fields, hence the alignment. One call is
  // enough, as only the presence of a record matters, not its name.
  alignas(8) std::array<char, 1024> buffer{};
  const ssize_t length = getdents64(folder, buffer.data(), buffer.size());
  if (length < 0) return ReachCodeOfErrno(errno);
  return length > 0 ? kEntryFound : kNoEntry;
}

void Measure(const struct statvfs& figures, MountProbeResult& result) {
  // f_blocks counts in units of f_frsize; f_bsize stands in where a file system leaves that at
  // zero.
  const std::uint64_t unit = figures.f_frsize != 0 ? figures.f_frsize : figures.f_bsize;
  result.totalBytes = ClampedBytes(figures.f_blocks, unit);
  result.freeBytes = ClampedBytes(figures.f_bavail, unit);
  result.allFreeBytes = ClampedBytes(figures.f_bfree, unit);
  result.fileSystemId = figures.f_fsid;
  result.files = ClampedBytes(figures.f_files, 1);
  result.filesFree = ClampedBytes(figures.f_ffree, 1);
  result.readOnly = (figures.f_flag & ST_RDONLY) != 0;
  result.sizesRead = true;
}

void MeasurePath(const std::string& path, MountProbeResult& result) {
  struct statvfs figures {};
  // On failure the result keeps sizesRead false and its sizes at -1.
  if (statvfs(path.c_str(), &figures) == 0) Measure(figures, result);
}

// Asks through the open descriptor, so the figures belong to the very folder that was opened, even
// if the path has since come to lead elsewhere.
void MeasureFolder(int folder, MountProbeResult& result) {
  struct statvfs figures {};
  if (fstatvfs(folder, &figures) == 0) Measure(figures, result);
}

void ReadNames(const MountProbeRequest& request, MountProbeResult& result) {
  if (request.namesDevice.empty()) return;
  VolumeNames names;
  ReadDeviceNames(request.namesDevice, names);
  // Set whatever ReadDeviceNames returned: empty texts then mean that the device was asked and
  // gave none.
  result.namesAsked = true;
  result.label = std::move(names.label);
  result.uuid = std::move(names.uuid);
}

}  // namespace

// Groups errno values by what they say about the mount: ECONNREFUSED gives kBadNetPath, ESTALE
// kDeviceGone, EIO kNotReady. Values not listed end as kGeneralFailure.
int ReachCodeOfErrno(int error) {
  switch (error) {
    case 0:
      return kEntryFound;
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENETDOWN:
    case ECONNREFUSED:
      return kBadNetPath;
    case ETIMEDOUT:
      return kNetworkBusy;
    case ENOTCONN:
    case ESTALE:
    case EHOSTDOWN:
    case ECONNRESET:
    case ECONNABORTED:
      return kDeviceGone;
    case ENOENT:
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
      return kAccessDenied;
    case ENOMEDIUM:
    case EIO:
    case ENXIO:
    case ENODEV:
      return kNotReady;
    default:
      return kGeneralFailure;
  }
}

// Two cases clamp: a product beyond 64 bits (2^62 x 4) and one that fits unsigned but not signed
// (2^61 x 4 = 2^63). Both give 2^63 - 1, while 1000 x 4096 gives 4096000.
std::int64_t ClampedBytes(std::uint64_t count, std::uint64_t unit) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::uint64_t bytes = 0;
  if (__builtin_mul_overflow(count, unit, &bytes) || bytes > kMax) return static_cast<std::int64_t>(kMax);
  return static_cast<std::int64_t>(bytes);
}

void LookUpPath(const MountProbeRequest& request, MountProbeResult& result, ProbeProgress* progress) {
  result = {};
  struct stat status {};
  const int found = stat(request.target.c_str(), &status);
  // errno is taken before Step, whose clock call could overwrite it.
  result.pathError = found == 0 ? 0 : errno;
  Step(progress);
  if (found != 0) return;
  result.pathDevice = status.st_dev;
  const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(request.target.c_str(), nullptr), &std::free);
  // If realpath fails after stat succeeded, pathError holds its errno and resolvedPath stays
  // empty, though pathDevice is already set.
  result.pathError = resolved ? 0 : errno;
  if (resolved) result.resolvedPath = resolved.get();
  Step(progress);
}

void ProbeMount(const MountProbeRequest& request, MountProbeResult& result, ProbeProgress* progress) {
  if (request.kind == ProbeKind::kPath) return LookUpPath(request, result, progress);
  result = {};
  const int rootError = CheckRoot(request, result);
  Step(progress);
  if (rootError != 0) {
    result.reachCode = ReachCodeOfErrno(rootError);
    // A gone mount has nothing left to measure; a root we may not look into still has sizes.
    if (!result.rootMissing && !IsUnreachableCode(result.reachCode)) MeasurePath(request.target, result);
    return;
  }
  const UniqueFd folder(open(request.target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Saved at once, as later calls may change errno; it has meaning only when folder is not valid.
  const int openError = errno;
  Step(progress);
  // A root without read permission gets this far, since statx does not need that permission but
  // open does.
  if (!folder) {
    result.reachCode = ReachCodeOfErrno(openError);
    result.rootMissing = MeansMissing(openError);
    if (!result.rootMissing && !IsUnreachableCode(result.reachCode)) MeasurePath(request.target, result);
    return;
  }
  result.reachCode = ReadFirstEntry(folder.get());
  Step(progress);
  // Leaves out the names as well as the sizes, so an unreachable mount costs no further calls.
  if (IsUnreachableCode(result.reachCode)) return;
  MeasureFolder(folder.get(), result);
  Step(progress);
  ReadNames(request, result);
}

}  // namespace quarvelin
