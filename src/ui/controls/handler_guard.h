#pragma once

#include <QString>
#include <functional>

namespace quarvelin {

// Every event handler of the windows runs through RunHandler: an error that escapes the handler
// ends that handler only, its message goes to the error box, and the message loop goes on.
void RunHandler(const std::function<void()>& handler);

// Where error messages go; the default shows the standard critical message box.
using ErrorBoxSink = std::function<void(const QString& message)>;
void SetErrorBoxSink(ErrorBoxSink sink);
void ShowErrorBox(const QString& message);

}  // namespace quarvelin
