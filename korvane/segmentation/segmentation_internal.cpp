/*
 * Formats the refusal as "<operation> : <detail>" and passes it, with the English description, to
 * FatalError.
 */
#include <korvane/numeric/fatal.h>
#include <korvane/segmentation/segmentation_internal.h>

namespace korvane {

void RefuserArguments(const std::string& operation, const std::string& detail, const std::string& english) {
  const std::string message = operation + " : " + detail;
  FatalError(message.c_str(), english);
}

}  // namespace korvane
