// The console of the original surface: where its reports go and the digits they print with.
//
// The original surface prints its reports on standard output (and a few diagnostics on standard error) through
// ReportOut and ReportErr. Inside a core call (base/core_call.h) both are a stream of the calling thread that keeps
// nothing: the core never prints, and several core calls can run at once on their own threads.
#pragma once

#include <ostream>
#include <string>

namespace korvane {

// Significant digits of the values the criteria print: they set the report stream to it and leave it so.
inline constexpr int kConsoleDigits = 20;

// Where the reports go: std::cout (std::cerr) outside a core call, a stream that keeps nothing inside one.
std::ostream& ReportOut();
std::ostream& ReportErr();

// Sets the precision of ReportOut() to kConsoleDigits significant digits.
void UseConsoleDigits();

// The verbose convention of the reports: verbose 1 prints `line` and a flushed line end on ReportOut(); any other
// value prints a single "." as a progress mark, flushed.
void ReportStep(unsigned char verbose, const std::string& line);

}  // namespace korvane
