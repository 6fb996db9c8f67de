/*
 * Wraps the output file of the BMP writers: a failed open ends the process with the caller's
 * message, and a failed close or commit ends it with the write-error message.
 */
#include <cstring>
#include <string>

#include <korvane/image/bmp_messages.h>
#include <korvane/image/bmp_output.h>
#include <korvane/image/image_errors.h>

namespace korvane {

// A null path is passed on as an empty name.
BmpOutput::BmpOutput(const char* path, const char* openMessage) : file_(path == nullptr ? "" : path) {
  if (!file_.IsOpen()) ErreurImage(openMessage);
}

void BmpOutput::Close() {
  if (!file_.Close()) RefuseWriting();
}

void BmpOutput::Commit() {
  if (!file_.Commit()) RefuseWriting();
}

void BmpOutput::RefuseWriting() const { ErreurEcriture(file_.Target(), file_.Error()); }

}  // namespace korvane
