// The long-name view's host names: names shared with the block that keeps
// them (no copy), edited and settled names in the pool, and the blocks held
// exactly as long as an entry refers to them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/entries.h"
#include "core/host_names.h"
#include "core/state.h"
#include "support/fixture.h"

namespace kivo {
namespace {

// Names of every kind of byte: plain, invalid UTF-8, control bytes, UTF-8,
// the longest a host name can be.
const std::vector<std::string> NAMES = {
    "a",
    "bad\xFF\xFE.bin",
    "ctl\x01\x1B\x7F.txt",
    "K\xC3\xB6ln \xE8\x8A\xB1.jpg",
    std::string(255, 'x'),
    "IMG_20261224_101010.jpg",
};

// A block laid out as a directory table lays its records: a byte of its own
// before each record's length byte.
struct Block {
  std::shared_ptr<std::vector<uint8_t>> bytes = std::make_shared<std::vector<uint8_t>>();
  std::vector<uint32_t> at;
  explicit Block(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      bytes->push_back(0x55);
      at.push_back(static_cast<uint32_t>(bytes->size()));
      bytes->push_back(static_cast<uint8_t>(name.size()));
      bytes->insert(bytes->end(), name.begin(), name.end());
    }
  }
  SharedNames names() const { return SharedNames{bytes, bytes->data(), bytes->size()}; }
};

class HostNamesTest : public ::testing::Test {
 protected:
  void SetUp() override { test::fresh_state(backend_); }
  void TearDown() override { release_arena(); }

  Level& level() { return *level_stack.current_level; }

  // One entry per name of the block, sharing it.
  std::vector<Handle> share_all(const Block& block) {
    std::vector<Handle> out;
    for (uint32_t at : block.at) {
      Handle h = allocate_entry(level());
      share_host_name(entry_at(h), block.names(), at);
      out.push_back(h);
    }
    return out;
  }

  HeadlessBackend backend_;
};

TEST_F(HostNamesTest, SharedNamesReadBackByteForByteWithoutACopy) {
  Block block(NAMES);
  std::vector<Handle> entries = share_all(block);
  for (size_t i = 0; i < NAMES.size(); ++i) {
    EXPECT_EQ(host_name_of(entry_at(entries[i])), NAMES[i]);
    EXPECT_EQ(host_disk_name_of(entry_at(entries[i])), NAMES[i]);
  }
  EXPECT_EQ(host_name_pool_bytes(nullptr), 0u);
  EXPECT_EQ(shared_host_name_blocks(), 1u);
}

TEST_F(HostNamesTest, AnEditedSharedNameKeepsItsNameOnDiskUntilSettled) {
  Block block(NAMES);
  std::vector<Handle> entries = share_all(block);
  FileEntry& e = entry_at(entries[1]);
  set_host_name(e, "renamed.bin");
  EXPECT_EQ(host_name_of(e), "renamed.bin");
  EXPECT_EQ(host_disk_name_of(e), NAMES[1]);
  // Edited again from its own text: still the same name on disk.
  set_host_name(e, std::string(host_name_of(e)) + "2");
  EXPECT_EQ(host_name_of(e), "renamed.bin2");
  EXPECT_EQ(host_disk_name_of(e), NAMES[1]);
  host_name_settled(e, "renamed.bin2");
  EXPECT_EQ(host_disk_name_of(e), "renamed.bin2");
  // The block itself is unchanged, and the others still read from it.
  EXPECT_EQ(host_name_of(entry_at(entries[2])), NAMES[2]);
  EXPECT_EQ((*block.bytes)[block.at[1] + 1], 'b');
}

TEST_F(HostNamesTest, ABlockIsHeldUntilTheLastEntryReferringToItIsReleased) {
  std::weak_ptr<std::vector<uint8_t>> first_bytes;
  std::weak_ptr<std::vector<uint8_t>> second_bytes;
  std::vector<Handle> first_entries;
  std::vector<Handle> second_entries;
  {
    Block first(NAMES);
    Block second({"one", "two", "three"});
    first_bytes = first.bytes;
    second_bytes = second.bytes;
    first_entries = share_all(first);
    second_entries = share_all(second);
  }
  EXPECT_EQ(shared_host_name_blocks(), 2u);
  // All of the first block's entries but one: still held.
  release_entries(first_entries[0], first_entries[NAMES.size() - 2], level());
  EXPECT_FALSE(first_bytes.expired());
  EXPECT_EQ(host_name_of(entry_at(first_entries.back())), NAMES.back());
  // An edit moves the last one's name into the pool: nothing refers to the
  // first block any more.
  set_host_name(entry_at(first_entries.back()), "own.jpg");
  compact_host_names();
  EXPECT_TRUE(first_bytes.expired());
  EXPECT_EQ(host_disk_name_of(entry_at(first_entries.back())), NAMES.back());
  // The second block's names read as before.
  EXPECT_EQ(host_name_of(entry_at(second_entries[0])), "one");
  EXPECT_EQ(host_name_of(entry_at(second_entries[2])), "three");
  EXPECT_FALSE(second_bytes.expired());
  release_entries(second_entries.front(), second_entries.back(), level());
  EXPECT_TRUE(second_bytes.expired());
  EXPECT_EQ(shared_host_name_blocks(), 0u);
  // A block shared afresh once none is held reads right too.
  Block third({"three", "four"});
  std::vector<Handle> third_entries = share_all(third);
  EXPECT_EQ(host_name_of(entry_at(third_entries[1])), "four");
}

TEST_F(HostNamesTest, TheStateResetLetsEveryBlockGo) {
  std::weak_ptr<std::vector<uint8_t>> bytes;
  {
    Block block(NAMES);
    bytes = block.bytes;
    share_all(block);
  }
  reset_host_names();
  EXPECT_TRUE(bytes.expired());
  EXPECT_EQ(shared_host_name_blocks(), 0u);
}

}  // namespace
}  // namespace kivo
