// Test helper: the files kivo ships in its data directory, and its help
// file read into records as the program reads it, for the tests of what
// they say.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "help_text.h"
#include "profile/data_directory.h"

namespace kivo::test {

// A file of the data directory, whole; "" when it cannot be read.
inline std::string read_data_file(const char* name) {
  std::ifstream in(data_directory() + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ShippedHelpFile : public ::testing::Test {
 protected:
  std::string bytes = read_data_file("kivo.hlp");
  ReadHelp help{bytes, 1 << 16};

  void SetUp() override {
    ASSERT_FALSE(bytes.empty()) << "kivo.hlp not found in " << data_directory();
    ASSERT_EQ(help.status, 0);
  }
};

}  // namespace kivo::test
