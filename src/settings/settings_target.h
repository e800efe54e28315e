#pragma once

namespace quarvelin {

// What the settings are read from and applied to: the main window's controls and flags.
// Each setter behaves as the control does when the program sets it: the sliders clamp to their range,
// and a slider or the On Top check box whose value changes runs its change or click handler;
// an unchanged value runs nothing.
class SettingsTarget {
 public:
  virtual ~SettingsTarget() = default;

  virtual int RefreshSpeed() = 0;  // TrackBar1, milliseconds
  virtual void SetRefreshSpeed(int milliseconds) = 0;
  virtual int WarningLevel() = 0;  // TrackBar2, percent
  virtual void SetWarningLevel(int percent) = 0;

  virtual bool DetailsShown() = 0;
  virtual void SetDetailsShown(bool shown) = 0;
  virtual bool SmoothMovement() = 0;
  virtual void SetSmoothMovement(bool on) = 0;
  virtual bool OnTop() = 0;  // the check mark of CheckBox1
  virtual void SetOnTop(bool on) = 0;
  virtual bool AlphaBlendOn() = 0;
  virtual void SetAlphaBlendOn(bool on) = 0;

  // Whether the window's place can be known and set; where it cannot, the stored place is neither
  // applied nor overwritten.
  virtual bool PlaceKnown() = 0;
  // The main window's outer place, in screen pixels.
  virtual int WindowTop() = 0;
  virtual int WindowLeft() = 0;
  virtual void SetWindowTop(int top) = 0;
  virtual void SetWindowLeft(int left) = 0;
  // The main window's outer size with the details pane closed (frame, caption and menu included).
  virtual int OuterWidth() = 0;
  virtual int OuterHeight() = 0;
  // The height of the title bar, from the outer top edge.
  virtual int TitleBarHeight() = 0;
  virtual int ScreenWidth() = 0;
  virtual int ScreenHeight() = 0;
  // When first shown, the window is centred on the screen (each coordinate at least 0),
  // whatever place it was given before.
  virtual void CentreOnFirstShow() = 0;
};

}  // namespace quarvelin
