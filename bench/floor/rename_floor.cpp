// The floor under a batch of renames: rename(2) for each pair of names, with
// nothing else done.  The pairs (old name, new name, each on a line of its
// own) are read from a file first; only the loop of renames is timed, and
// its seconds printed.
//
// usage: rename_floor DIRECTORY PAIRS_FILE (names inside DIRECTORY)
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: rename_floor DIRECTORY PAIRS_FILE\n");
    return 2;
  }
  std::ifstream in(argv[2]);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::string from, to; std::getline(in, from) && std::getline(in, to);) pairs.emplace_back(from, to);
  const std::string dir = std::string(argv[1]) + "/";
  for (auto& [from, to] : pairs) {
    from = dir + from;
    to = dir + to;
  }
  const auto start = std::chrono::steady_clock::now();
  for (const auto& [from, to] : pairs) {
    if (rename(from.c_str(), to.c_str()) != 0) {
      std::perror(from.c_str());
      return 1;
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%zu renames %.6f s\n", pairs.size(), took.count());
  return 0;
}
