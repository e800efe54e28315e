/*
 * Gathers memory figures, the host, user and distribution names and the kernel release from small
 * text files and system calls. Memory() fills one MemoryStatus in two independent steps, so a
 * failed read in one leaves the other's figures intact. Missing memory fields count as zero, while
 * a name that cannot be found comes back as nullopt, or as an empty string for the kernel release.
 * Only the user name is kept between calls.
 */
#include "linux/system_facts_linux.h"

#include <pwd.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <utility>

#include "base/rounded_percent.h"
#include "linux/proc_text.h"

namespace quarvelin {
namespace {

constexpr std::uint64_t kKb = 1024;

// The user part of the address space when the process has no limit of its own.
constexpr std::uint64_t ArchitectureUserRange() {
#if defined(__x86_64__)
  return std::uint64_t{1} << 47;
#elif defined(__aarch64__)
  return std::uint64_t{1} << 48;
#else
  // 3 GiB, the usual user share of a 32-bit address space.
  if constexpr (sizeof(void*) == 4) return std::uint64_t{3} << 30;
  return std::uint64_t{1} << 47;
#endif
}

std::uint64_t AddressSpaceLimit() {
  rlimit limit{};
  // The soft limit counts, as it is the one the kernel enforces; a failed query is treated as no
  // limit.
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return ArchitectureUserRange();
  return limit.rlim_cur;
}

// Stops at 0, since an unsigned 3 - 5 would wrap to a huge number.
std::uint64_t SaturatingMinus(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

std::uint32_t LoadPercent(std::uint64_t total, std::uint64_t available) {
  // A total of 0 means MemTotal was not read, and there is nothing to divide by. Otherwise 8000 in
  // total with 6000 available gives 2000 used, 25 percent.
  if (total == 0) return 0;
  const std::uint64_t used = SaturatingMinus(total, available);
  return static_cast<std::uint32_t>(RoundedPercent(static_cast<std::int64_t>(used), static_cast<std::int64_t>(total)));
}

void ReadPhysicalAndSwap(const std::string& meminfoPath, MemoryStatus& status) {
  std::array<char, 8192> buffer{};
  const std::string_view text = ReadSmallFile(meminfoPath, buffer);
  const std::uint64_t totalKb = NumberField(text, "MemTotal").value_or(0);
  const std::uint64_t availKb = NumberField(text, "MemAvailable").value_or(0);
  status.totalPhys = totalKb * kKb;
  status.availPhys = availKb * kKb;
  status.memoryLoad = LoadPercent(totalKb, availKb);
  status.totalPageFile = NumberField(text, "SwapTotal").value_or(0) * kKb;
  status.availPageFile = NumberField(text, "SwapFree").value_or(0) * kKb;
}

void ReadAddressSpace(const std::string& statusPath, MemoryStatus& status) {
  std::array<char, 16384> buffer{};
  const std::string_view text = ReadSmallFile(statusPath, buffer);
  const std::uint64_t inUse = NumberField(text, "VmSize").value_or(0) * kKb;
  status.totalVirtual = AddressSpaceLimit();
  // A limit can be lowered below what is already mapped; nothing is available then.
  status.availVirtual = SaturatingMinus(status.totalVirtual, inUse);
}

// "NAME VERSION_ID", else PRETTY_NAME, else NAME.
std::optional<std::string> DistributionName(std::string_view text) {
  const auto name = OsReleaseField(text, "NAME");
  const auto version = OsReleaseField(text, "VERSION_ID");
  // An empty value counts as missing, so NAME without a version gives way to PRETTY_NAME first.
  if (name && !name->empty() && version && !version->empty()) return *name + " " + *version;
  const auto pretty = OsReleaseField(text, "PRETTY_NAME");
  if (pretty && !pretty->empty()) return pretty;
  if (name && !name->empty()) return name;
  return std::nullopt;
}

}  // namespace

LinuxSystemFacts::LinuxSystemFacts(SystemFactFiles files) : files_(std::move(files)) {}

MemoryStatus LinuxSystemFacts::Memory() {
  MemoryStatus status;
  ReadPhysicalAndSwap(files_.meminfo, status);
  ReadAddressSpace(files_.processStatus, status);
  return status;
}

std::optional<std::string> LinuxSystemFacts::ComputerName() {
  std::array<char, 257> name{};
  // The last byte stays zero, because a truncated name may come back without its terminator.
  if (::gethostname(name.data(), name.size() - 1) != 0) return std::nullopt;
  return std::string(name.data());
}

std::optional<std::string> LinuxSystemFacts::UserName() {
  const uid_t user = ::geteuid();
  // Keyed by the effective uid, so a changed user is looked up anew; a failed lookup is not kept
  // and is tried again.
  if (nameOfUser_ == user) return userName_;
  std::optional<std::string> name = LookUpUserName(user);
  if (name) {
    nameOfUser_ = user;
    userName_ = *name;
  }
  return name;
}

std::optional<std::string> LinuxSystemFacts::LookUpUserName(uid_t user) {
  std::array<char, 4096> small{};
  std::vector<char> large;
  std::span<char> buffer = small;
  passwd entry{};
  passwd* found = nullptr;
  int error = 0;
  // The buffer grows from 4 KiB fourfold up to 1 MiB, the last size tried.
  while ((error = ::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20)) {
    large.resize(buffer.size() * 4);
    // Resizing may move the storage, so the span must be set again.
    buffer = large;
  }
  // No error with a null result means the uid has no entry.
  if (error != 0 || found == nullptr || found->pw_name == nullptr) return std::nullopt;
  // The name points into the local buffer, so it is copied out.
  return std::string(found->pw_name);
}

std::optional<std::string> LinuxSystemFacts::OperatingSystemName() {
  for (const std::string& path : files_.osRelease) {
    std::array<char, 8192> buffer{};
    const std::string_view text = ReadSmallFile(path, buffer);
    if (text.empty()) continue;
    // The first file with text decides, even when it yields no name.
    return DistributionName(text);
  }
  return std::nullopt;
}

std::string LinuxSystemFacts::KernelRelease() {
  utsname names{};
  if (::uname(&names) != 0) return {};
  return names.release;
}

}  // namespace quarvelin
