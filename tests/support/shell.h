// What the tests that run the built programs share: a file's bytes, a shell command's exit status
// and captured output, a fresh folder. O(size of the files read) plus the command.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vesqor::test {

// The whole file, or "" when it cannot be read.
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs cmd with the shell; its exit status, or -1 when it did not exit (a signal).
inline int exit_status(const std::string& cmd) {
  const int raw = std::system(cmd.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

struct command_result {
  int status;
  std::string out;
  std::string err;
};

// Runs command with the shell in folder dir; its standard output and error pass through files
// there (stdout.txt, stderr.txt).
inline command_result run_in(const std::filesystem::path& dir, const std::string& command) {
  const int status =
      exit_status("cd '" + dir.string() + "' && " + command + " >stdout.txt 2>stderr.txt");
  return {status, slurp(dir / "stdout.txt"), slurp(dir / "stderr.txt")};
}

// A new empty folder under the temporary directory, named prefix-XXXXXX; "" when none could be
// made.
inline std::filesystem::path fresh_folder(const std::string& prefix) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  return ::mkdtemp(tmpl.data()) ? std::filesystem::path(tmpl) : std::filesystem::path();
}

}  // namespace vesqor::test
