// The arena: its minimum size, carving that never takes the last paragraph,
// free-space accounting, and far-memory access across paragraph boundaries.
#include <gtest/gtest.h>

#include <cstring>

#include "core/arena.h"
#include "core/message_codes.h"
#include "core/records.h"
#include "support/fixture.h"

namespace kivo {
namespace {

class ArenaTest : public ::testing::Test {
 protected:
  void TearDown() override { release_arena(); }
};

TEST_F(ArenaTest, StartsWithExactly4096ParagraphsAndRefuses4095) {
  EXPECT_EQ(create_arena_paragraphs(4095), ERR_MINIMUM_MEMORY);
  EXPECT_EQ(free_paragraphs(), 0u);
  EXPECT_EQ(create_arena_paragraphs(4096), 0);
  EXPECT_EQ(free_paragraphs(), 4096u);
  EXPECT_EQ(arena.arena_last - arena.arena_base + 1, 4096u);
}

TEST_F(ArenaTest, SizeComesFromKivoMemoryInKibibytes) {
  struct Case {
    const char* value;
    int result;
    uint32_t paragraphs;
  };
  const Case cases[] = {
      {"63", -26, 0},
      {"64", 0, 4096},
      {"1024", 0, 65536},
      {"", 0, 256u * 1024 * 64},      // unset or empty: 256 MiB
      {"lots", 0, 256u * 1024 * 64},  // not a number: the default
      {"-1", 0, 256u * 1024 * 64},    // nor is a negative one
      {" -64", 0, 256u * 1024 * 64},
  };
  for (const Case& c : cases) {
    test::ScopedEnv env("KIVO_MEMORY", c.value);
    EXPECT_EQ(create_arena(), c.result) << "KIVO_MEMORY=" << c.value;
    EXPECT_EQ(arena.arena_paragraphs, c.paragraphs) << "KIVO_MEMORY=" << c.value;
  }
}

// A directory of a million files must fit the default arena: every entry,
// then the sort table of one 32-bit handle per entry in the free space left.
TEST_F(ArenaTest, DefaultHoldsAMillionEntriesAndTheirSortTable) {
  test::ScopedEnv env("KIVO_MEMORY", "");
  ASSERT_EQ(create_arena(), 0);
  constexpr uint32_t ENTRIES = 1000000;
  for (uint32_t i = 0; i < ENTRIES; ++i) ASSERT_NE(carve(DIR_PARA), 0u) << "entry " << i;
  EXPECT_GE(free_paragraphs(), ENTRIES * sizeof(Handle) / PARAGRAPH + 1);
}

TEST_F(ArenaTest, CarvingNeverTakesTheLastParagraph) {
  ASSERT_EQ(create_arena_paragraphs(4096), 0);
  // 4096 paragraphs: carving 4095 leaves mem_fnext == arena_last.
  Handle first = carve(4000);
  EXPECT_EQ(first, arena.arena_base);
  Handle second = carve(95);
  EXPECT_EQ(second, arena.arena_base + 4000);
  EXPECT_EQ(free_paragraphs(), 1u) << "the last paragraph still counts as free";
  EXPECT_EQ(carve(1), 0u) << "mem_fnext + 1 would exceed arena_last";
  EXPECT_EQ(free_paragraphs(), 1u);
  EXPECT_EQ(scratch_start(), arena.mem_fnext);
}

TEST_F(ArenaTest, CarvedBlocksAreDistinctAndZeroed) {
  ASSERT_EQ(create_arena_paragraphs(4096), 0);
  Handle a = carve(8);
  Handle b = carve(8);
  EXPECT_EQ(b - a, 8u);
  for (uint32_t k = 0; k < 128; ++k) ASSERT_EQ(far_read_byte(a, k), 0) << k;
}

TEST_F(ArenaTest, FarAccessCarriesIntoFollowingParagraphs) {
  ASSERT_EQ(create_arena_paragraphs(4096), 0);
  Handle h = carve(4);
  far_write_word(h, 15, 0xBEEF);  // straddles paragraphs h and h + 1
  EXPECT_EQ(far_read_byte(h, 15), 0xEF);
  EXPECT_EQ(far_read_byte(h + 1, 0), 0xBE);
  EXPECT_EQ(far_read_word(h + 1, 0) & 0xFF, 0xBE);
  far_fill(h, 30, 'x', 4);
  EXPECT_EQ(far_read_byte(h + 1, 14), 'x');
  EXPECT_EQ(far_read_byte(h + 2, 1), 'x');
  EXPECT_EQ(far_read_byte(h + 2, 2), 0);
}

TEST_F(ArenaTest, FarCopyHandlesOverlapLikeAMemoryMove) {
  ASSERT_EQ(create_arena_paragraphs(4096), 0);
  Handle h = carve(2);
  const char text[] = "abcdefgh";
  far_copy_from_near(h, 0, text, 8);
  far_copy(h, 2, h, 0, 8);  // forward overlap
  char out[11] = {};
  far_copy_to_near(out, h, 0, 10);
  EXPECT_STREQ(out, "ababcdefgh");
  far_copy(h, 0, h, 2, 8);  // backward overlap
  far_copy_to_near(out, h, 0, 8);
  out[8] = 0;
  EXPECT_STREQ(out, "abcdefgh");
}

}  // namespace
}  // namespace kivo
