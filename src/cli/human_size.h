#pragma once

#include <cstdint>
#include <string>

namespace quarvelin {

// df's human-readable sizes: at most three significant figures with a unit letter, rounded up,
// one decimal below 10 ("64M", "2.0G", "512", "1.5K"). Base 1024 (K M G T P E) or 1000 (k M G ...).
std::string HumanSize(std::int64_t bytes, unsigned base);

}  // namespace quarvelin
