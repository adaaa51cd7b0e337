// Wildcard patterns over host names: time bounded by pattern times name
// whatever the stars, and exactly the meaning of the plain recursive
// matcher (every split at every star) that was the definition before, on
// many random patterns and names made of the pieces that matter: case,
// combining accents, CJK, bytes that are not UTF-8, controls, characters
// that fold onto ASCII letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "core/utf8_text.h"

namespace kivo {
namespace {

bool folded_equal(std::string_view a, std::string_view b) {
  auto next = [](std::string_view& s) -> int64_t {
    char32_t c = 0;
    int n = utf8_decode(s, c);
    if (n == 0) {
      int64_t byte = static_cast<uint8_t>(s[0]);
      s.remove_prefix(1);
      return byte - 256;
    }
    s.remove_prefix(static_cast<size_t>(n));
    return utf8_fold_case(c);
  };
  while (!a.empty() && !b.empty())
    if (next(a) != next(b)) return false;
  return a.empty() && b.empty();
}

// The definition: a star tries every split of the rest.  Exponential in
// the stars, so only for small inputs.
bool reference_match(std::string_view pattern, std::string_view text) {
  while (!pattern.empty()) {
    if (pattern[0] == '*') {
      while (!pattern.empty() && pattern[0] == '*') pattern.remove_prefix(1);
      if (pattern.empty()) return true;
      for (;;) {
        if (reference_match(pattern, text)) return true;
        if (text.empty()) return false;
        text.remove_prefix(utf8_next_grapheme(text).length);
      }
    }
    if (text.empty()) return false;
    Grapheme t = utf8_next_grapheme(text);
    if (pattern[0] == '?') {
      pattern.remove_prefix(1);
    } else {
      Grapheme p = utf8_next_grapheme(pattern);
      if (!folded_equal(pattern.substr(0, p.length), text.substr(0, t.length))) return false;
      pattern.remove_prefix(p.length);
    }
    text.remove_prefix(t.length);
  }
  return text.empty();
}

// Seconds of the fastest of a few runs, so that one preemption does not
// decide.
double fastest_seconds(const std::string& pattern, const std::string& name, bool* result) {
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    auto start = std::chrono::steady_clock::now();
    *result = utf8_glob_match(pattern, name);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

std::string repeat(const std::string& piece, size_t bytes) {
  std::string out;
  while (out.size() + piece.size() <= bytes) out += piece;
  return out;
}

TEST(Glob, PathologicalPatternsAgainstA255ByteNameAreQuick) {
  const std::string a255(255, 'a');
  const std::string accented = repeat("\xC3\xA9", 254) + "x";  // é, 2 bytes each
  const std::string combining = repeat("e\xCC\x81", 255);      // e and an accent: one character
  const std::string cjk = repeat("\xE6\x97\xA5", 255);         // 日, 3 bytes each
  const std::string photo = repeat("IMG_20261224_101010_", 251) + ".jpg";
  struct Case {
    std::string pattern;
    const std::string* name;
    bool matches;
  } cases[] = {
      {"*a*a*a*q", &a255, false},
      {"*a*a*a*a*q", &a255, false},
      {"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*q", &a255, false},
      {"*a*a*a*a*a*", &a255, true},
      {"a*a*a*a*a*a", &a255, true},
      {"*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*b", &a255, false},
      {"*" + std::string(60, 'a') + "b", &a255, false},
      {"*" + std::string(60, 'A'), &a255, true},
      {"*\xC3\xA9*\xC3\xA9*\xC3\xA9*\xC3\xA9*\xC3\xA9*q", &accented, false},
      {"*\xC3\x89*\xC3\x89*\xC3\x89*\xC3\x89*x", &accented, true},  // É folds onto é
      {"*e\xCC\x81*e\xCC\x81*e\xCC\x81*e\xCC\x81*e*", &combining, false},
      {"*?*?*?*?*?*?*?*?*?*?*?*q", &combining, false},
      {"*\xE6\x97\xA5*\xE6\x97\xA5*\xE6\x97\xA5*\xE6\x97\xA5*\xE6\x97\xA5*a", &cjk, false},
      {"*_*_*_*_*_*_*_*_*_*_*_*_*_*_*_*_*_*_*_*_*_*_*_*_*_*_*_*_*_*_*.png", &photo, false},
      {"*.jpg", &photo, true},
  };
  for (const Case& c : cases) {
    ASSERT_LE(c.name->size(), 255u);
    SCOPED_TRACE(c.pattern);
    bool result = !c.matches;
    const double seconds = fastest_seconds(c.pattern, *c.name, &result);
    EXPECT_EQ(result, c.matches);
    EXPECT_LT(seconds, 0.001) << "a match that should take microseconds took " << seconds << " s";
  }
}

TEST(Glob, TheQuickFormsKeepTheMeaning) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  } cases[] = {
      {"*.jpg", "IMG_20261224_101010.jpg", true},
      {"*.JPG", "img.jpg", true},
      {"*.jpg", ".jpg", true},
      {"*.jpg", "jpg", false},
      {"*.jpg", "", false},
      {"*.jpk", "x.jp\xE2\x84\xAA", true},   // the Kelvin sign folds onto k
      {"*.jpg", "x.jpg\xCC\x81", false},     // g and an accent are one other character
      {"*.jpg", "x\xCC\x81.jpg", true},      // the accent ends before the dot
      {"*.jpg", "\xE0\xB5\x8E.jpg", false},  // a prepended letter takes the dot with it
      {"*jpg", "\xE0\xB5\x8E.jpg", true},
      {"*.txt", "a\r.txt", true},  // a control is a unit of its own
      {"*.txt", "a\xFF.txt", true},
      {"*?.txt", "\xFF.txt", true},
      {"IMG_2026*", "img_20261224_101010.jpg", true},
      {"IMG_2026*.jpg", "IMG_20261224_101010.jpeg", false},
      {"*_*_*.jpg", "IMG_20261224_101010.jpg", true},
      {"*1010?0.jpg", "IMG_20261224_101010.jpg", true},
      {"**", "", true},
      {"*?", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_glob_match(c.pattern, c.text), c.matches) << c.pattern << " / " << c.text;
    EXPECT_EQ(reference_match(c.pattern, c.text), c.matches) << "reference: " << c.pattern << " / " << c.text;
  }
}

TEST(Glob, AgreesWithEverySplitOnRandomInputs) {
  // Pieces that each test a rule: case, a dot, both wildcards, é in one code
  // point and as e with an accent, a lone accent, CJK, a byte that is not
  // UTF-8, controls (CR LF among them), the Kelvin sign and dotted capital
  // I (they fold onto ASCII letters), a prepended letter.
  const std::vector<std::string> pieces = {
      "a",
      "A",
      "b",
      "k",
      "K",
      ".",
      "*",
      "*",
      "?",
      "\xC3\xA9",
      "\xC3\x89",
      "e",
      "E",
      "\xCC\x81",
      "\xE6\x97\xA5",
      "\xFF",
      "\x01",
      "\r",
      "\n",
      "i",
      "\xC4\xB0",
      "\xE2\x84\xAA",
      "\xE0\xB5\x8E",
      "g",
  };
  std::mt19937 random(2026);
  std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 9);
  auto make = [&](bool wildcards) {
    std::string s;
    for (int n = length(random); n > 0; --n) {
      const std::string& p = pieces[piece(random)];
      if (!wildcards && (p == "*" || p == "?")) continue;
      s += p;
    }
    return s;
  };
  int matched = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string pattern = make(true);
    // Every other name is the pattern with its wildcards filled in, so that
    // matches are common and not only mismatches are compared.
    std::string text;
    if (i % 2 == 0) {
      for (char c : pattern) {
        if (c == '*') {
          text += make(false);
        } else if (c == '?') {
          text += pieces[piece(random) % 4];
        } else {
          text += c;
        }
      }
    } else {
      text = make(false);
    }
    const bool want = reference_match(pattern, text);
    matched += want;
    ASSERT_EQ(utf8_glob_match(pattern, text), want) << "pattern [" << pattern << "] name [" << text << "]";
  }
  // Both outcomes were tried, many times.
  EXPECT_GT(matched, 2000);
  EXPECT_LT(matched, 18000);
}

}  // namespace
}  // namespace kivo
