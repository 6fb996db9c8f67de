// The steps of the contrast criterion block by block (korvane.contrast_tiled drives them): the census of a block,
// the merge of two censuses, the ranking, the window maxima of a block's core and the ordered sums.
#include <pybind11/numpy.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "binding_support.h"
#include "bindings.h"
#include <korvane/criteria/contrast/tiled_contrast.h>

namespace korvane::python {
namespace {

using CensusArrays = std::tuple<py::array_t<int64_t>, py::array_t<int64_t>, py::array_t<int32_t>>;
using RankArrays = std::tuple<py::array_t<int64_t>, py::array_t<int32_t>, py::array_t<int64_t>, py::array_t<int32_t>>;

// Converts the object to a contiguous array of T, requires it to be 1-D, and copies its elements
// into a new vector.
template <class T>
std::vector<T> VectorOf(py::handle object, const char* name) {
  const py::array array = ContiguousCopy(CheckedArray(object, name), py::dtype::of<T>());
  if (array.ndim() != 1) throw py::value_error(std::string(name) + ": a 1-D array is expected");
  const T* data = static_cast<const T*>(array.data());
  return std::vector<T>(data, data + array.size());
}

// Element-wise conversion between vector types; used to move max_grey between int and int32_t.
template <class From, class To>
std::vector<To> Converted(const std::vector<From>& values) {
  return std::vector<To>(values.begin(), values.end());
}

// All three arrays take the length of values, so the census vectors must share one length.
CensusArrays ToArrays(LabelCensus&& census) {
  const auto n = static_cast<py::ssize_t>(census.values.size());
  return {ToArray(std::move(census.values), {n}), ToArray(std::move(census.counts), {n}),
          ToArray(Converted<int, int32_t>(census.maxGrey), {n})};
}

// Only the tuple's size is checked here; the callers check that its three arrays have equal
// lengths.
LabelCensus CensusFrom(const py::tuple& arrays) {
  if (arrays.size() != 3) throw py::value_error("census: (values, counts, max_grey) is expected");
  return {VectorOf<int64_t>(arrays[0], "values"), VectorOf<int64_t>(arrays[1], "counts"),
          Converted<int32_t, int>(VectorOf<int32_t>(arrays[2], "max_grey"))};
}

// Validates that rank tuples have equal lengths, that every rank_of lies in 0..K-1, and that every
// max_grey lies in 0..255; with K = 3, rank_of may hold only 0, 1 and 2.
LabelRanks RanksFrom(const py::tuple& arrays) {
  if (arrays.size() != 4) throw py::value_error("ranks: (values, rank_of, sizes, max_grey) is expected");
  LabelRanks ranks{VectorOf<int64_t>(arrays[0], "values"), VectorOf<int32_t>(arrays[1], "rank_of"),
                   VectorOf<int64_t>(arrays[2], "sizes"),
                   Converted<int32_t, int>(VectorOf<int32_t>(arrays[3], "max_grey"))};
  const size_t K = ranks.values.size();
  if (ranks.rankOf.size() != K || ranks.sizes.size() != K || ranks.maxGrey.size() != K)
    throw py::value_error("ranks: arrays of one length are expected");
  for (const int32_t r : ranks.rankOf) {
    if (r < 0 || static_cast<size_t>(r) >= K) throw py::value_error("ranks: rank_of outside 0..K-1");
  }
  for (const int v : ranks.maxGrey) {
    if (v < 0 || v > 255) throw py::value_error("ranks: max_grey outside 0..255");
  }
  return ranks;
}

// A block's labels as row-major int64 values (a block is small: the copy costs little).
struct BlockLabels {
  // Holds the contiguous int64 copy, so data stays valid for as long as the struct lives.
  py::array keep;
  const int64_t* data = nullptr;
  // The stride is counted in elements and equals width, because the copy is row-major and
  // contiguous.
  ptrdiff_t stride = 0;
  int width = 0;
  int height = 0;
};

struct BlockInputs {
  ByteRows grey;
  BlockLabels labels;
};

// Reads the grey block and copies the labels to contiguous int64. The two blocks must have the
// same width and height.
BlockInputs ReadBlock(py::handle image, py::handle labels) {
  const LabelRows checked = ReadLabelRows(labels, "labels");  // integer labels only, uint64 within int64
  BlockInputs in{ReadByteRows(image, "image"), {}};
  in.labels.keep = ContiguousCopy(checked.keep, py::dtype::of<int64_t>());  // MemoryError when it cannot be made
  in.labels.data = static_cast<const int64_t*>(in.labels.keep.data());
  in.labels.width = checked.width;
  in.labels.height = checked.height;
  in.labels.stride = checked.width;
  if (in.grey.width != in.labels.width || in.grey.height != in.labels.height)
    throw py::value_error("image and labels blocks of one shape are expected");
  return in;
}

// Takes the census of one block outside the GIL and returns it as (values, counts, max_grey)
// arrays.
CensusArrays CensusBlock(py::handle image, py::handle labels) {
  const BlockInputs in = ReadBlock(image, labels);
  LabelCensus census = Released([&] {
    return CensusOfBlock(in.grey.data, in.grey.stride, in.labels.data, in.labels.stride, in.grey.width, in.grey.height);
  });
  return ToArrays(std::move(census));
}

// Both censuses are checked for equal array lengths before they are merged with the GIL held.
CensusArrays Merge(const py::tuple& a, const py::tuple& b) {
  const LabelCensus first = CensusFrom(a);
  const LabelCensus second = CensusFrom(b);
  for (const LabelCensus* c : {&first, &second}) {
    if (c->counts.size() != c->values.size() || c->maxGrey.size() != c->values.size())
      throw py::value_error("census: arrays of one length are expected");
  }
  return ToArrays(Held([&] { return MergeCensus(first, second); }));
}

// Ranks a whole-image census and returns four arrays of one length.
RankArrays Rank(const py::tuple& census) {
  const LabelCensus c = CensusFrom(census);
  LabelRanks ranks = Held([&] { return RankCensus(c); });
  const auto n = static_cast<py::ssize_t>(ranks.values.size());
  return {ToArray(std::move(ranks.values), {n}), ToArray(std::move(ranks.rankOf), {n}),
          ToArray(std::move(ranks.sizes), {n}), ToArray(Converted<int, int32_t>(ranks.maxGrey), {n})};
}

// The block holds the rows y0.. and columns x0.. of an image_width x image_height image; returns the core's ranks,
// internal and external maxima and interior flags, each (core_width, core_height), column by column.
py::tuple BlockMaxima(py::handle image, py::handle labels, const py::tuple& rankArrays, py::handle imageWidth,
                      py::handle imageHeight, py::handle x0, py::handle y0, py::handle coreX0, py::handle coreY0,
                      py::handle coreWidth, py::handle coreHeight, py::handle window, py::handle threads) {
  // The block's own width and height come from the image array, not from the arguments.
  const BlockInputs in = ReadBlock(image, labels);
  const LabelRanks ranks = RanksFrom(rankArrays);
  const BlockGeometry block{SaturatedInt(imageWidth, "image_width"),
                            SaturatedInt(imageHeight, "image_height"),
                            SaturatedInt(x0, "x0"),
                            SaturatedInt(y0, "y0"),
                            in.grey.width,
                            in.grey.height,
                            SaturatedInt(coreX0, "core_x0"),
                            SaturatedInt(coreY0, "core_y0"),
                            SaturatedInt(coreWidth, "core_width"),
                            SaturatedInt(coreHeight, "core_height")};
  const int w = SaturatedInt(window, "window");
  const int threadCount = ThreadCountArgument(threads);
  // Only the core size is checked here; the other geometry values are passed to the library as
  // given.
  if (block.coreWidth < 1 || block.coreHeight < 1) throw py::value_error("core: a size of at least 1 x 1 is expected");
  // Outputs are shaped (core_width, core_height) in C order, so each column's entries are
  // contiguous. For a 3 x 2 core, column x and row y sit at x * 2 + y. The column length is passed
  // to BlockOutput as coreHeight.
  const std::vector<py::ssize_t> shape{block.coreWidth, block.coreHeight};
  // The four output arrays are allocated before the GIL is released, and the library fills them in
  // place.
  py::array_t<int32_t> outRanks(shape);
  py::array_t<uint8_t> internal(shape), external(shape), interior(shape);
  const BlockOutput out{outRanks.mutable_data(), internal.mutable_data(), external.mutable_data(),
                        interior.mutable_data(), static_cast<size_t>(block.coreHeight)};
  Released([&] {
    ComputeBlockMaxima(ranks, in.grey.data, in.grey.stride, in.labels.data, in.labels.stride, block, w, threadCount,
                       out);
    return 0;
  });
  return py::make_tuple(outRanks, internal, external, interior);
}

// A (columns, height) C-ordered array of T, as _block_maxima returns them (checked, never copied).
template <class T>
py::array Columns(py::handle object, const char* name) {
  // The array must be 2-D, have exactly dtype T and be C-contiguous; a mismatch raises TypeError
  // rather than triggering a conversion.
  py::array array = CheckedArray(object, name);
  if (array.ndim() != 2 || !array.dtype().is(py::dtype::of<T>()) || !(array.flags() & py::array::c_style))
    throw py::type_error(std::string(name) + ": a 2-D C-ordered array of the block maxima's type is expected");
  return array;
}

// OrderedContrastSums for Python. The GIL stays held while columns are added: no other Python thread can change
// the arrays between the check of a rank and its use.
class Sums {
 public:
  // The ranks are validated by RanksFrom before the sums object is built.
  explicit Sums(const py::tuple& rankArrays)
      : sums_(Held([&] { return OrderedContrastSums(RanksFrom(rankArrays)); })) {}

  // Each strip is shape(0) columns of shape(1) rows; all four arrays must share that shape.
  void Add(py::handle pass, py::handle ranks, py::handle internal, py::handle external, py::handle interior) {
    const auto r = Columns<int32_t>(ranks, "ranks");
    const auto in = Columns<uint8_t>(internal, "internal");
    const auto out = Columns<uint8_t>(external, "external");
    const auto inside = Columns<uint8_t>(interior, "interior");
    for (const py::array* a : {&in, &out, &inside}) {
      if (a->shape(0) != r.shape(0) || a->shape(1) != r.shape(1))
        throw py::value_error("ranks, internal, external and interior of one shape are expected");
    }
    // Both dimensions are narrowed to int for AddColumns, so each must fit 32 bits.
    if (r.shape(0) > INT32_MAX || r.shape(1) > INT32_MAX) throw py::value_error("strip too large");
    Held([&] {
      // The pass number is converted inside Held, together with the call that uses it.
      sums_.AddColumns(SaturatedInt(pass, "pass"), static_cast<const int32_t*>(r.data()),
                       static_cast<const uint8_t*>(in.data()), static_cast<const uint8_t*>(out.data()),
                       static_cast<const uint8_t*>(inside.data()), static_cast<int>(r.shape(0)),
                       static_cast<int>(r.shape(1)));
      return 0;
    });
  }

  // Returns the criterion for the given width, computed with the GIL held.
  double Value(py::handle width) {
    return Held([&] { return sums_.Value(SaturatedInt(width, "width")); });
  }

 private:
  OrderedContrastSums sums_;
};

}  // namespace

// The signatures chain the steps: _census_block results merge through _merge_census, the merged
// census goes to _rank_census, and the ranks feed both _block_maxima and _OrderedSums, whose add
// takes _block_maxima's four arrays.
void BindTiled(py::module_& m) {
  m.def("_census_block", &CensusBlock, py::arg("image"), py::arg("labels"),
        "Census of a block: (values, counts, max_grey) (C++: korvane::CensusOfBlock).");
  m.def("_merge_census", &Merge, py::arg("a"), py::arg("b"), "Census of two parts (C++: korvane::MergeCensus).");
  m.def("_rank_census", &Rank, py::arg("census"),
        "Ranks of a whole image's census: (values, rank_of, sizes, max_grey) (C++: korvane::RankCensus).");
  m.def("_block_maxima", &BlockMaxima, py::arg("image"), py::arg("labels"), py::arg("ranks"), py::arg("image_width"),
        py::arg("image_height"), py::arg("x0"), py::arg("y0"), py::arg("core_x0"), py::arg("core_y0"),
        py::arg("core_width"), py::arg("core_height"), py::arg("window"), py::arg("threads"),
        "Window maxima of a block's core (C++: korvane::ComputeBlockMaxima).");
  py::class_<Sums>(m, "_OrderedSums", "The criterion's ordered sums (C++: korvane::OrderedContrastSums).")
      .def(py::init<const py::tuple&>(), py::arg("ranks"))
      .def("add", &Sums::Add, py::arg("pass_"), py::arg("ranks"), py::arg("internal"), py::arg("external"),
           py::arg("interior"))
      .def("value", &Sums::Value, py::arg("width"));
}

}  // namespace korvane::python
