#pragma once

#include <functional>
#include <string>

namespace quarvelin {

// Facts of the window system the windows are shown on.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  virtual int ScreenWidth() = 0;
  virtual int ScreenHeight() = 0;
  virtual int VerticalScrollBarWidth() = 0;
  // Whether the window system honours window opacity.
  virtual bool SupportsTranslucency() = 0;
  // Whether the program can learn and choose where its windows lie on the screen.
  virtual bool KnowsWindowPlaces() = 0;
  // Whether a window can be kept above the others.
  virtual bool KeepsWindowsOnTop() = 0;
  // The frame (borders and title bar) the window system puts around a top-level window, in pixels
  // per side, as expected before the window is first shown; zeros where it draws none.
  struct Frame {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
  };
  virtual Frame ExpectedWindowFrame() { return {}; }
  // Runs `activate`, which brings a window to the front (one of the program's, or of a program it
  // starts), with the desktop's permission to do so: a token it handed over (with a notification's
  // action, say), good for one window; empty where it gave none.
  virtual void ActivateWithToken(const std::string& token, const std::function<void()>& activate) {
    (void)token;
    activate();
  }
};

}  // namespace quarvelin
