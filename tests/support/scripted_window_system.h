#pragma once

#include "platform/window_system.h"

namespace quarvelin::testing {

// A screen of a given size; translucency as the test says.
class ScriptedWindowSystem : public WindowSystem {
 public:
  int screenWidth = 1024;
  int screenHeight = 768;
  int scrollBarWidth = 16;
  bool translucency = true;
  Frame frame;

  int ScreenWidth() override { return screenWidth; }
  int ScreenHeight() override { return screenHeight; }
  int VerticalScrollBarWidth() override { return scrollBarWidth; }
  bool SupportsTranslucency() override { return translucency; }
  Frame ExpectedWindowFrame() override { return frame; }
};

}  // namespace quarvelin::testing
