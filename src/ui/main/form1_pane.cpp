// The details pane's slide, the fades and closing the window.
#include "ui/main/form1.h"

namespace quarvelin {

// Toggles the details pane, at once or sliding. (Not built yet.)
void TForm1::Button_DetailsClick(QObject*) {}

// One step of the details slide. (Not built yet.)
void TForm1::Timer1Timer(QObject*) {}

// One step of the fade-out. (Not built yet.)
void TForm1::Timer2Timer(QObject*) {}

// One step of the fade-in. (Not built yet.)
void TForm1::Timer3Timer(QObject*) {}

// Ends the program, fading out where that applies. (Not built yet.)
void TForm1::Exit1Click(QObject*) {}

// Esc closes the window at once. (Not built yet.)
void TForm1::FormKeyPress(QObject*, char&) {}

}  // namespace quarvelin
