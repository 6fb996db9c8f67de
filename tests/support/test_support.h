// Helpers shared by the test programs: scratch directories, running the built tool, small file utilities.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane_test {

// Creates a fresh empty directory under the system's temporary directory, makes it the working directory for
// the object's lifetime, and removes it (with its content) afterwards. Tests that write "toto.bmp" use one.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

struct ProcessResult {
  int exitStatus = -1;  // exit status, or 128 + signal number when the process was killed by a signal
  std::string out;      // standard output
  std::string err;      // standard error
};

// Runs `program` with `args` in `workDir` (the current directory when empty), feeding `input` on standard
// input, and returns what it printed and how it ended.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input = "", const std::string& workDir = "");

// Runs the built command-line tool.
ProcessResult RunTool(const std::vector<std::string>& args, const std::string& input = "",
                      const std::string& workDir = "");

// The bits of a double, so that two results can be compared for exact equality.
uint64_t Bits(double v);

// A double as the tool prints it: 20 significant digits ("%.20g").
std::string Printed(double v);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// Paths to the bundled data.
std::string ExamplePath(const std::string& name);   // examples/<name>
std::string TestDataPath(const std::string& name);  // tests/data/<name>

}  // namespace korvane_test
