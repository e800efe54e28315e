#pragma once

#include <string>
#include <vector>

#include "platform/window_system.h"

namespace quarvelin::testing {

// A screen of a given size; translucency, places and On Top as the test says. Notes the activation
// tokens it was handed.
class ScriptedWindowSystem : public WindowSystem {
 public:
  int screenWidth = 1024;
  int screenHeight = 768;
  int scrollBarWidth = 16;
  bool translucency = true;
  bool knowsPlaces = true;
  bool keepsOnTop = true;
  Frame frame;
  std::vector<std::string> activationTokens;

  int ScreenWidth() override { return screenWidth; }
  int ScreenHeight() override { return screenHeight; }
  int VerticalScrollBarWidth() override { return scrollBarWidth; }
  bool SupportsTranslucency() override { return translucency; }
  bool KnowsWindowPlaces() override { return knowsPlaces; }
  bool KeepsWindowsOnTop() override { return keepsOnTop; }
  Frame ExpectedWindowFrame() override { return frame; }
  void ActivateWithToken(const std::string& token, const std::function<void()>& activate) override {
    activationTokens.push_back(token);
    activate();
  }
};

}  // namespace quarvelin::testing
