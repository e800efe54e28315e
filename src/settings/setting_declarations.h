#pragma once

#include <algorithm>
#include <string_view>

// Every setting of the main window once: its key in the settings file and, for the two sliders, the
// position they are designed with and start from, their range and steps. The window's controls, its
// start-up, the settings file and the terminal view all read these.
namespace quarvelin::settings {

inline constexpr std::string_view kSection = "Options";

// A slider's setting. The initial position is the design position, the one start-up sets and the
// settings file's default when the key is missing.
struct SliderSetting {
  std::string_view key;
  int initial;
  int minimum;
  int maximum;
  int tick;  // distance between tick marks
  int step;  // one arrow key
  int page;  // one Page Up or Page Down

  constexpr int Clamp(int value) const { return std::clamp(value, minimum, maximum); }
};

// An on/off setting; initial is the state start-up gives it before the settings file is read.
struct FlagSetting {
  std::string_view key;
  bool initial;
};

// Keys in the order the settings file writes them.
inline constexpr SliderSetting kWarningLevel{"Warning Level", 90, 20, 100, 10, 1, 10};               // percent
inline constexpr SliderSetting kRefreshSpeed{"Refresh Speed", 2000, 1000, 10000, 1000, 1000, 1000};  // ms
inline constexpr FlagSetting kDetails{"Details", false};
// Start-up turns it on, but a file without the key takes the value read for "Details".
inline constexpr FlagSetting kSmoothMovement{"Smooth Movement", true};
// A file without the key takes the value read for "Smooth Movement".
inline constexpr FlagSetting kOnTop{"On Top", false};
// The window's outer place in screen pixels; a missing key keeps the window where start-up put it.
inline constexpr std::string_view kTopKey = "Top";
inline constexpr std::string_view kLeftKey = "Left";
inline constexpr FlagSetting kAlphaBlend{"AlphaBlend", false};

// Settings of single drives, each drive in a section of its own: "Drive " and the drive's key,
// "UUID=<uuid>" where its file system has a UUID, else its mount point ("[Drive UUID=0b1c-...]",
// "[Drive /boot]"). Versions before these sections ignore them.
inline constexpr std::string_view kDriveSectionPrefix = "Drive ";
inline constexpr std::string_view kUuidKeyPrefix = "UUID=";
// The drive's own warning level, in percent; a drive without one takes kWarningLevel.
inline constexpr SliderSetting kDriveWarningLevel{"Warning Level", kWarningLevel.initial, 1, 100, 10, 1, 10};
// The drive is left out of the list, the totals and the notifications.
inline constexpr FlagSetting kDriveHidden{"Hidden", false};

}  // namespace quarvelin::settings
