#include <errno.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include <korvane/base/failure.h>
#include <korvane/image/bmp_messages.h>
#include <korvane/image/image_errors.h>

namespace korvane {
namespace {

// The readers' and writers' messages name their routine ("ReadBmp: ...", "WriteBmp: ..."); every other message of
// this family refuses an argument (a pixel out of range, an empty segmentation).
FailureKind KindOf(const char* message) {
  const bool file = std::strncmp(message, "ReadBmp", 7) == 0 || std::strncmp(message, "WriteBmp", 8) == 0;
  return file ? FailureKind::File : FailureKind::Argument;
}

}  // namespace

void ErreurImage(const char* message) { Fail(KindOf(message), FailureStream::Err, std::string(message) + '\n'); }

void ErreurMemoire(int64_t rowLength, int64_t rows) {
  const auto fitsInt = [](int64_t v) { return v >= INT_MIN && v <= INT_MAX; };
  char text[128];
  if (fitsInt(rowLength) && fitsInt(rows)) {
    std::snprintf(text, sizeof text, kMsgMemoire, static_cast<int>(rowLength), static_cast<int>(rows));
  } else {
    std::snprintf(text, sizeof text, kMsgMemoire64, static_cast<long long>(rowLength), static_cast<long long>(rows));
  }
  Fail(FailureKind::Memory, FailureStream::Err, text);
}

void ErreurEcriture(const std::string& path, int error) {
  std::string name = path;
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';  // the message stays one line
  }
  const char* cause = std::strerror(error != 0 ? error : EIO);
  std::string text(static_cast<size_t>(std::snprintf(nullptr, 0, kMsgEcritureFichier, name.c_str(), cause)), '\0');
  std::snprintf(&text[0], text.size() + 1, kMsgEcritureFichier, name.c_str(), cause);
  Fail(FailureKind::File, FailureStream::Err, text + '\n');
}

}  // namespace korvane
