# The version of the library and the tool: the project, the shared object (SONAME korvane.so.<major>), the CMake
# package and korvane.pc all take it from here.
set(KORVANE_VERSION 1.0.0)
