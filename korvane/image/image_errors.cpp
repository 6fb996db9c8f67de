/*
 * Builds the image layer's failure texts and passes each to korvane::Fail on the error stream,
 * together with a failure kind and an English rendering. ErreurImage sorts its message by prefix
 * and looks up its English in a fixed table. ErreurMemoire prints the plane size with either the
 * int format or the 64-bit format. ErreurEcriture puts a one-line copy of the path and the errno
 * text into the write-failure format.
 */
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
  // Each strncmp compares only the prefix length, so "ReadBmp: ..." and "WriteBmp: ..." become
  // File and any other text, such as the out-of-range pixel message, becomes Argument.
  const bool file = std::strncmp(message, "ReadBmp", 7) == 0 || std::strncmp(message, "WriteBmp", 8) == 0;
  return file ? FailureKind::File : FailureKind::Argument;
}

// The core's English for each message of the family (image/bmp_messages.h).
struct Translation {
  const char* original;
  const char* english;
};
// Entries are matched by string content (strcmp), not by pointer, so a copy of a message still
// finds its English.
constexpr Translation kEnglish[] = {
    {kMsgOuverture, "cannot open the file for reading"},
    {kMsgNonBmp, "the file is not a BMP file"},
    {kMsgNon8Bits, "the file is not an 8-bit BMP file"},
    {kMsgNon24Bits, "the file is not a 24-bit BMP file"},
    {kMsgDimensions, "the image's dimensions in the file are invalid"},
    {kMsgTronque, "the file is truncated"},
    {kMsgCompresse, "compressed BMP files are not supported"},
    {kMsgEntete, "the BMP header is not supported"},
    {kMsgPositionPixels, "the position of the pixels in the file is invalid"},
    {kMsgEcriture8, "cannot write the file"},
    {kMsgEcriture24, "cannot open the file for writing"},
    {kMsgHorsLimites, "a pixel access lies outside the image"},
};

std::string EnglishFor(const char* message) {
  for (const Translation& t : kEnglish) {
    if (std::strcmp(t.original, message) == 0) return t.english;
  }
  // A message with no entry is used as its own English.
  return message;
}

}  // namespace

void ErreurImage(const char* message) {
  Fail(KindOf(message), FailureStream::Err, std::string(message) + '\n', English(EnglishFor(message)));
}

void ErreurMemoire(int64_t rowLength, int64_t rows) {
  // Values that fit an int go through kMsgMemoire, so (4096, 100) prints as before; a value such
  // as 3000000000 switches both numbers to kMsgMemoire64.
  const auto fitsInt = [](int64_t v) { return v >= INT_MIN && v <= INT_MAX; };
  char text[128];
  if (fitsInt(rowLength) && fitsInt(rows)) {
    std::snprintf(text, sizeof text, kMsgMemoire, static_cast<int>(rowLength), static_cast<int>(rows));
  } else {
    std::snprintf(text, sizeof text, kMsgMemoire64, static_cast<long long>(rowLength), static_cast<long long>(rows));
  }
  Fail(FailureKind::Memory, FailureStream::Err, text,
       English("not enough memory for an image plane of " + std::to_string(rows) + " rows of " +
               std::to_string(rowLength) + " bytes"));
}

void ErreurEcriture(const std::string& path, int error) {
  std::string name = path;
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';  // the message stays one line
  }
  // An error value of 0 is reported with EIO's text, so the cause always names a failure.
  const char* cause = std::strerror(error != 0 ? error : EIO);
  // The null-buffer call only measures the text. The second call is given size + 1 so that its
  // terminator lands on the string's own trailing null.
  std::string text(static_cast<size_t>(std::snprintf(nullptr, 0, kMsgEcritureFichier, name.c_str(), cause)), '\0');
  std::snprintf(&text[0], text.size() + 1, kMsgEcritureFichier, name.c_str(), cause);
  Fail(FailureKind::File, FailureStream::Err, text + '\n',
       English("cannot write the file \"" + name + "\" (" + cause + ")"));
}

}  // namespace korvane
