// The fixture of the tests that run the built programs: a fresh folder under the temporary
// directory for each test, removed with everything in it afterwards (made writable first).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/shell.h"

namespace vesqor::test {

class temp_folder_test : public ::testing::Test {
 protected:
  // The folder is named prefix-XXXXXX.
  explicit temp_folder_test(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    dir_ = fresh_folder(prefix_);
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_;

 private:
  std::string prefix_;
};

}  // namespace vesqor::test
