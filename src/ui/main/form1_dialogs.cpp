// Opening the System Information and About windows.
#include "ui/main/form1.h"

namespace quarvelin {

// Opens the System Information window. (Not built yet.)
void TForm1::SystemInformation1Click(QObject*) {}

// Opens the About window. (Not built yet.)
void TForm1::AboutQuarvelin1Click(QObject*) {}

}  // namespace quarvelin
