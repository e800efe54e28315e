#pragma once

#include <QString>
#include <string_view>

namespace quarvelin {

// A text of the logic (drive records, size texts; always UTF-8) as the controls take it.
inline QString Utf8Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace quarvelin
