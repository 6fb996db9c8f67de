#include <korvane/numeric/fatal.h>
#include <korvane/segmentation/segmentation_internal.h>

namespace korvane {

void RefuserArguments(const std::string& operation, const std::string& detail) {
  const std::string message = operation + " : " + detail;
  Erreur_Fatale(message.c_str());
}

}  // namespace korvane
