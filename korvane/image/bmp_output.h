// The file a BMP writer produces: staged next to its target and put in place only once complete (see
// korvane::StagedFile), its failures refused through the failure channel with the writers' texts.
#pragma once

#include <ostream>

#include <korvane/base/staged_file.h>

namespace korvane {

class BmpOutput {
 public:
  // Prepares the file `path`; a file that cannot be created (a missing folder, a directory, no permission) is
  // refused with `openMessage`, the writer's own text.
  BmpOutput(const char* path, const char* openMessage);

  // Where the writer puts the file's bytes.
  std::ostream& Stream() { return file_.Stream(); }

  // Closes the file: bytes that could not be written (a full disk, a file size limit) are refused with
  // "WriteBmp: Erreur d'ecriture du fichier "<path>" (<cause>)...", and the file is dropped.
  void Close();

  // Closes the file and puts it in place of `path`, refused as Close is.
  void Commit();

 private:
  [[noreturn]] void RefuseWriting() const;

  StagedFile file_;
};

}  // namespace korvane
