#include "settings/settings_file.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "settings/profile_file.h"

namespace quarvelin {
namespace {

constexpr std::string_view kSection = "Options";
constexpr std::string_view kWarningLevel = "Warning Level";
constexpr std::string_view kRefreshSpeed = "Refresh Speed";
constexpr std::string_view kDetails = "Details";
constexpr std::string_view kSmoothMovement = "Smooth Movement";
constexpr std::string_view kOnTop = "On Top";
constexpr std::string_view kTop = "Top";
constexpr std::string_view kLeft = "Left";
constexpr std::string_view kAlphaBlend = "AlphaBlend";

// The sliders' ranges.
constexpr int kRefreshSpeedMin = 1000;
constexpr int kRefreshSpeedMax = 10000;
constexpr int kWarningLevelMin = 20;
constexpr int kWarningLevelMax = 100;

int Flag(bool on) { return on ? 1 : 0; }

// Whether the window, with its near edge at place, ends within the screen's extent and keeps at least
// part of its title bar (its first visibleExtent pixels from that edge) on the screen. Summed in 64 bits:
// a stored place near the 32-bit limits must not wrap around.
bool Fits(std::int32_t place, int extent, int visibleExtent, int screenExtent) {
  const std::int64_t near = place;
  return near + extent <= screenExtent && near + visibleExtent > 0;
}

void ReadPlace(const ProfileFile& file, SettingsTarget& target) {
  bool centre = false;
  const std::int32_t top = file.ReadInteger(kSection, kTop, target.WindowTop());
  if (Fits(top, target.OuterHeight(), target.TitleBarHeight(), target.ScreenHeight()))
    target.SetWindowTop(top);
  else
    centre = true;
  const std::int32_t left = file.ReadInteger(kSection, kLeft, target.WindowLeft());
  if (Fits(left, target.OuterWidth(), target.OuterWidth(), target.ScreenWidth()))
    target.SetWindowLeft(left);
  else
    centre = true;
  if (centre) target.CentreOnFirstShow();
}

}  // namespace

std::string SettingsPathFor(const std::string& executablePath) {
  const std::size_t nameStart = executablePath.rfind('/') + 1;  // npos + 1 == 0
  const std::size_t dot = executablePath.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot >= nameStart;
  return executablePath.substr(0, hasExtension ? dot : executablePath.size()) + ".ini";
}

void ReadSettings(const std::string& iniPath, SettingsTarget& target, SettingsStorage& storage) {
  const ProfileFile file(storage, iniPath);
  const std::int32_t speed = file.ReadInteger(kSection, kRefreshSpeed, target.RefreshSpeed());
  target.SetRefreshSpeed(std::clamp<std::int32_t>(speed, kRefreshSpeedMin, kRefreshSpeedMax));
  const std::int32_t level = file.ReadInteger(kSection, kWarningLevel, target.WarningLevel());
  target.SetWarningLevel(std::clamp<std::int32_t>(level, kWarningLevelMin, kWarningLevelMax));

  const std::int32_t details = file.ReadInteger(kSection, kDetails, 0);
  target.SetDetailsShown(details != 0);
  const std::int32_t smooth = file.ReadInteger(kSection, kSmoothMovement, details);
  target.SetSmoothMovement(smooth != 0);
  const std::int32_t onTop = file.ReadInteger(kSection, kOnTop, smooth);
  target.SetOnTop(onTop != 0);

  ReadPlace(file, target);
  target.SetAlphaBlendOn(file.ReadInteger(kSection, kAlphaBlend, 0) == 1);
}

void WriteSettings(const std::string& iniPath, SettingsTarget& target, SettingsStorage& storage) {
  ProfileFile file(storage, iniPath);
  file.WriteInteger(kSection, kWarningLevel, target.WarningLevel());
  file.WriteInteger(kSection, kRefreshSpeed, target.RefreshSpeed());
  file.WriteInteger(kSection, kDetails, Flag(target.DetailsShown()));
  file.WriteInteger(kSection, kSmoothMovement, Flag(target.SmoothMovement()));
  file.WriteInteger(kSection, kOnTop, Flag(target.OnTop()));
  file.WriteInteger(kSection, kTop, target.WindowTop());
  file.WriteInteger(kSection, kLeft, target.WindowLeft());
  file.WriteInteger(kSection, kAlphaBlend, Flag(target.AlphaBlendOn()));
  file.Save();
}

}  // namespace quarvelin
