// The signals that reach the command-line tool.
#pragma once

namespace korvane {

// Prepares the tool's signals, before anything is written:
// - SIGXFSZ is ignored, so that a file size limit makes the write of "toto.bmp" fail (EFBIG), which the writer
//   reports, instead of killing the tool without a word;
// - every other signal that would end the tool and that it can catch (SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE,
//   SIGALRM, ...) first removes the temporary file of "toto.bmp", then ends the tool as the signal would have.
//   A signal that the tool's parent set to be ignored stays ignored, and one that already has a handler (a
//   sanitizer's) keeps it.
void PrepareSignals();

// Makes sure that the standard descriptors 0, 1 and 2 are open, so that no file the tool opens takes the place of
// a closed one: a closed descriptor is opened on /dev/null for reading only, where writing fails (EBADF) as it
// would on the closed descriptor.
void ReserveStandardDescriptors();

}  // namespace korvane
