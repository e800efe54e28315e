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
  // On Wayland the token (an xdg-activation token) is lent through XDG_ACTIVATION_TOKEN, where Qt's
  // Wayland platform takes it for the next window activation and a program started meanwhile
  // inherits it, and taken back after, so no program started later gets it. Elsewhere the window
  // is raised and activated as usual.
  void ActivateWithToken(const std::string& token, const std::function<void()>& activate) override;
};

}  // namespace quarvelin
