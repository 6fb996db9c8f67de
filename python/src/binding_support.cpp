#include "python/src/binding_support.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace korvane::python {
namespace {

std::string Named(const char* name, const std::string& text) { return std::string(name) + ": " + text; }

}  // namespace

void RegisterFailureTranslator() {
  py::register_exception_translator([](std::exception_ptr failure) {
    try {
      if (failure) std::rethrow_exception(failure);
    } catch (const Failure& refusal) {
      switch (refusal.kind()) {
        case FailureKind::Memory:
          PyErr_SetString(PyExc_MemoryError, refusal.what());
          return;
        case FailureKind::File:
          PyErr_SetString(PyExc_OSError, refusal.what());
          return;
        case FailureKind::Argument:
          PyErr_SetString(PyExc_ValueError, refusal.what());
          return;
      }
      PyErr_SetString(PyExc_ValueError, refusal.what());
    }
  });
}

int SaturatedInt(py::handle value, const char* name) {
  // Python ints and integer scalars (numpy's included: anything with __index__), not floats.
  const auto index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  if (!index) {
    PyErr_Clear();
    throw py::type_error(Named(name, "an int is expected"));
  }
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  if (overflow > 0 || v > INT_MAX) return INT_MAX;
  if (overflow < 0 || v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

double FiniteDouble(py::handle value, const char* name) {
  if (PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr()))
    throw py::type_error(Named(name, "a number is expected"));
  const double v = PyFloat_AsDouble(value.ptr());
  if (v == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    throw py::type_error(Named(name, "a number is expected"));
  }
  if (!std::isfinite(v)) throw py::value_error(Named(name, "a finite number is expected"));
  return v;
}

py::array CheckedArray2D(py::handle object, const char* name) {
  if (!py::isinstance<py::array>(object)) throw py::type_error(Named(name, "a numpy array is expected"));
  auto array = py::reinterpret_borrow<py::array>(object);
  if (array.ndim() != 2)
    throw py::value_error(Named(name, "a 2-D array is expected, got " + std::to_string(array.ndim()) + " dimensions"));
  if (array.shape(0) > INT_MAX || array.shape(1) > INT_MAX)
    throw py::value_error(Named(name, "more than 2147483647 rows or columns"));
  return array;
}

ByteRows ReadByteRows(py::handle object, const char* name) {
  py::array array = CheckedArray2D(object, name);
  if (!array.dtype().is(py::dtype::of<uint8_t>())) throw py::type_error(Named(name, "a uint8 array is expected"));
  if (array.shape(1) > 1 && array.strides(1) != 1)
    array = py::array_t<uint8_t, py::array::c_style | py::array::forcecast>::ensure(array);
  ByteRows rows;
  rows.height = static_cast<int>(array.shape(0));
  rows.width = static_cast<int>(array.shape(1));
  rows.stride = array.strides(0);
  rows.data = static_cast<const uint8_t*>(array.data());
  rows.keep = std::move(array);
  return rows;
}

LabelRows ReadLabelRows(py::handle object, const char* name) {
  py::array array = CheckedArray2D(object, name);
  const char kind = array.dtype().kind();
  if (kind != 'i' && kind != 'u') throw py::type_error(Named(name, "an integer array is expected"));
  if (kind == 'u' && array.itemsize() == 8 && array.size() > 0) {
    // uint64 values above the int64 range would change order once read as int64.
    const py::object largest = array.attr("max")();
    if (largest.cast<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<int64_t>::max()))
      throw py::value_error(Named(name, "label beyond the int64 range"));
  }
  const bool usable = array.dtype().is(py::dtype::of<int64_t>()) &&
                      (array.shape(1) <= 1 || array.strides(1) == static_cast<py::ssize_t>(sizeof(int64_t))) &&
                      array.strides(0) % static_cast<py::ssize_t>(sizeof(int64_t)) == 0;
  if (!usable) array = py::array_t<int64_t, py::array::c_style | py::array::forcecast>::ensure(array);
  if (!array) throw py::error_already_set();
  LabelRows rows;
  rows.height = static_cast<int>(array.shape(0));
  rows.width = static_cast<int>(array.shape(1));
  rows.stride = array.strides(0) / static_cast<py::ssize_t>(sizeof(int64_t));
  rows.data = static_cast<const int64_t*>(array.data());
  rows.keep = std::move(array);
  return rows;
}

py::array_t<double, py::array::c_style> ReadFiniteMatrix(py::handle object, const char* name) {
  py::array array = CheckedArray2D(object, name);
  const char kind = array.dtype().kind();
  if (kind != 'f' && kind != 'i' && kind != 'u') throw py::type_error(Named(name, "a real-valued array is expected"));
  auto values = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(array);
  if (!values) throw py::error_already_set();
  const double* data = values.data();
  for (py::ssize_t i = 0; i < values.size(); ++i) {
    if (!std::isfinite(data[i])) throw py::value_error(Named(name, "NaN or infinite value"));
  }
  return values;
}

}  // namespace korvane::python
