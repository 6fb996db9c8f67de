// Shared helpers of the Python bindings: library refusals as Python exceptions, numpy arrays checked and read
// into the library's forms, results handed back as numpy arrays without copies.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <korvane/base/core_call.h>
#include <korvane/base/image_view.h>

namespace korvane::python {

namespace py = pybind11;

// Maps korvane::Failure to ValueError, MemoryError or OSError (by its kind) with the library's message.
void RegisterFailureTranslator();

// Runs `work` with the GIL released, as a call of the core (base/core_call.h): every refusal is thrown as
// korvane::Failure, nothing is printed, nothing waits on standard input, on this thread and on the library's
// worker threads. Nothing is shared between calls, so several threads may run operations at once.
template <class Work>
auto Released(Work&& work) {
  py::gil_scoped_release release;
  const CoreCall call;
  return work();
}

// The same with the GIL held (short work, or work that builds Python objects).
template <class Work>
auto Held(Work&& work) {
  const CoreCall call;
  return work();
}

// An integer argument as the library takes it: a Python int (TypeError otherwise), brought to the int range by
// saturation so that a huge value meets the library's own limits. `name` names the argument in messages.
int SaturatedInt(py::handle value, const char* name);

// A thread count argument: an int (TypeError otherwise), 0 or more (ValueError otherwise: "<name>: 0 or more is
// expected (0: the library's default)").
int ThreadCountArgument(py::handle value, const char* name = "threads");

// A finite float argument: TypeError for a non-number, ValueError for NaN or an infinity.
double FiniteDouble(py::handle value, const char* name);

// A numpy array: TypeError for something else, and for a masked array (numpy.ma), whose mask the library would
// not see: every function takes the same rule, the caller fills or drops the mask first.
py::array CheckedArray(py::handle object, const char* name);

// A 2-D numpy array checked for its element kind; rows and columns within the int range; ValueError for a wrong
// dimension count or size, TypeError for something else than an array or for a wrong element type.
py::array CheckedArray2D(py::handle object, const char* name);

// A C-contiguous copy of `array` with the elements of `dtype`; MemoryError (numpy's) when it cannot be allocated.
py::array ContiguousCopy(const py::array& array, const py::dtype& dtype);

// Row-major bytes of a 2-D uint8 array: the array itself when its columns are adjacent, otherwise a copy.
struct ByteRows {
  py::array keep;  // keeps the bytes alive
  const uint8_t* data = nullptr;
  ptrdiff_t stride = 0;  // bytes from a row to the next (may be negative)
  int width = 0;
  int height = 0;
};
ByteRows ReadByteRows(py::handle object, const char* name);

// The rows as the core's view.
inline GreyView ViewOf(const ByteRows& rows) { return GreyView{rows.data, rows.width, rows.height, rows.stride}; }

// A 2-D array of any integer type, read in place in its own element type (copied, in the same type, only when
// its columns are not adjacent or its byte order is not the machine's). ValueError for uint64 values beyond the
// int64 range, unless wholeUint64Range (callers that read the labels in their own type, and report uint64 labels
// as uint64).
struct LabelRows {
  py::array keep;
  const void* data = nullptr;
  char kind = 'i';  // 'i' signed, 'u' unsigned
  int itemsize = 8;
  ptrdiff_t stride = 0;  // elements from a row to the next
  int width = 0;
  int height = 0;
  // fn(rows) with the rows as a pointer to their element type (int8_t ... uint64_t).
  template <class Fn>
  decltype(auto) Visit(Fn&& fn) const {
    const bool isSigned = kind == 'i';
    switch (itemsize) {
      case 1:
        return isSigned ? fn(static_cast<const int8_t*>(data)) : fn(static_cast<const uint8_t*>(data));
      case 2:
        return isSigned ? fn(static_cast<const int16_t*>(data)) : fn(static_cast<const uint16_t*>(data));
      case 4:
        return isSigned ? fn(static_cast<const int32_t*>(data)) : fn(static_cast<const uint32_t*>(data));
      default:
        return isSigned ? fn(static_cast<const int64_t*>(data)) : fn(static_cast<const uint64_t*>(data));
    }
  }
  // fn(x, y, value) for every element, each read once, as an int64 value.
  template <class Fn>
  void ForEach(Fn&& fn) const {
    Visit([&](const auto* rows) {
      for (int y = 0; y < height; ++y) {
        const auto* row = rows + static_cast<ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) fn(x, y, static_cast<int64_t>(row[x]));
      }
    });
  }
};
LabelRows ReadLabelRows(py::handle object, const char* name, bool wholeUint64Range = false);

// The labels as a view of their own element type (data: rows.data as that type, as Visit hands it over).
template <typename Label>
ImageView<Label> ViewOfLabels(const LabelRows& rows, const Label* data) {
  return ImageView<Label>{data, rows.width, rows.height, rows.stride};
}

// A 2-D float64 array of finite values, row-major (copied when needed). ValueError for NaN or infinities.
py::array_t<double, py::array::c_style> ReadFiniteMatrix(py::handle object, const char* name);

// Hands a vector over to numpy without copying: the array owns the vector's storage.
template <class T>
py::array_t<T> ToArray(std::vector<T>&& values, std::vector<py::ssize_t> shape) {
  auto owner = std::make_unique<std::vector<T>>(std::move(values));
  T* data = owner->data();
  py::capsule release(owner.get(), [](void* p) { std::unique_ptr<std::vector<T>>(static_cast<std::vector<T>*>(p)); });
  owner.release();
  return py::array_t<T>(std::move(shape), data, release);
}

}  // namespace korvane::python
