// What the tests that run the built programs share: a file's bytes, a shell command's exit status
// and captured output, a program started without a shell with its time and memory, a fresh
// folder. O(size of the files read) plus the command.
#pragma once

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

struct program_result {
  int status;        // the exit status, or -1 when it did not exit (a signal) or did not start
  double seconds;    // wall time
  long max_rss_kib;  // peak resident memory
};

// Runs argv[0] with argv in folder dir without a shell, its standard output into the file
// out_file when one is given (the caller's otherwise).
inline program_result run_program(const std::vector<std::string>& argv,
                                  const std::filesystem::path& dir,
                                  const std::filesystem::path& out_file = {}) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) == 0 &&
        (out_file.empty() || std::freopen(out_file.c_str(), "w", stdout) != nullptr)) {
      ::execv(args[0], args.data());
    }
    ::_exit(127);
  }
  int raw = 0;
  struct rusage usage {};
  if (pid < 0 || ::wait4(pid, &raw, 0, &usage) != pid) return {-1, 0, 0};
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, seconds, usage.ru_maxrss};
}

// A new empty folder under the temporary directory, named prefix-XXXXXX; "" when none could be
// made.
inline std::filesystem::path fresh_folder(const std::string& prefix) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  return ::mkdtemp(tmpl.data()) ? std::filesystem::path(tmpl) : std::filesystem::path();
}

}  // namespace vesqor::test
