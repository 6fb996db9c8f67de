# The library, layer by layer from the bottom (see docs/DEVELOPING.md): each folder adds one layer that may use only
# the layers listed after USES and those below them. Included by the main build and by the fuzz build (which
# compiles the same lists again with its own instrumentation); needs Threads and GNUInstallDirs.
include(${CMAKE_CURRENT_LIST_DIR}/KorvaneVersion.cmake)
string(REGEX MATCH "^[0-9]+" KORVANE_VERSION_MAJOR ${KORVANE_VERSION})
include(${CMAKE_CURRENT_LIST_DIR}/KorvaneLayers.cmake)
foreach(folder base image numeric clustering criteria/shared criteria/contrast criteria/regions criteria/global
               segmentation surface)
  add_subdirectory(${KORVANE_LIBRARY_ROOT}/${folder} ${PROJECT_BINARY_DIR}/${folder})
endforeach()

# The whole library, one archive (or one shared object with BUILD_SHARED_LIBS=ON) made of every layer.
get_property(KORVANE_LAYERS GLOBAL PROPERTY KORVANE_LAYERS)
set(KORVANE_LAYER_OBJECTS "")
foreach(layer ${KORVANE_LAYERS})
  list(APPEND KORVANE_LAYER_OBJECTS $<TARGET_OBJECTS:korvane_${layer}>)
endforeach()
add_library(korvane_library ${KORVANE_LAYER_OBJECTS})
set_target_properties(korvane_library PROPERTIES
  OUTPUT_NAME korvane
  EXPORT_NAME korvane
  POSITION_INDEPENDENT_CODE ON
  VERSION ${KORVANE_VERSION}
  SOVERSION ${KORVANE_VERSION_MAJOR})
# In the build tree as once installed, <korvane/...> reaches the public headers only (the tool and the bindings).
target_include_directories(korvane_library PUBLIC
  $<BUILD_INTERFACE:${KORVANE_LAYER_ROOT}/public>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_link_libraries(korvane_library PUBLIC Threads::Threads)
add_library(korvane::korvane ALIAS korvane_library)
# The name the test, benchmark and binding builds link to.
add_library(korvane_lib ALIAS korvane_library)

# Every header of the sources, internal ones included, for the tests, the benchmarks and the fuzz targets: the
# repository root, where <korvane/...> is the library's own tree. Listed before the public root, which it contains.
add_library(korvane_internal_headers INTERFACE)
target_include_directories(korvane_internal_headers BEFORE INTERFACE ${KORVANE_SOURCE_ROOT})

