#pragma once

#include <QObject>

#include "ui/controls/handler_guard.h"

namespace quarvelin {

// Connects a control's event to a window's handler `void Handler(QObject* sender)`, run through
// RunHandler so that an error ends only that handler.
template <typename Sender, typename Signal, typename Window>
void ConnectHandler(Sender* sender, Signal signal, Window* window, void (Window::*handler)(QObject*)) {
  QObject::connect(sender, signal, window,
                   [sender, window, handler] { RunHandler([&] { (window->*handler)(sender); }); });
}

}  // namespace quarvelin
