/*
 * Moves the window's settings between a SettingsTarget and an INI file by way of ProfileFile.
 * Reading takes each number with a fallback, brings it into range or turns it into a flag, and
 * hands it to the target's setter at once; writing gathers the target's state and ends with a
 * single Save. Each call opens its own ProfileFile, so nothing is kept from one call to the next.
 * The drives' preferences go through the same ProfileFile as the options, so one Save covers both.
 */
#include "settings/settings_file.h"

#include <cstdint>
#include <string_view>

#include "settings/drive_sections.h"
#include "settings/profile_file.h"
#include "settings/setting_declarations.h"

namespace quarvelin {
namespace {

using settings::kSection;

int Flag(bool on) { return on ? 1 : 0; }

// Whether the window, with its near edge at place, ends within the screen's extent and keeps at least
// part of its title bar (its first visibleExtent pixels from that edge) on the screen. Summed in 64 bits:
// a stored place near the 32-bit limits must not wrap around.
bool Fits(std::int32_t place, int extent, int visibleExtent, int screenExtent) {
  // At top 2147483647 and height 300 the sum is 2147483947, past the 32-bit range. An end exactly
  // on the screen's edge still fits; with a title bar of 30, top -10 keeps 20 pixels and fits, top
  // -30 keeps none and does not.
  const std::int64_t near = place;
  return near + extent <= screenExtent && near + visibleExtent > 0;
}

void ReadPlace(const ProfileFile& file, SettingsTarget& target) {
  bool centre = false;
  const std::int32_t top = file.ReadInteger(kSection, settings::kTopKey, target.WindowTop());
  if (Fits(top, target.OuterHeight(), target.TitleBarHeight(), target.ScreenHeight()))
    target.SetWindowTop(top);
  else
    centre = true;
  const std::int32_t left = file.ReadInteger(kSection, settings::kLeftKey, target.WindowLeft());
  // The title bar spans the full width, so left -200 with a width of 300 still fits.
  if (Fits(left, target.OuterWidth(), target.OuterWidth(), target.ScreenWidth()))
    target.SetWindowLeft(left);
  else
    centre = true;
  // The coordinates are judged separately, so one may have been set already; centring overrides
  // it.
  if (centre) target.CentreOnFirstShow();
}

}  // namespace

std::string SettingsPathFor(const std::string& executablePath) {
  const std::size_t nameStart = executablePath.rfind('/') + 1;  // npos + 1 == 0
  const std::size_t dot = executablePath.rfind('.');
  // A dot in a folder's name is no extension: "/opt/app.d/tool" has its dot at 8 and its name at
  // 11, and becomes "/opt/app.d/tool.ini".
  const bool hasExtension = dot != std::string::npos && dot >= nameStart;
  return executablePath.substr(0, hasExtension ? dot : executablePath.size()) + ".ini";
}

void ReadSettings(const std::string& iniPath, SettingsTarget& target, SettingsStorage& storage) {
  const ProfileFile file(storage, iniPath);
  const std::int32_t speed = file.ReadInteger(kSection, settings::kRefreshSpeed.key, target.RefreshSpeed());
  target.SetRefreshSpeed(settings::kRefreshSpeed.Clamp(speed));
  const std::int32_t level = file.ReadInteger(kSection, settings::kWarningLevel.key, target.WarningLevel());
  target.SetWarningLevel(settings::kWarningLevel.Clamp(level));

  const std::int32_t details = file.ReadInteger(kSection, settings::kDetails.key, Flag(settings::kDetails.initial));
  target.SetDetailsShown(details != 0);
  // The fallback is the number as read, not a flag: "Details=2" with the next two keys missing
  // passes 2 down the chain and turns all three on.
  const std::int32_t smooth = file.ReadInteger(kSection, settings::kSmoothMovement.key, details);
  target.SetSmoothMovement(smooth != 0);
  const std::int32_t onTop = file.ReadInteger(kSection, settings::kOnTop.key, smooth);
  target.SetOnTop(onTop != 0);

  if (target.PlaceKnown()) ReadPlace(file, target);
  // Here only 1 means on; a 2, which turns the flags above on, leaves this one off.
  target.SetAlphaBlendOn(file.ReadInteger(kSection, settings::kAlphaBlend.key, Flag(settings::kAlphaBlend.initial)) ==
                         1);
}

namespace {

void WriteOptions(ProfileFile& file, SettingsTarget& target) {
  file.WriteInteger(kSection, settings::kWarningLevel.key, target.WarningLevel());
  file.WriteInteger(kSection, settings::kRefreshSpeed.key, target.RefreshSpeed());
  file.WriteInteger(kSection, settings::kDetails.key, Flag(target.DetailsShown()));
  file.WriteInteger(kSection, settings::kSmoothMovement.key, Flag(target.SmoothMovement()));
  file.WriteInteger(kSection, settings::kOnTop.key, Flag(target.OnTop()));
  if (target.PlaceKnown()) {
    file.WriteInteger(kSection, settings::kTopKey, target.WindowTop());
    file.WriteInteger(kSection, settings::kLeftKey, target.WindowLeft());
  }
  file.WriteInteger(kSection, settings::kAlphaBlend.key, Flag(target.AlphaBlendOn()));
}

}  // namespace

void WriteSettings(const std::string& iniPath, SettingsTarget& target, SettingsStorage& storage) {
  ProfileFile file(storage, iniPath);
  WriteOptions(file, target);
  file.Save();
}

void WriteSettings(const std::string& iniPath, SettingsTarget& target, SettingsStorage& storage,
                   const DrivePreferences& drives) {
  ProfileFile file(storage, iniPath);
  WriteOptions(file, target);
  WriteDrivePreferences(file, drives);
  file.Save();
}

DrivePreferences ReadDrivePreferences(const std::string& iniPath, SettingsStorage& storage) {
  return DrivePreferencesIn(ProfileFile(storage, iniPath));
}

DriveSettings ReadDriveSettings(const std::string& iniPath, SettingsStorage& storage) {
  const ProfileFile file(storage, iniPath);
  // With no window to ask, the fallback is the declared 90; a stored 5 becomes 20.
  const std::int32_t level = file.ReadInteger(kSection, settings::kWarningLevel.key, settings::kWarningLevel.initial);
  return {settings::kWarningLevel.Clamp(level), DrivePreferencesIn(file)};
}

}  // namespace quarvelin
