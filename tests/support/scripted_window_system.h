#pragma once

#include "platform/window_system.h"

namespace quarvelin::testing {

// A screen of a given size; translucency, places and On Top as the test says.
class ScriptedWindowSystem : public WindowSystem {
 public:
  int screenWidth = 1024;
  int screenHeight = 768;
  int scrollBarWidth = 16;
  bool translucency = true;
  bool knowsPlaces = true;
  bool keepsOnTop = true;
  Frame frame;

  int ScreenWidth() override { return screenWidth; }
  int ScreenHeight() override { return screenHeight; }
  int VerticalScrollBarWidth() override { return scrollBarWidth; }
  bool SupportsTranslucency() override { return translucency; }
  bool KnowsWindowPlaces() override { return knowsPlaces; }
  bool KeepsWindowsOnTop() override { return keepsOnTop; }
  Frame ExpectedWindowFrame() override { return frame; }
};

}  // namespace quarvelin::testing
