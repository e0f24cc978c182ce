// Tables behind the platform's 16-bit handles.
//
// A freed value is not given out again until every other free value of the range
// has been used once (the cursor only moves forward and wraps), so a stale handle
// almost never reaches a new object; Lookup refuses values that hold nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

template <class T>
class HandleTable {
 public:
  explicit HandleTable(uint16_t first = 1, uint16_t last = 0xFFFF)
      : first_(first), last_(last), slots_(size_t(last) + 1), cursor_(uint32_t(last)) {}

  // Stores obj and returns its handle, or 0 when the table is full.
  uint16_t Insert(std::unique_ptr<T> obj) {
    const uint32_t span = uint32_t(last_) - first_ + 1;
    for (uint32_t tries = 0; tries < span; ++tries) {
      cursor_ = cursor_ >= last_ ? first_ : cursor_ + 1;
      if (!slots_[cursor_]) {
        slots_[cursor_] = std::move(obj);
        ++count_;
        return uint16_t(cursor_);
      }
    }
    return 0;
  }

  T* Lookup(uintptr_t h) const {
    if (h < first_ || h > last_) return nullptr;
    return slots_[h].get();
  }

  // Takes the object out; the caller may destroy it when it likes.
  std::unique_ptr<T> Remove(uintptr_t h) {
    if (h < first_ || h > last_ || !slots_[h]) return nullptr;
    --count_;
    return std::move(slots_[h]);
  }

  bool Erase(uintptr_t h) { return Remove(h) != nullptr; }

  size_t Count() const { return count_; }

  template <class F>
  void ForEach(F&& f) const {
    for (uint32_t i = first_; i <= last_; ++i)
      if (slots_[i]) f(uint16_t(i), *slots_[i]);
  }

 private:
  uint16_t first_, last_;
  std::vector<std::unique_ptr<T>> slots_;
  uint32_t cursor_;
  size_t count_ = 0;
};

}  // namespace platform
