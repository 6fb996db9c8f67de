/*
 * Both RefuserRegions overloads pass the French message to Fail as an argument failure on standard
 * error; the second also passes an English description.
 */
#include <korvane/base/failure.h>
#include <korvane/criteria/regions/region_errors.h>

namespace korvane {

void RefuserRegions(const char* message) { Fail(FailureKind::Argument, FailureStream::Err, message); }

void RefuserRegions(const char* message, const std::string& english) {
  Fail(FailureKind::Argument, FailureStream::Err, message, English(english));
}

}  // namespace korvane
