// The main window's creation handler.
#include "ui/main/form1.h"

namespace quarvelin {

// Brings the window from its design state to its working state. (Not built yet.)
void TForm1::FormCreate(QObject*) {}

}  // namespace quarvelin
