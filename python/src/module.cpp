// korvane._korvane: the library's operations on numpy arrays. The korvane package re-exports them.
#include "binding_support.h"
#include "bindings.h"

PYBIND11_MODULE(_korvane, m) {
  m.doc() = "Segmentation evaluation on numpy arrays (the korvane library).";
  // The library's version (cmake/KorvaneVersion.cmake), so that a result can name the code that computed it.
  m.attr("__version__") = KORVANE_MODULE_VERSION;
  korvane::python::RegisterFailureTranslator();
  korvane::python::BindContrast(m);
  korvane::python::BindRegions(m);
  korvane::python::BindGlobal(m);
  korvane::python::BindSegmentation(m);
  korvane::python::BindThreads(m);
  korvane::python::BindTiled(m);
}
