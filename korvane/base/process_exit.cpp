#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <korvane/base/process_exit.h>

namespace korvane {
namespace {

[[noreturn]] void DefaultExit(int status) { std::exit(status); }

ExitHandler g_handler = nullptr;

}  // namespace

ExitHandler SetExitHandler(ExitHandler handler) {
  ExitHandler previous = g_handler;
  g_handler = handler;
  return previous;
}

void EndProcess(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  if (g_handler != nullptr) g_handler(status);
  // A handler that returns would break every caller's assumption: fall back to the default.
  DefaultExit(status);
}

}  // namespace korvane
