// A file replaced as a whole: the new bytes go to a temporary file in the target's folder, which is renamed onto the
// target only once it is complete, flushed and closed. A failure at any point leaves the target as it was (an old
// file keeps its bytes, an absent one stays absent) and removes the temporary file.
//
// The target is what opening it for writing would reach:
// - a symbolic link is followed, so the file it leads to is replaced and the link stays a link;
// - an existing regular file keeps its permission bits (and its owner and group where the process may set them);
//   one that the process may not write is refused, as opening it would be;
// - a directory, or a path whose folder is missing or cannot be searched, is refused;
// - an existing file that is not a regular file (a device, a named pipe) cannot be replaced: it is written in
//   place;
// - a regular file is never written in place: in a folder where no temporary file can be created, the file is
//   refused (with the errno of the creation, EACCES for a folder without write permission) and keeps its bytes.
//
// The temporary file is named ".<name>.<six random characters>" (created exclusively, so it never takes over
// another file) with the permissions a new file would get. If the process ends through std::exit while one is
// pending (a refusal that ends the process), it is removed then too, and a program's handler of a signal that ends
// it removes the pending ones with RemovePendingTemporaries.
#pragma once

#include <memory>
#include <ostream>
#include <string>

namespace korvane {

// Removes the temporary files of this process that are still pending (none is put in place afterwards: their
// StagedFile objects then fail to commit). Async-signal-safe: for a program's handler of a signal that ends the
// process, which then ends it without removing anything else. Also run when the process ends through std::exit.
void RemovePendingTemporaries() noexcept;

class StagedFile {
 public:
  // Prepares the replacement of `target`. Never throws except std::bad_alloc; IsOpen tells whether it succeeded.
  explicit StagedFile(const std::string& target);
  // Removes the temporary file unless it was committed.
  ~StagedFile();
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&& other) noexcept;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // False when the target cannot be written (Error tells why).
  bool IsOpen() const;

  // Where the bytes go (buffered). A byte that cannot be written sets the stream's badbit; Close reports it.
  std::ostream& Stream();

  // Writes out the buffered bytes and closes the file; false when any byte was not written or the file cannot be
  // closed, in which case the temporary file is removed. Calling it again returns the same answer.
  bool Close();

  // Closes the file if that was not done, then puts it in place of the target; false on any failure, the target
  // then left as it was and the temporary file removed.
  bool Commit();

  // The errno value of the first failure, or 0.
  int Error() const;

  // The target as given.
  const std::string& Target() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace korvane
