// Merging back the lines an undone rewrite changed (see description_undo.h),
// on the records of the DESCRIPT.ION parser: a record is a line with its
// continuation lines, so a long description goes back whole.
#include "lists/description_undo.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "core/char_class.h"
#include "lists/description_parser.h"

namespace kivo {
namespace {

struct Record {
  std::string key;   // the name upper-cased; "" for a line with no name
  std::string name;  // as written
  std::string bytes;
  std::string rest;  // after the name: what a line says of its file
};

std::vector<Record> records_of(const std::string& file, size_t* bom) {
  const auto* data = reinterpret_cast<const uint8_t*>(file.data());
  *bom = description_bom_length(data, file.size());
  std::vector<Record> out;
  for (const DescriptionLine& line : parse_description_file(data, file.size())) {
    Record r;
    r.bytes = file.substr(line.start, line.end - line.start);
    if (line.error == LINE_OK) {
      r.name = file.substr(line.name_start, line.name_length);
      r.rest = file.substr(line.name_start + line.name_length, line.end - line.name_start - line.name_length);
      r.key = r.name;
      for (char& c : r.key) c = ascii_upper(c);
    }
    out.push_back(std::move(r));
  }
  return out;
}

// Each name's first record (a later one is a duplicate the rewrite dropped).
std::map<std::string, std::string> by_name(const std::vector<Record>& records) {
  std::map<std::string, std::string> out;
  for (const Record& r : records)
    if (!r.key.empty()) out.emplace(r.key, r.bytes);
  return out;
}

// The same for what each line says after its name.
std::map<std::string, std::string> rest_by_name(const std::vector<Record>& records) {
  std::map<std::string, std::string> out;
  for (const Record& r : records)
    if (!r.key.empty()) out.emplace(r.key, r.rest);
  return out;
}

bool ends_line(const std::string& text) { return text.empty() || text.back() == '\n'; }

}  // namespace

std::string merge_undone_lines(const std::string& before, const std::string& written, const std::string& now,
                               std::vector<std::string>* left) {
  size_t before_bom = 0;
  size_t written_bom = 0;
  size_t now_bom = 0;
  const std::vector<Record> old_records = records_of(before, &before_bom);
  const std::map<std::string, std::string> old_lines = by_name(old_records);
  const std::vector<Record> new_records = records_of(written, &written_bom);
  const std::map<std::string, std::string> new_lines = by_name(new_records);
  const std::vector<Record> now_records = records_of(now, &now_bom);

  // The names whose line kivo's rewrite made different.
  std::set<std::string> changed;
  for (const auto& [key, bytes] : old_lines) {
    auto found = new_lines.find(key);
    if (found == new_lines.end() || found->second != bytes) changed.insert(key);
  }
  for (const auto& [key, bytes] : new_lines)
    if (old_lines.find(key) == old_lines.end()) changed.insert(key);
  // Of those, the lines another program has changed since (or removed, or
  // written where kivo had removed one): theirs now, left as they are.  A
  // name written in another case is the same line.
  const std::map<std::string, std::string> new_rest = rest_by_name(new_records);
  const std::map<std::string, std::string> now_rest = rest_by_name(now_records);
  for (auto key = changed.begin(); key != changed.end();) {
    const auto in_new = new_rest.find(*key);
    const auto in_now = now_rest.find(*key);
    const bool as_written = in_new == new_rest.end()
                                ? in_now == now_rest.end()
                                : in_now != now_rest.end() && in_now->second == in_new->second;
    if (as_written) {
      ++key;
      continue;
    }
    if (left != nullptr) {
      for (const Record& r : now_records)
        if (r.key == *key) {
          left->push_back(r.name);
          break;
        }
      if (in_now == now_rest.end()) {
        for (const Record& r : new_records)
          if (r.key == *key) {
            left->push_back(r.name);
            break;
          }
      }
    }
    key = changed.erase(key);
  }

  std::string out = now.substr(0, now_bom);
  std::set<std::string> placed;
  for (const Record& r : now_records) {
    if (r.key.empty() || changed.count(r.key) == 0) {
      out += r.bytes;
      continue;
    }
    if (!placed.insert(r.key).second) continue;  // kivo's line once, not its duplicates
    auto old_line = old_lines.find(r.key);
    if (old_line != old_lines.end()) out += old_line->second;
  }
  // Lines the rewrite removed and nobody wrote since come back at the end,
  // in their old order, on a line of their own.
  const std::string line_end = now.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  for (const Record& r : old_records) {
    if (r.key.empty() || changed.count(r.key) == 0 || !placed.insert(r.key).second) continue;
    if (out.size() > now_bom && !ends_line(out)) out += line_end;
    out += old_lines.at(r.key);
  }
  return out;
}

}  // namespace kivo
