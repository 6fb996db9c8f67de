#include <iostream>

#include <korvane/base/core_call.h>
#include <korvane/surface/console.h>

namespace korvane {
namespace {

// A stream buffer that accepts everything and keeps nothing.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The calling thread's stream that keeps nothing (its own, so that its precision and flags are its own too).
std::ostream& Discard() {
  thread_local NullBuffer buffer;
  thread_local std::ostream stream(&buffer);
  return stream;
}

}  // namespace

std::ostream& ReportOut() { return InCoreCall() ? Discard() : std::cout; }

std::ostream& ReportErr() { return InCoreCall() ? Discard() : std::cerr; }

void UseConsoleDigits() { ReportOut().precision(kConsoleDigits); }

void ReportStep(unsigned char verbose, const std::string& line) {
  std::ostream& out = ReportOut();
  if (verbose == 1) {
    out << line << std::endl;
  } else {
    out << "." << std::flush;
  }
}

}  // namespace korvane
