// The parts of the korvane._korvane module, one per topic of the library.
#pragma once

#include <pybind11/pybind11.h>

namespace korvane::python {

void BindContrast(pybind11::module_& m);
void BindRegions(pybind11::module_& m);
void BindGlobal(pybind11::module_& m);
void BindSegmentation(pybind11::module_& m);
void BindThreads(pybind11::module_& m);
void BindTiled(pybind11::module_& m);

}  // namespace korvane::python
