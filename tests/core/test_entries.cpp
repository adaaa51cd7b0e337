// File entries and command records: list links, the exact release and reuse
// order of the free stacks, walking and counting, and exhaustion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/entries.h"
#include "core/message_codes.h"
#include "core/state.h"
#include "support/fixture.h"

namespace kivo {
namespace {

// The tests drive the entry list of the current level through its public calls and compare whole
// orders of handles, not single links. Entries are made, released and made again; the order in
// which handles come back shows how the free stacks work, and walks in both directions show that
// next and prev agree. Each fixture test starts from a fresh state and gives the arena back
// afterwards, so handles must not be kept from one test to another. The exhaustion test stands
// outside the fixture because it needs an arena of its own size.
class EntriesTest : public ::testing::Test {
 protected:
  void SetUp() override { test::fresh_state(backend_); }
  void TearDown() override { release_arena(); }

  Level& level() { return *level_stack.current_level; }

  std::vector<Handle> make(int n) {
    std::vector<Handle> v;
    // A failed allocation would be stored as 0, so n has to fit the arena.
    for (int i = 0; i < n; ++i) v.push_back(allocate_entry(level()));
    return v;
  }

  std::vector<Handle> forward_walk() {
    std::vector<Handle> v;
    for (Handle e = level().first_entry; e != 0; e = next_entry(e)) v.push_back(e);
    return v;
  }

  std::vector<Handle> backward_walk() {
    std::vector<Handle> v;
    // Inserting at the front turns the backward walk into list order, so the result compares
    // directly with forward_walk.
    for (Handle e = level().last_entry; e != 0; e = prev_entry(e)) v.insert(v.begin(), e);
    return v;
  }

  HeadlessBackend backend_;
};

TEST_F(EntriesTest, AllocatedEntriesFormADoublyLinkedList) {
  auto e = make(4);
  EXPECT_EQ(level().first_entry, e[0]);
  EXPECT_EQ(level().last_entry, e[3]);
  EXPECT_EQ(forward_walk(), e);
  EXPECT_EQ(backward_walk(), e);
  EXPECT_EQ(prev_entry(e[0]), 0u);
  EXPECT_EQ(next_entry(e[3]), 0u);
  // Handle 0 is accepted and gives 0, so stepping past an end is harmless.
  EXPECT_EQ(next_entry(0), 0u);
  EXPECT_EQ(prev_entry(0), 0u);
}

TEST_F(EntriesTest, ReleasingTheWholeListEmptiesIt) {
  auto e = make(3);
  release_entries(e.front(), e.back(), level());
  EXPECT_EQ(level().first_entry, 0u);
  EXPECT_EQ(level().last_entry, 0u);
}

TEST_F(EntriesTest, ReleasingAMiddleRunRelinksItsNeighbours) {
  auto e = make(5);
  release_entries(e[1], e[3], level());
  EXPECT_EQ(forward_walk(), (std::vector<Handle>{e[0], e[4]}));
  // The second walk is needed because e[0].next and e[4].prev are separate links, and either could
  // be left pointing into the released run.
  EXPECT_EQ(backward_walk(), (std::vector<Handle>{e[0], e[4]}));
}

TEST_F(EntriesTest, ReuseTakesTheLastReleasedEntryFirstThenItsPredecessors) {
  auto e = make(6);
  release_entries(e[1], e[3], level());  // the run b = e[1] ... e[3]
  // Popping yields the run's last entry, then the entries before it.
  EXPECT_EQ(allocate_entry(level()), e[3]);
  EXPECT_EQ(allocate_entry(level()), e[2]);
  EXPECT_EQ(allocate_entry(level()), e[1]);
  // The stack is empty again: the next one is carved fresh.
  Handle fresh = allocate_entry(level());
  EXPECT_NE(fresh, e[1]);
  // Carving moves upwards through the arena, so a fresh entry has a higher handle than the six
  // made before it.
  EXPECT_GT(fresh, e[5]);
  // Reused entries join at the tail and do not return to their former places.
  EXPECT_EQ(forward_walk(), (std::vector<Handle>{e[0], e[4], e[5], e[3], e[2], e[1], fresh}));
}

TEST_F(EntriesTest, OlderRunsComeAfterNewerOnesOnTheStack) {
  auto e = make(4);
  release_entries(e[0], e[0], level());
  // The stack now holds e[0] below the run e[2], e[3], while e[1] stays in the list.
  release_entries(e[2], e[3], level());
  EXPECT_EQ(allocate_entry(level()), e[3]);
  EXPECT_EQ(allocate_entry(level()), e[2]);
  EXPECT_EQ(allocate_entry(level()), e[0]);
}

TEST_F(EntriesTest, AReusedEntryComesBackCleared) {
  auto e = make(1);
  FileEntry& dirty = entry_at(e[0]);
  std::memcpy(dirty.name, "DIRTY", 6);
  dirty.message = ERR_NO_FILES_SELECTED;
  dirty.repaint = 1;
  dirty.batch_next = 99;
  release_entries(e[0], e[0], level());
  Handle again = allocate_entry(level());
  ASSERT_EQ(again, e[0]);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&entry_at(again));
  for (size_t k = 0; k < FILE_ENTRY_CLEARED; ++k) {
    // The bytes of prev are left out of the zero check, since allocation sets it as a link.
    if (k >= offsetof(FileEntry, prev) && k < offsetof(FileEntry, prev) + sizeof(Handle)) continue;
    ASSERT_EQ(bytes[k], 0) << "byte " << k;
  }
}

TEST_F(EntriesTest, NothingHappensWhenEitherEndOfTheRunIsZero) {
  auto e = make(2);
  release_entries(0, e[1], level());
  release_entries(e[0], 0, level());
  EXPECT_EQ(forward_walk(), e);
}

TEST_F(EntriesTest, StepsAndPositions) {
  auto e = make(5);
  EXPECT_EQ(step_forward(e[0], 0), e[0]);
  EXPECT_EQ(step_forward(e[0], 4), e[4]);
  // Four steps reach e[4], the last of five entries; the fifth runs off the end and gives 0.
  EXPECT_EQ(step_forward(e[0], 5), 0u) << "the list ends first";
  EXPECT_EQ(step_back(e[0], 1), 0u);
  EXPECT_EQ(step_back(e[4], 2), e[2]);
  EXPECT_EQ(step_forward(0, 0), 0u);
  // Positions count from 1, so an entry is at position 1 from itself.
  EXPECT_EQ(position_of(e[0], e[0]), 1u);
  EXPECT_EQ(position_of(e[0], e[3]), 4u);
  // From e[2] the walk passes e[2], e[3] and e[4], so the answer is 3 + 1 = 4.
  EXPECT_EQ(position_of(e[2], e[0]), 4u) << "not reachable: entries from first to the end + 1";
  EXPECT_EQ(position_of(0, e[0]), 0u);
  EXPECT_EQ(position_of(e[0], 0), 0u);
}

// The places position_of remembers must never outlive the links they were
// found on: after every kind of change, and from either start it is asked
// from, each answer is the one a walk from first gives.
TEST_F(EntriesTest, RememberedPositionsFollowEveryChangeOfTheLinks) {
  auto e = make(400);
  // The reference remembers nothing and follows the rule of position_of: 1 for first itself, and
  // the entry count plus 1 for a target it cannot reach.
  auto walk = [](Handle first, Handle target) {
    uint32_t n = 1;
    Handle h = first;
    for (; h != 0 && h != target; h = entry_at(h).next) ++n;
    return n;
  };
  auto check_around = [&](const char* after) {
    const Handle first = level().first_entry;
    // Starting at index 150 puts target 5 behind the start. On the fresh list of 400 that is
    // unreachable, and both sides must give 250 + 1 = 251.
    const Handle top = step_forward(first, 150);
    // Far, then near, ahead and back, from the first entry and from a "top".
    for (uint32_t i : {300u, 301u, 299u, 250u, 380u, 5u, 399u, 200u, 201u}) {
      const Handle target = step_forward(first, i);
      // Once three entries are released the list has 397, so index 399 no longer exists and is
      // skipped.
      if (target == 0) continue;
      ASSERT_EQ(position_of(first, target), walk(first, target)) << after << ", entry " << i;
      ASSERT_EQ(position_of(top, target), walk(top, target)) << after << ", entry " << i << " from the top";
    }
  };
  check_around("a fresh list");
  // An entry before the remembered ones leaves: every place after it moves.
  release_entries(e[10], e[12], level());
  check_around("three entries released");
  allocate_entry(level());
  check_around("one added at the end");
  // Relinked in reverse, as a sort would.
  std::vector<Handle> order;
  // The handles are collected before any link is written, because the loop below overwrites the
  // prev links this walk follows.
  for (Handle h = level().last_entry; h != 0; h = entry_at(h).prev) order.push_back(h);
  Handle prev = 0;
  for (Handle h : order) {
    entry_at(h).prev = prev;
    if (prev != 0) entry_at(prev).next = h;
    prev = h;
  }
  // The old first entry is now last, but its next still names its old neighbour, which now
  // precedes it; without this line a forward walk would circle forever.
  entry_at(prev).next = 0;
  level().first_entry = order.front();
  level().last_entry = prev;
  // These links were written by hand, so the version has to be raised here for remembered
  // positions to be dropped.
  ++entry_links_version;
  check_around("the list reversed");
}

TEST_F(EntriesTest, NewCommandRecordIs124BlanksAndATerminator) {
  auto e = make(1);
  Handle r = get_command_record(e[0], level());
  ASSERT_NE(r, 0u);
  const CommandRecord& c = command_at(r);
  EXPECT_EQ(c.marker, 1);
  EXPECT_EQ(std::string(c.text, sizeof c.text), std::string(124, ' '));
  EXPECT_EQ(c.terminator, 0);
  EXPECT_EQ(entry_at(e[0]).command_record, r);
  EXPECT_EQ(entry_at(e[0]).repaint, 1);
  EXPECT_EQ(get_command_record(e[0], level()), r) << "an existing record is returned as it is";
}

TEST_F(EntriesTest, CommandRecordsListPerLevelAndReuseTheLastReleased) {
  auto e = make(3);
  Handle r0 = get_command_record(e[0], level());
  Handle r1 = get_command_record(e[1], level());
  Handle r2 = get_command_record(e[2], level());
  EXPECT_EQ(level().first_command_record, r0);
  EXPECT_EQ(level().last_command_record, r2);
  release_command_record(e[1], level());
  EXPECT_EQ(entry_at(e[1]).command_record, 0u);
  EXPECT_EQ(next_command_record(r0), r2);
  EXPECT_EQ(prev_command_record(r2), r0);
  release_command_record(e[0], level());
  EXPECT_EQ(level().first_command_record, r2);
  // The last released record is reused first.
  EXPECT_EQ(get_command_record(e[1], level()), r0);
  EXPECT_EQ(get_command_record(e[0], level()), r1);
  release_command_record(0, level());  // no entry: nothing happens
}

TEST_F(EntriesTest, ReleasingEntriesReleasesTheirCommandRecords) {
  auto e = make(2);
  Handle r = get_command_record(e[1], level());
  release_entries(e[0], e[1], level());
  EXPECT_EQ(level().first_command_record, 0u);
  EXPECT_EQ(level().last_command_record, 0u);
  Handle other = allocate_entry(level());
  EXPECT_EQ(entry_at(other).command_record, 0u);
  // The record went onto its own free stack when its entry was released, so the next request gets
  // it back.
  EXPECT_EQ(get_command_record(other, level()), r);
}

TEST_F(EntriesTest, SetEntryMessageMarksTheLineAndReturnsTheCode) {
  auto e = make(1);
  // Cleared first, so that the 1 checked below can only come from set_entry_message.
  entry_at(e[0]).repaint = 0;
  EXPECT_EQ(set_entry_message(e[0], ERR_NO_FILES_SELECTED), ERR_NO_FILES_SELECTED);
  EXPECT_EQ(entry_at(e[0]).message, ERR_NO_FILES_SELECTED);
  EXPECT_EQ(entry_at(e[0]).repaint, 1);
}

TEST_F(EntriesTest, SetEntryMessageOnAnEmptyLevelChangesNothing) {
  // The current level stays empty while this separate level owns the entry. The code is still
  // returned, but the entry is not touched.
  Level other{};
  Handle e = allocate_entry(other);  // an entry that is not in the current level
  EXPECT_EQ(set_entry_message(e, ERR_PROFILE_ERRORS), ERR_PROFILE_ERRORS);
  EXPECT_EQ(entry_at(e).message, 0);
  EXPECT_EQ(entry_at(e).repaint, 0);
}

TEST(EntriesExhaustion, AllocationFailsCleanlyWhenTheArenaIsFull) {
  HeadlessBackend backend;
  test::fresh_state(backend, 4096);
  int entries = 0;
  while (allocate_entry(*level_stack.current_level) != 0) ++entries;
  // 4096 paragraphs hold 511 entries of 8: the last paragraph is never carved.
  EXPECT_EQ(entries, 511);
  Handle last = level_stack.current_level->last_entry;
  // The 511 entries use 4088 paragraphs, leaving 8, of which 7 can be carved. That is 112 bytes,
  // less than the 124 of a record's text alone, so the request gives 0 and leaves its message on
  // the entry.
  EXPECT_EQ(get_command_record(last, *level_stack.current_level), 0u);
  EXPECT_EQ(entry_at(last).message, ERR_NO_MEMORY);
  release_arena();
}

}  // namespace
}  // namespace kivo
