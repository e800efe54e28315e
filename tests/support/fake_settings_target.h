#pragma once

#include <algorithm>
#include <vector>

#include "settings/settings_target.h"

namespace quarvelin {

// A main window as the settings see it, in its state just before the settings are read: sliders at
// 2000 ms and 90 %, details closed, smooth movement on, centred on a 1024 x 768 screen.
// Setters behave like the controls (clamping, handlers only on a change) and count the handlers run.
class FakeSettingsTarget : public SettingsTarget {
 public:
  int refreshSpeed = 2000;
  int warningLevel = 90;
  bool detailsShown = false;
  bool smoothMovement = true;
  bool onTop = false;
  bool alphaBlendOn = false;
  int top = 300;
  int left = 339;
  int outerWidth = 354;
  int outerHeight = 214;
  int titleBarHeight = 26;
  int screenWidth = 1024;
  int screenHeight = 768;
  bool placeKnown = true;

  // Every value given to the sliders, before their clamping, and the handlers they ran.
  std::vector<int> refreshSpeedsGiven;
  std::vector<int> warningLevelsGiven;
  int refreshSpeedChanges = 0;
  int warningLevelChanges = 0;  // each one refreshes the drive list
  int onTopClicks = 0;          // each one applies or removes stay-on-top
  bool topSet = false;
  bool leftSet = false;
  int centreRequests = 0;

  int RefreshSpeed() override { return refreshSpeed; }
  void SetRefreshSpeed(int milliseconds) override {
    refreshSpeedsGiven.push_back(milliseconds);
    SetSlider(refreshSpeed, std::clamp(milliseconds, 1000, 10000), refreshSpeedChanges);
  }
  int WarningLevel() override { return warningLevel; }
  void SetWarningLevel(int percent) override {
    warningLevelsGiven.push_back(percent);
    SetSlider(warningLevel, std::clamp(percent, 20, 100), warningLevelChanges);
  }

  bool DetailsShown() override { return detailsShown; }
  void SetDetailsShown(bool shown) override { detailsShown = shown; }
  bool SmoothMovement() override { return smoothMovement; }
  void SetSmoothMovement(bool on) override { smoothMovement = on; }
  bool OnTop() override { return onTop; }
  void SetOnTop(bool on) override {
    if (on != onTop) ++onTopClicks;
    onTop = on;
  }
  bool AlphaBlendOn() override { return alphaBlendOn; }
  void SetAlphaBlendOn(bool on) override { alphaBlendOn = on; }

  bool PlaceKnown() override { return placeKnown; }
  int WindowTop() override { return top; }
  int WindowLeft() override { return left; }
  void SetWindowTop(int value) override {
    top = value;
    topSet = true;
  }
  void SetWindowLeft(int value) override {
    left = value;
    leftSet = true;
  }
  int OuterWidth() override { return outerWidth; }
  int OuterHeight() override { return outerHeight; }
  int TitleBarHeight() override { return titleBarHeight; }
  int ScreenWidth() override { return screenWidth; }
  int ScreenHeight() override { return screenHeight; }
  void CentreOnFirstShow() override { ++centreRequests; }

 private:
  static void SetSlider(int& position, int value, int& changes) {
    if (value != position) ++changes;
    position = value;
  }
};

}  // namespace quarvelin
