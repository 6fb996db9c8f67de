# What the tests, the fuzz targets and the benchmarks share from tests/support/: an include root that holds only
# support/ (so that "support/..." names the helpers and no test folder can shadow a library folder), and the
# straightforward evaluation of the criterion, their slow, obviously right reference (target korvane_reference).
set(KORVANE_TEST_INCLUDE_ROOT ${PROJECT_BINARY_DIR}/layers/tests)
file(REMOVE_RECURSE ${KORVANE_TEST_INCLUDE_ROOT})
korvane_stage_link(${KORVANE_SOURCE_ROOT}/tests/support ${KORVANE_TEST_INCLUDE_ROOT}/support)

add_library(korvane_reference STATIC
  ${KORVANE_SOURCE_ROOT}/tests/support/straightforward_korvane.cpp
  ${KORVANE_SOURCE_ROOT}/tests/support/straightforward_korvane.h)
target_include_directories(korvane_reference PUBLIC ${KORVANE_TEST_INCLUDE_ROOT})
target_link_libraries(korvane_reference PUBLIC korvane_internal_headers korvane_library)
