// The details pane's slide, the fades and closing the window.
#include "ui/main/form1.h"

namespace quarvelin {
namespace {

constexpr int kSlideStep = 5;             // pixels per tick of Timer1
constexpr std::uint8_t kFadeStep = 10;    // opacity per tick of Timer2 and Timer3
constexpr std::uint8_t kFadeInEnd = 250;  // the fade-in is over from here on
constexpr std::uint8_t kFadeOutStart = 250;
constexpr char kEscape = 27;

const QString kShowCaption = QStringLiteral("&Details >>");
const QString kHideCaption = QStringLiteral("<< &Details");
const QString kShowHint = QStringLiteral("Show Details");
const QString kHideHint = QStringLiteral("Hide Details");

}  // namespace

// The caption, hint and check mark that show the pane open (or opening) or closed (or closing).
void TForm1::ShowPaneTexts(bool open) {
  Button_Details->SetCaption(open ? kHideCaption : kShowCaption);
  Button_Details->SetHint(open ? kHideHint : kShowHint);
  ShowDetails1->SetChecked(open);
}

// Toggles the pane: with SmoothMovement the slide timer moves it (reversing a slide under way),
// else it jumps between the two heights; a height in between is left as it is.
void TForm1::Button_DetailsClick(QObject*) {
  if (flags_.smoothMovement) {
    Timer1->Start();
  } else {
    if (ClientHeight() == kOpenClientHeight) {
      SetClientHeight(kClosedClientHeight);
      Button_Details->SetHint(kShowHint);
    } else if (ClientHeight() == kClosedClientHeight) {
      SetClientHeight(kOpenClientHeight);
      Button_Details->SetHint(kHideHint);
    }
    ShowDetails1->SetChecked(!flags_.detailsShown);
    Button_Details->SetCaption(flags_.detailsShown ? kShowCaption : kHideCaption);
  }
  flags_.detailsShown = !flags_.detailsShown;
}

// One step of the slide toward the state DetailsShown names; it ends at the open or closed height.
void TForm1::Timer1Timer(QObject*) {
  const bool opening = flags_.detailsShown;
  ShowPaneTexts(opening);
  SetClientHeight(ClientHeight() + (opening ? kSlideStep : -kSlideStep));
  if (opening && ClientHeight() >= kOpenClientHeight) {
    Timer1->Stop();
    SetClientHeight(kOpenClientHeight);
  } else if (!opening && ClientHeight() <= kClosedClientHeight) {
    Timer1->Stop();
    SetClientHeight(kClosedClientHeight);
  }
}

// One step of the fade-out: opacities 250 down to 10, then the window closes.
void TForm1::Timer2Timer(QObject*) {
  if (flags_.fadeAlpha == 0) {
    close();
    return;
  }
  SetAlphaBlendValue(flags_.fadeAlpha);
  flags_.fadeAlpha -= kFadeStep;
}

// One step of the fade-in: opacities 0 up to 240, then the window becomes opaque and takes input.
void TForm1::Timer3Timer(QObject*) {
  if (flags_.fadeAlpha >= kFadeInEnd) {
    Timer3->Stop();
    SetAlphaBlend(false);
    SetEnabled(true);
    return;
  }
  SetAlphaBlendValue(flags_.fadeAlpha);
  flags_.fadeAlpha += kFadeStep;
}

// Button_Close and File > Exit: no more input, slide or refresh; then the fade-out where fading is
// available and chosen, else the window closes at once.
void TForm1::Exit1Click(QObject*) {
  SetEnabled(false);
  Timer1->Stop();
  Timer_Refresh->Stop();
  if (flags_.alphaBlendAllowed && flags_.alphaBlendOn) {
    Timer2->Start();
    Timer2->SetInterval(kFadeIntervalMs);
    flags_.fadeAlpha = kFadeOutStart;
    SetAlphaBlend(true);
  } else {
    close();
  }
}

// Esc closes the window at once, without fading; every other character goes on to the control.
void TForm1::FormKeyPress(QObject*, char& key) {
  if (key == kEscape) close();
}

}  // namespace quarvelin
