// vesqor-split end to end: for a table of input files and ways to cut them, solving every part
// with vesqor and joining the answers in part order gives the answers of the whole file; then
// balanced part sizes, command-line errors and write failures that leave nothing behind. First the
// test-case walk itself against the solver's reading, on random files, with every number scan.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "input/int_reader.h"
#include "input/number_scan.h"
#include "split/split_file.h"
#include "support/case_cuts.h"
#include "support/shell.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using vesqor::test::slurp;

using vesqor::test::exit_status;

// Small enough that a count of a few ten thousands is refused.
constexpr uint64_t max_segments = 100000;

// Test cases of small items, with now and then an item whose segments run past a batch of the
// reader or its file buffer, counts written with signs and leading zeros, negative and too large
// counts; then maybe a bad token anywhere (inside skipped segments too) or the end of the file
// anywhere (inside a number too).
std::string random_cases(std::mt19937& rng, int long_segments) {
  const char* gaps[] = {" ", "\n", "\r\n", "\t", "  ", " \n\v\f"};
  std::string s;
  const auto put = [&](int64_t v) {
    s += gaps[rng() % 6];
    if (v >= 0 && rng() % 9 == 0) s += '+';
    if (v < 0) s += '-';
    if (rng() % 9 == 0) s += "000";
    s += std::to_string(v < 0 ? -v : v);
  };
  const auto count = [&](int64_t usual) {
    const auto r = rng() % 200;
    return r == 0 ? -1 : r == 1 ? 60000 : r < 6 ? long_segments : usual;
  };
  for (int c = static_cast<int>(rng() % 60); c > 0; --c) {
    const int64_t items = count(rng() % 4);
    put(items);
    put(rng() % 3);
    put(rng() % 100);
    for (int64_t i = 0; i < std::min<int64_t>(items, 4); ++i) {
      const int64_t segments = count(rng() % 5);
      put(rng() % 50);
      put(segments);
      for (int64_t k = 0; k < 3 * std::min<int64_t>(segments, long_segments); ++k) {
        put(rng() % 20 == 0 ? -static_cast<int64_t>(rng()) * 1000003 : rng() % 300);
      }
    }
  }
  const std::string bad[] = {"x", "-", "+", "- 1", "1.5", std::string(1, '\0'), "\xff"};
  if (rng() % 3 == 0) s.insert(rng() % (s.size() + 1), bad[rng() % 7]);
  if (rng() % 3 == 0) s.resize(rng() % (s.size() + 1));
  return s;
}

// The walk with every scan, and without one (one step at a time), against the solver's reading:
// from memory, and through the file buffer on files past 256 KiB.
TEST(FindCuts, CutsWhereTheSolverEndsTestCases) {
  std::mt19937 rng(4242);
  std::vector<const vesqor::number_scan*> scans = {nullptr};
  for (const vesqor::number_scan& scan : vesqor::number_scans()) scans.push_back(&scan);
  for (int round = 0; round < 600; ++round) {
    const bool big = round % 50 == 0;
    const std::string text = random_cases(rng, big ? 30000 : round % 2 ? 200 : 3000);
    const std::vector<uint64_t> expected = vesqor::test::solver_cuts(text, max_segments);
    for (const vesqor::number_scan* scan : scans) {
      const char* name = scan ? scan->name : "no scan";
      vesqor::int_reader in(text.data(), text.size(), scan);
      ASSERT_EQ(vesqor::test::walk_cuts(in, text.size(), max_segments), expected)
          << name << ", round " << round;
      if (!big) continue;
      std::FILE* f = std::tmpfile();
      std::fwrite(text.data(), 1, text.size(), f);
      std::fflush(f);
      std::rewind(f);
      vesqor::int_reader file(fileno(f), scan);
      EXPECT_EQ(vesqor::test::walk_cuts(file, text.size(), max_segments), expected)
          << name << " from a file, round " << round;
      std::fclose(f);
    }
  }
}

// Test cases of 0 to 3 items with up to 4 segments, varied values, one per few lines.
std::string many_cases(int count, const char* eol = "\n") {
  std::string s;
  for (int c = 0; c < count; ++c) {
    const int n = c % 4;
    s += std::to_string(n) + " " + std::to_string(1 + c % 3) + " " + std::to_string(c * 7 % 60) +
         eol;
    for (int i = 0; i < n; ++i) {
      const int m = (c + i) % 5;
      s += std::to_string(10 + m * 6) + " " + std::to_string(m) + eol;
      for (int j = 0; j < m; ++j) {
        s += std::to_string(j * 6 + 1) + " " + std::to_string(j * 6 + 4) + " " +
             std::to_string((c * 13 + j * 5) % 17) + eol;
      }
    }
  }
  return s;
}

class Split : public vesqor::test::temp_folder_test {
 protected:
  Split() : temp_folder_test("vesqor-split") {}

  // Runs vesqor-split with args in the test folder; its standard error goes to err_.
  int split(const std::string& args) {
    const int status = exit_status("cd '" + dir_.string() + "' && '" VESQOR_SPLIT_BIN "' " + args +
                                   " >out.log 2>err.log");
    err_ = slurp(dir_ / "err.log");
    fs::remove(dir_ / "out.log");
    fs::remove(dir_ / "err.log");
    return status;
  }

  // Solves the vesqor.in of a folder; returns the exit status and puts the answers in out.
  // Started without a shell, since the table below runs the solver some thousand times.
  static int solve(const fs::path& folder, std::string& out) {
    const int status = vesqor::test::run_program({VESQOR_BIN}, folder).status;
    out = slurp(folder / "vesqor.out");
    return status;
  }

  // The part folders under parts/, in the order a shell glob lists them.
  std::vector<fs::path> parts() const {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir_ / "parts")) found.push_back(e.path());
    std::sort(found.begin(), found.end());
    return found;
  }

  // Everything in the test folder but the whole input: what a failed split must not leave.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.path().filename() != "whole") found.push_back(e.path().filename().string());
    }
    return found;
  }

  std::string err_;
};

TEST_F(Split, PartsAnswerAsTheWholeFile) {
  struct file {
    const char* what;
    std::string text;
  };
  const std::string cases = many_cases(24);
  const std::string huge_count = "2 2 12\n10 2147483647\n";  // refused on any machine
  const file files[] = {
      {"many test cases", cases},
      {"one test case", "1 2 12\n10 2\n2 4 5\n6 8 3\n"},
      {"empty file", ""},
      {"whitespace only", " \n\t\n"},
      {"no trailing newline", cases.substr(0, cases.size() - 1)},
      {"CR LF line ends", many_cases(24, "\r\n")},
      {"all on one line", many_cases(24, " ")},
      {"cases joined without whitespace", "0 1 5-0 1 5+1 2 12 10 1 2 4 5-0 1 5"},
      {"trailing incomplete header", cases + "3 1"},
      {"truncated last test case", cases + "3 1 5\n10 4\n1 2 3\n4 5"},
      {"bad token in the middle", many_cases(12) + "2 2 12\n10 2\n2 4 x\n6 8 3\n" + cases},
      {"bad token in a header", many_cases(12) + "2 2 1.5\n10 2\n" + cases},
      {"negative count in the middle", many_cases(12) + "1 2 12\n10 -1\n" + cases},
      {"negative item count", many_cases(12) + "-3 2 12\n" + cases},
      {"count too large in the middle", many_cases(12) + huge_count + cases},
  };
  // -n 500 makes a part of every test case.
  const std::string ways[] = {"-n 1", "-n 2", "-n 3", "-n 7", "-n 500", "-s 200"};
  for (const file& f : files) {
    fs::create_directory(dir_ / "whole");
    std::ofstream(dir_ / "whole" / "vesqor.in", std::ios::binary) << f.text;
    std::string whole_out;
    const int whole_status = solve(dir_ / "whole", whole_out);
    for (const std::string& way : ways) {
      const std::string what = std::string(f.what) + ", " + way;
      ASSERT_EQ(split(way + " -o parts whole/vesqor.in"), 0) << what << ": " << err_;
      const std::vector<fs::path> found = parts();
      ASSERT_FALSE(found.empty()) << what;
      std::string joined_in, joined_out;
      int worst = 0;
      for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].filename().string().size(), std::string("part-00001").size()) << what;
        const std::string part = slurp(found[i] / "vesqor.in");
        if (i > 0) {
          EXPECT_NE(part.find_first_not_of(" \t\n\v\f\r"), std::string::npos)
              << what << ": part " << i + 1 << " holds no number";
        }
        joined_in += part;
        std::string out;
        const int status = solve(found[i], out);
        if (i + 1 < found.size()) {
          EXPECT_EQ(status, 0) << what << ": only the last part may fail";
        }
        worst = std::max(worst, status);
        joined_out += out;
      }
      EXPECT_EQ(joined_out, whole_out) << what;
      EXPECT_EQ(worst, whole_status) << what;
      EXPECT_EQ(joined_in, f.text) << what << ": the parts are the file, cut";
      if (way.rfind("-n ", 0) == 0) {
        EXPECT_LE(found.size(), std::stoul(way.substr(3))) << what;
      }
      fs::remove_all(dir_ / "parts");
    }
    fs::remove_all(dir_ / "whole");
  }
}

TEST_F(Split, PartsOfAboutEqualSizeEndingWithTheirLines) {
  std::string text;
  for (int c = 0; c < 400; ++c) text += "1 2 12\n10 2\n2 4 5\n6 8 3\n";  // 24 bytes each
  fs::create_directory(dir_ / "whole");
  std::ofstream(dir_ / "whole" / "vesqor.in") << text;
  struct row {
    std::string args;
    size_t parts, step;
  };
  const row rows[] = {{"-n 4", 4, text.size() / 4},
                      {"-n 3", 3, text.size() / 3},
                      {"-s 1000", 10, 1000},
                      {"-s 2K", 5, 2048}};
  for (const row& r : rows) {
    ASSERT_EQ(split(r.args + " -o parts whole/vesqor.in"), 0) << r.args << ": " << err_;
    const std::vector<fs::path> found = parts();
    EXPECT_EQ(found.size(), r.parts) << r.args;
    for (size_t i = 0; i < found.size(); ++i) {
      const std::string part = slurp(found[i] / "vesqor.in");
      ASSERT_FALSE(part.empty()) << r.args;
      EXPECT_EQ(part.front(), '1') << r.args << ": starts with a header";
      EXPECT_EQ(part.back(), '\n') << r.args << ": ends with its line";
      EXPECT_EQ(part.size() % 24, 0u) << r.args << ": whole test cases only";
      // Each part ends at the first test case reaching its target; the last takes the rest.
      if (i + 1 < found.size()) {
        EXPECT_LE(part.size(), r.step + 24) << r.args << ", part " << i + 1;
        EXPECT_GE(part.size() + 24, r.step) << r.args << ", part " << i + 1;
      }
    }
    fs::remove_all(dir_ / "parts");
  }
}

// What the progress line shows follows the walk and the copy, which reads the input at offsets of
// its own: it reaches the end when both are done, with one part (no walk at all), with three (a
// walk that stops at the last cut, well before the end) and on a file cut short.
TEST_F(Split, WorkDoneReachesItsEndWithTheWork) {
  std::string text;
  for (int c = 0; c < 100000; ++c) text += "1 2 12\n10 2\n2 4 5\n6 8 3\n";  // 2.4 MB
  struct row {
    const char* what;
    std::string text;
    uint64_t parts;
  };
  const row rows[] = {{"one part", text, 1},
                      {"three parts", text, 3},
                      {"cut short", text.substr(0, 300000) + "x " + text, 3}};
  for (const row& r : rows) {
    std::ofstream(dir_ / "whole.in", std::ios::binary) << r.text;
    const int fd = ::open((dir_ / "whole.in").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const uint64_t size = r.text.size();
    vesqor::split::cut_plan plan = vesqor::split::cut_plan::by_count(size, r.parts);
    vesqor::split::work_done work(fd, size, plan);
    const vesqor::progress_figure before = work.figure();
    EXPECT_EQ(before.done, 0u) << r.what;
    EXPECT_EQ(before.total, size + (r.parts == 1 ? 0 : plan.last_target())) << r.what;
    vesqor::split::split_file(fd, "whole.in", (dir_ / "parts").string(), 5, plan, max_segments,
                              work);
    const vesqor::progress_figure after = work.figure();
    const auto walked = static_cast<uint64_t>(::lseek(fd, 0, SEEK_CUR));
    ::close(fd);
    EXPECT_EQ(after.done, after.total) << r.what;
    EXPECT_EQ(after.total, size + walked) << r.what;
    EXPECT_EQ(walked == 0, r.parts == 1) << r.what;
    EXPECT_LT(walked, size) << r.what;
    fs::remove_all(dir_ / "parts");
  }
}

TEST_F(Split, DefaultsAndNaming) {
  std::ofstream(dir_ / "vesqor.in") << many_cases(50);
  ASSERT_EQ(split("-n 3"), 0) << err_;  // vesqor.in into parts/
  EXPECT_EQ(parts().size(), 3u);
  EXPECT_TRUE(fs::exists(dir_ / "parts" / "part-00003" / "vesqor.in"));
  fs::remove_all(dir_ / "parts");

  fs::create_directory(dir_ / "empty");  // an empty folder is taken over
  ASSERT_EQ(split("-n 2 -o empty/"), 0) << err_;
  EXPECT_TRUE(fs::exists(dir_ / "empty" / "part-00002" / "vesqor.in"));

  // Up to one part per byte of 100,012 bytes: six digits, so that names still sort.
  std::ofstream(dir_ / "spaced.in") << "0 1 5\n" + std::string(100000, ' ') + "0 1 5\n";
  ASSERT_EQ(split("-o sized -s 1 spaced.in"), 0) << err_;
  EXPECT_EQ(slurp(dir_ / "sized" / "part-000001" / "vesqor.in"), "0 1 5\n");
  EXPECT_TRUE(fs::exists(dir_ / "sized" / "part-000002" / "vesqor.in"));
  EXPECT_FALSE(fs::exists(dir_ / "sized" / "part-000003"));

  std::ofstream(dir_ / "-x") << "0 1 5\n";
  ASSERT_EQ(split("-o dashed -- -x"), 0) << err_;
  EXPECT_EQ(slurp(dir_ / "dashed" / "part-00001" / "vesqor.in"), "0 1 5\n");

  EXPECT_EQ(split("--help"), 0);
  EXPECT_EQ(split("--version"), 0);
}

TEST_F(Split, CommandLineErrorsLeaveNothing) {
  fs::create_directory(dir_ / "whole");
  std::ofstream(dir_ / "whole" / "vesqor.in") << many_cases(20);
  std::ofstream(dir_ / "whole" / "big.in") << many_cases(40000);  // over a million bytes
  fs::create_directory(dir_ / "whole" / "full");
  std::ofstream(dir_ / "whole" / "full" / "x") << "";
  struct row {
    std::string args;
    std::string message;
  };
  const row rows[] = {
      {"-n 0", "-n needs a number of parts from 1 to 1000000, found \"0\""},
      {"-n 1000001", "-n needs a number of parts"},
      {"-n two", "-n needs a number of parts"},
      {"-n", "missing value after \"-n\""},
      {"-s 0", "-s needs a size of at least 1 byte, found \"0\""},
      {"-s 1KB", "-s needs a size"},
      {"-n 2 -s 5", "only one -n or -s"},
      {"-s 5 -n 2", "only one -n or -s"},
      {"-o a -o b", "-o needs one folder"},
      {"-o ''", "-o needs one folder"},
      {"--bogus", "unexpected argument \"--bogus\""},
      {"whole/vesqor.in whole/vesqor.in", "unexpected argument"},
      {"nothere.in", "nothere.in: cannot open: No such file or directory"},
      {"whole", "whole: not a regular file"},
      {"-o whole/full whole/vesqor.in", "whole/full: exists and is not empty"},
      {"-o whole/vesqor.in whole/vesqor.in", "whole/vesqor.in: exists and is not a folder"},
      {"-o no/such/parts whole/vesqor.in", "no/such/parts: cannot create a folder beside it"},
      {"-s 1 whole/big.in", "-s 1 would cut whole/big.in into more than 1000000 parts"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(split(r.args), 2) << r.args;
    EXPECT_NE(err_.find("vesqor-split: " + r.message), std::string::npos) << r.args << "\n" << err_;
    EXPECT_EQ(leftovers(), std::vector<std::string>{}) << r.args;
  }
  EXPECT_EQ(slurp(dir_ / "whole" / "full" / "x"), "") << "a folder in the way is left as it was";
}

TEST_F(Split, WriteFailureLeavesNothing) {
  fs::create_directory(dir_ / "whole");
  std::ofstream(dir_ / "whole" / "vesqor.in") << many_cases(2000);
  // Files may grow to 4 KiB, so the first 16 KiB part fails while being written.
  const int status = exit_status("cd '" + dir_.string() +
                                 "' && ulimit -f 8 && '" VESQOR_SPLIT_BIN
                                 "' -s 16K -o parts whole/vesqor.in 2>err.log");
  const std::string err = slurp(dir_ / "err.log");
  fs::remove(dir_ / "err.log");
  EXPECT_EQ(status, 2);
  EXPECT_EQ(err, "vesqor-split: parts/part-00001/vesqor.in: cannot write: File too large\n");
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

}  // namespace
