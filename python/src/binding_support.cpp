/*
 * Turns Python values into checked C++ inputs for the bindings, and maps library failures to
 * Python exceptions. Arrays first pass CheckedArray and CheckedArray2D. ReadByteRows,
 * ReadLabelRows and ReadFiniteMatrix then read them in place where the layout allows, and
 * otherwise go through ContiguousCopy. Each row view holds its array in `keep`, so the data
 * pointer stays valid while the view lives. Each refusal these functions raise reads "<name>:
 * <text>".
 */
#include "binding_support.h"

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
  // Exceptions other than Failure leave this lambda uncaught, which hands them on to pybind11's
  // other translators.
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
      // A kind matching none of the cases falls out of the switch and is reported as ValueError.
      PyErr_SetString(PyExc_ValueError, refusal.what());
    }
  });
}

int SaturatedInt(py::handle value, const char* name) {
  // Python ints and integer scalars (numpy's included: anything with __index__), not floats.
  const auto index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
  // PyNumber_Index fails for floats and strings; its pending error is cleared so that only the
  // named TypeError reaches Python.
  if (!index) {
    PyErr_Clear();
    throw py::type_error(Named(name, "an int is expected"));
  }
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
  // Out-of-range values are clamped, not refused: 2**40 gives INT_MAX and -2**40 gives INT_MIN. On
  // overflow v is -1 and is not used.
  if (overflow > 0 || v > INT_MAX) return INT_MAX;
  if (overflow < 0 || v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

int ThreadCountArgument(py::handle value, const char* name) {
  const int count = SaturatedInt(value, name);
  if (count < 0) throw py::value_error(Named(name, "0 or more is expected (0: the library's default)"));
  return count;
}

double FiniteDouble(py::handle value, const char* name) {
  if (PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr()))
    throw py::type_error(Named(name, "a number is expected"));
  const double v = PyFloat_AsDouble(value.ptr());
  // -1.0 is also a legitimate value, so only -1.0 with an error pending counts as a failed
  // conversion.
  if (v == -1.0 && PyErr_Occurred()) {
    PyErr_Clear();
    throw py::type_error(Named(name, "a number is expected"));
  }
  // NaN and infinities convert without error, so they are refused here as ValueError rather than
  // TypeError.
  if (!std::isfinite(v)) throw py::value_error(Named(name, "a finite number is expected"));
  return v;
}

py::array CheckedArray(py::handle object, const char* name) {
  if (!py::isinstance<py::array>(object)) throw py::type_error(Named(name, "a numpy array is expected"));
  const py::object masked = py::module_::import("numpy.ma").attr("MaskedArray");
  if (py::isinstance(object, masked))
    throw py::type_error(Named(name, "a masked array is refused (its mask would be ignored): pass .filled(value)"));
  return py::reinterpret_borrow<py::array>(object);
}

py::array CheckedArray2D(py::handle object, const char* name) {
  py::array array = CheckedArray(object, name);
  if (array.ndim() != 2)
    throw py::value_error(Named(name, "a 2-D array is expected, got " + std::to_string(array.ndim()) + " dimensions"));
  if (array.shape(0) > INT_MAX || array.shape(1) > INT_MAX)
    throw py::value_error(Named(name, "more than 2147483647 rows or columns"));
  return array;
}

py::array ContiguousCopy(const py::array& array, const py::dtype& dtype) {
  // numpy raises MemoryError for storage it cannot allocate (pybind11's ensure() would swallow it), but ValueError
  // ("array is too big") for a copy whose byte count is beyond its index range, as a view with zero strides can
  // ask: that too is memory the machine cannot give.
  const auto limit = static_cast<size_t>(PY_SSIZE_T_MAX);
  size_t bytes = static_cast<size_t>(dtype.itemsize());
  bool empty = false;
  bool beyond = false;
  // The byte count stops growing before it would pass PY_SSIZE_T_MAX. For example, 8-byte items
  // with a first dimension of 2**62 give limit / n = 1, which is below 8, so beyond is set.
  for (py::ssize_t d = 0; d < array.ndim(); ++d) {
    const auto n = static_cast<size_t>(array.shape(d));
    if (n == 0) {
      empty = true;
    } else if (bytes > limit / n) {
      beyond = true;
    } else {
      bytes *= n;
    }
  }
  // A zero-length dimension makes the copy empty, so an oversized other dimension does not matter
  // and numpy is called as usual.
  if (beyond && !empty) {
    PyErr_SetString(PyExc_MemoryError, "cannot allocate a copy of the array: more bytes than the machine can address");
    throw py::error_already_set();
  }
  return py::module_::import("numpy").attr("ascontiguousarray")(array, dtype);
}

ByteRows ReadByteRows(py::handle object, const char* name) {
  py::array array = CheckedArray2D(object, name);
  if (array.dtype().num() != py::dtype::of<uint8_t>().num())
    throw py::type_error(Named(name, "a uint8 array is expected"));
  // Byte rows are read in place only with a column stride of 1; a single column needs no check.
  // The row stride is kept in bytes as numpy gives it.
  if (array.shape(1) > 1 && array.strides(1) != 1) array = ContiguousCopy(array, py::dtype::of<uint8_t>());
  ByteRows rows;
  rows.height = static_cast<int>(array.shape(0));
  rows.width = static_cast<int>(array.shape(1));
  rows.stride = array.strides(0);
  rows.data = static_cast<const uint8_t*>(array.data());
  rows.keep = std::move(array);
  return rows;
}

LabelRows ReadLabelRows(py::handle object, const char* name, bool wholeUint64Range) {
  py::array array = CheckedArray2D(object, name);
  const char kind = array.dtype().kind();
  if (kind != 'i' && kind != 'u') throw py::type_error(Named(name, "an integer array is expected"));
  const auto itemsize = static_cast<py::ssize_t>(array.itemsize());
  if (itemsize != 1 && itemsize != 2 && itemsize != 4 && itemsize != 8)
    throw py::type_error(Named(name, "an integer array is expected"));
  // Read in place as the machine's integer type of that kind and size; otherwise copied into it.
  const char order = array.dtype().byteorder();
  // Reading in place needs native byte order ('|' for single bytes), a column stride of one item,
  // a row stride that is a whole number of items, and an aligned base. A big-endian int32 array,
  // for instance, is copied to native 'i4'.
  const bool usable = (order == '=' || order == '|') && (array.shape(1) <= 1 || array.strides(1) == itemsize) &&
                      array.strides(0) % itemsize == 0 && reinterpret_cast<uintptr_t>(array.data()) % itemsize == 0;
  if (!usable) array = ContiguousCopy(array, py::dtype(std::string(1, kind) + std::to_string(itemsize)));
  // The max is computed only for uint64 input when the narrower range is asked for. An empty array
  // skips it, since numpy's max raises on empty input.
  if (!wholeUint64Range && kind == 'u' && itemsize == 8 && array.size() > 0) {
    // uint64 values above the int64 range cannot be reported as the int64 labels of the region table.
    const py::object largest = array.attr("max")();
    if (largest.cast<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<int64_t>::max()))
      throw py::value_error(Named(name, "label beyond the int64 range"));
  }
  LabelRows rows;
  rows.kind = kind;
  rows.itemsize = static_cast<int>(itemsize);
  rows.height = static_cast<int>(array.shape(0));
  rows.width = static_cast<int>(array.shape(1));
  // The row stride is stored in items, not bytes: int32 rows 40 bytes apart give 10. The usability
  // check or the copy made this division exact.
  rows.stride = array.strides(0) / itemsize;
  rows.data = array.data();
  rows.keep = std::move(array);
  return rows;
}

py::array_t<double, py::array::c_style> ReadFiniteMatrix(py::handle object, const char* name) {
  py::array array = CheckedArray2D(object, name);
  const char kind = array.dtype().kind();
  if (kind != 'f' && kind != 'i' && kind != 'u') throw py::type_error(Named(name, "a real-valued array is expected"));
  // Every input, integers and float32 included, goes through ContiguousCopy to C-ordered double.
  // numpy hands back the same array when it already has that layout.
  const auto values =
      py::reinterpret_borrow<py::array_t<double, py::array::c_style>>(ContiguousCopy(array, py::dtype::of<double>()));
  const double* data = values.data();
  for (py::ssize_t i = 0; i < values.size(); ++i) {
    if (!std::isfinite(data[i])) throw py::value_error(Named(name, "NaN or infinite value"));
  }
  return values;
}

}  // namespace korvane::python
