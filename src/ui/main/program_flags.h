#pragma once

#include <cstdint>

namespace quarvelin {

// The main window's program flags; all false or zero until start-up sets them.
struct ProgramFlags {
  bool detailsShown = false;
  bool smoothMovement = false;
  bool alphaBlendOn = false;
  bool alphaBlendAllowed = false;
  bool firstRefresh = false;
  std::uint8_t fadeAlpha = 0;
};

}  // namespace quarvelin
