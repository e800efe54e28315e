/*
 * Turns a tray command text into an ioctl on the default optical drive. Send matches the text
 * first and then looks the drive up afresh, so an unknown command touches no device and a drive
 * plugged in later is found. It returns 0 or one of the header's three codes.
 */
#include "linux/media_command_linux.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <utility>

#include "base/unique_fd.h"

namespace quarvelin {
namespace {

std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The tray request a command names, or nullopt for any other command.
std::optional<unsigned long> TrayRequest(const std::string& command) {
  const std::string lowered = Lowered(command);
  if (lowered == "set cdaudio door open") return CDROMEJECT;
  if (lowered == "set cdaudio door closed") return CDROMCLOSETRAY;
  return std::nullopt;
}

// The number N of an optical drive named srN; nullopt for any other name.
std::optional<unsigned long> OpticalDriveNumber(const std::string& name) {
  // Nine characters leave at most seven digits, so std::stoul cannot overflow. "sr0" gives 0; "sr"
  // and "sr0a" give nullopt.
  if (name.size() < 3 || name.size() > 9 || name.compare(0, 2, "sr") != 0) return std::nullopt;
  if (!std::all_of(name.begin() + 2, name.end(), [](unsigned char c) { return std::isdigit(c); })) return std::nullopt;
  return std::stoul(name.substr(2));
}

}  // namespace

LinuxMediaCommand::LinuxMediaCommand(std::string devDir) : devDir_(std::move(devDir)) {}

std::string LinuxMediaCommand::DefaultOpticalDrive() const {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path cdrom = fs::path(devDir_) / "cdrom";
  if (fs::exists(cdrom, error)) return cdrom.string();
  std::string first;
  std::optional<unsigned long> firstNumber;
  // Directory order is unspecified, so the lowest number is kept: sr2 wins over sr10, which
  // comparing the names as text would reverse. A folder that cannot be opened yields no entries
  // and an empty result.
  for (const auto& entry : fs::directory_iterator(devDir_, error)) {
    const auto number = OpticalDriveNumber(entry.path().filename().string());
    if (number && (!firstNumber || *number < *firstNumber)) {
      firstNumber = number;
      first = entry.path().string();
    }
  }
  return first;
}

unsigned LinuxMediaCommand::Send(const std::string& command, char* returnBuffer, unsigned returnLength,
                                 const void* /*callbackWindow*/) {
  if (returnBuffer != nullptr && returnLength > 0) returnBuffer[0] = '\0';
  const auto request = TrayRequest(command);
  if (!request) return kMediaUnknownCommand;
  const std::string device = DefaultOpticalDrive();
  if (device.empty()) return kMediaNoDevice;
  // O_NONBLOCK lets the open succeed with no disc in the drive or the tray out; without it the
  // tray could not be closed by command.
  const UniqueFd drive(::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (drive.get() < 0) return kMediaNoDevice;
  return ::ioctl(drive.get(), *request, 0) == 0 ? 0 : kMediaDeviceRefused;
}

}  // namespace quarvelin
