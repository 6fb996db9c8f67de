// Uninitialised arrays for whole-image working maps. They are allocated aligned to 2 MiB and, on Linux, marked
// for transparent huge pages: a map of a large image then costs a few page faults instead of one per 4 KiB,
// which is a noticeable part of a whole evaluation on virtual machines.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

namespace korvane {

void AdviseHugePages(void* data, size_t bytes);

template <typename T>
class LargeBuffer {
 public:
  LargeBuffer() = default;
  // Throws std::bad_alloc when the memory cannot be obtained. The elements are not initialised.
  explicit LargeBuffer(size_t count) : size_(count) {
    if (count == 0) return;
    constexpr size_t kAlign = size_t{2} << 20;
    if (count > (static_cast<size_t>(-1) - kAlign) / sizeof(T)) throw std::bad_alloc();
    const size_t bytes = (count * sizeof(T) + kAlign - 1) / kAlign * kAlign;
    data_.reset(static_cast<T*>(std::aligned_alloc(kAlign, bytes)));
    if (!data_) throw std::bad_alloc();
    AdviseHugePages(data_.get(), bytes);
  }
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  size_t size() const { return size_; }
  T& operator[](size_t i) { return data_.get()[i]; }
  const T& operator[](size_t i) const { return data_.get()[i]; }

 private:
  struct Free {
    void operator()(T* p) const { std::free(p); }
  };
  std::unique_ptr<T, Free> data_;
  size_t size_ = 0;
};

}  // namespace korvane
