// The commands: On Top, the two sliders, Smooth Movement, Alpha Blend, Save and the CD tray.
#include "ui/main/form1.h"

namespace quarvelin {

// Applies the On Top state of CheckBox1. (Not built yet.)
void TForm1::CheckBox1Click(QObject*) {}

// Flips the On Top state. (Not built yet.)
void TForm1::AlwaysOnTop1Click(QObject*) {}

// Sets the refresh period and its hint. (Not built yet.)
void TForm1::TrackBar1Change(QObject*) {}

// Sets the warning level's hint and refreshes at once. (Not built yet.)
void TForm1::TrackBar2Change(QObject*) {}

// Flips SmoothMovement. (Not built yet.)
void TForm1::SmoothMovement1Click(QObject*) {}

// Flips AlphaBlendOn. (Not built yet.)
void TForm1::Abenabled1Click(QObject*) {}

// Writes the settings file. (Not built yet.)
void TForm1::SaveSettingsClick(QObject*) {}

// Writes the settings file. (Not built yet.)
void TForm1::Save_ButtonClick(QObject*) {}

// Opens the CD tray. (Not built yet.)
void TForm1::Open1Click(QObject*) {}

// Closes the CD tray. (Not built yet.)
void TForm1::Close2Click(QObject*) {}

}  // namespace quarvelin
