#pragma once
// The window tests' Qt application on Qt's Wayland platform, shown on a weston of the test program's
// own. Started on first use and kept for the whole program, since Qt takes one platform per process.
#include <QApplication>
#include <memory>

#include "weston_session.h"

namespace quarvelin::testing {

struct WaylandDesktop {
  WestonSession weston;
  std::unique_ptr<QApplication> qt;  // goes before the compositor
};

// The desktop, started when first asked for; its weston's Failure() says why when there is none.
WaylandDesktop& SharedWaylandDesktop();

}  // namespace quarvelin::testing
