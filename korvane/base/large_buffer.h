// Working memory for whole-image maps and tables. LargeBuffer: uninitialised arrays allocated aligned to 2 MiB
// and, on Linux, marked for transparent huge pages: a map of a large image then costs a few page faults instead
// of one per 4 KiB, which is a noticeable part of a whole evaluation on virtual machines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace korvane {

void AdviseHugePages(void* data, size_t bytes);

// AdviseHugePages over the whole pages inside [data, data + bytes), for memory from another allocator: the
// aligned 2 MiB areas among them may then take huge pages.
void AdviseHugePagesWithin(void* data, size_t bytes);

template <typename T>
class LargeBuffer {
 public:
  LargeBuffer() = default;
  // Throws std::bad_alloc when the memory cannot be obtained. The elements are not initialised.
  explicit LargeBuffer(size_t count) : size_(count) {
    if (count == 0) return;
    constexpr size_t kHugePage = size_t{2} << 20;
    constexpr size_t kCacheLine = 64;
    if (count > (static_cast<size_t>(-1) - kHugePage) / sizeof(T)) throw std::bad_alloc();
    // Maps smaller than a huge page (the blocks of a tiled evaluation) take ordinary memory.
    const size_t align = count * sizeof(T) >= kHugePage ? kHugePage : kCacheLine;
    const size_t bytes = (count * sizeof(T) + align - 1) / align * align;
    data_.reset(static_cast<T*>(std::aligned_alloc(align, bytes)));
    if (!data_) throw std::bad_alloc();
    if (align == kHugePage) AdviseHugePages(data_.get(), bytes);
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

// A vector of n value-initialised elements whose storage is marked for huge pages before it is first written: for
// tables that leave the library as vectors.
template <typename T>
std::vector<T> HugePageVector(size_t n) {
  std::vector<T> v;
  v.reserve(n);
  AdviseHugePagesWithin(v.data(), n * sizeof(T));
  v.resize(n);
  return v;
}

}  // namespace korvane
