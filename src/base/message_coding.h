#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

// Writing and reading the messages between a program and its helpers. Both ends run on the same
// machine from the same build: numbers go in the machine's own order, texts with their length.
namespace quarvelin {

class MessageWriter {
 public:
  template <typename Number>
  MessageWriter& Put(Number value) {
    static_assert(std::is_arithmetic_v<Number>);
    text_.append(reinterpret_cast<const char*>(&value), sizeof value);
    return *this;
  }
  MessageWriter& PutText(std::string_view text) {
    Put(static_cast<std::uint32_t>(text.size()));
    text_.append(text);
    return *this;
  }
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

class MessageReader {
 public:
  explicit MessageReader(std::string_view message) : rest_(message) {}
  template <typename Number>
  bool Get(Number& value) {
    static_assert(std::is_arithmetic_v<Number>);
    if (rest_.size() < sizeof value) return false;
    std::memcpy(&value, rest_.data(), sizeof value);
    rest_.remove_prefix(sizeof value);
    return true;
  }
  bool GetText(std::string& text) {
    std::uint32_t size = 0;
    if (!Get(size) || rest_.size() < size) return false;
    text.assign(rest_.substr(0, size));
    rest_.remove_prefix(size);
    return true;
  }
  // A count of items of at least `leastItemBytes` each that the rest of the message can hold.
  bool GetCount(std::uint32_t& count, std::size_t leastItemBytes) {
    return Get(count) && count <= rest_.size() / leastItemBytes;
  }
  bool AtEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

}  // namespace quarvelin
