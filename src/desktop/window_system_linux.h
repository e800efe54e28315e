#pragma once

#include "platform/window_system.h"

namespace quarvelin {

// The window system as Qt sees it. Needs the application object to exist.
class QtWindowSystem : public WindowSystem {
 public:
  int ScreenWidth() override;
  int ScreenHeight() override;
  int VerticalScrollBarWidth() override;
  // X11 ("xcb") honours window opacity; Wayland and the offscreen platform do not.
  bool SupportsTranslucency() override;
  // A Wayland client neither learns nor chooses its window's place, and cannot keep it above others.
  bool KnowsWindowPlaces() override;
  bool KeepsWindowsOnTop() override;
  // On X11, the style's title bar and frame width (the window manager's own are known only once
  // the window is shown); none on the offscreen platform.
  Frame ExpectedWindowFrame() override;
};

}  // namespace quarvelin
