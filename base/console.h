// Console conventions shared by the library's reports.
#pragma once

#include <string>

namespace korvane {

// Significant digits of the values the criteria print: they set std::cout to it and leave it so.
inline constexpr int kConsoleDigits = 20;

// Sets the precision of std::cout to kConsoleDigits significant digits.
void UseConsoleDigits();

// The verbose convention of the reports: verbose 1 prints `line` and a flushed line end on standard output; any
// other value prints a single "." as a progress mark, flushed.
void ReportStep(unsigned char verbose, const std::string& line);

}  // namespace korvane
