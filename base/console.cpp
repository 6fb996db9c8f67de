/*
 * Console helpers that write only to std::cout; ReportStep flushes each write, through std::endl
 * or std::flush, so progress appears at once.
 */
#include <iostream>

#include <korvane/base/console.h>

namespace korvane {

void UseConsoleDigits() { std::cout.precision(kConsoleDigits); }

void ReportStep(unsigned char verbose, const std::string& line) {
  if (verbose == 1) {
    std::cout << line << std::endl;
  } else {
    std::cout << "." << std::flush;
  }
}

}  // namespace korvane
