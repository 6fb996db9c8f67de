// Refusals of the region criteria and label tools: a French message on standard error, then the process ends
// with status 1 through the failure channel (base/failure.h: a caller may have it thrown instead). One helper so
// that every refusal of this folder looks the same.
#pragma once

#include <string>

namespace korvane {

// Writes `message` (which carries its own line end) on standard error and ends the process with status 1.
[[noreturn]] void RefuserRegions(const char* message);

// The same with the core's English description (base/failure.h: what a core call's Failure says).
[[noreturn]] void RefuserRegions(const char* message, const std::string& english);

}  // namespace korvane
