#include "criteria/regions/region_errors.h"

#include <iostream>

#include "numeric/process_exit.h"

namespace korvane {

void RefuserRegions(const char* message) {
  std::cerr << message;
  EndProcess(1);
}

}  // namespace korvane
