// The arena is one zeroed block reserved at start-up.  A block this large is
// mapped lazily by the C library, so pages cost memory only once records are
// carved into them.
#include "core/arena.h"
#include "core/message_codes.h"

#include <cstdlib>
#include <cstring>

namespace kivo {

ArenaBounds arena;
uint8_t* arena_memory = nullptr;

namespace {

size_t arena_bytes = 0;

// Room for a directory of two million files (128 bytes an entry) with its
// sort table; untouched pages cost nothing, so the reserve can be generous.
constexpr uint32_t DEFAULT_ARENA_KIB = 256 * 1024;

uint32_t configured_kib() {
  const char* text = std::getenv("KIVO_MEMORY");
  // Digits only: strtoul would take "-1" for the largest number there is.
  if (text == nullptr || *text < '0' || *text > '9') return DEFAULT_ARENA_KIB;
  char* end = nullptr;
  unsigned long value = std::strtoul(text, &end, 10);
  if (end == text || *end != '\0') return DEFAULT_ARENA_KIB;
  // Above 4 GiB a 32-bit handle could no longer name every paragraph.
  if (value > 4UL * 1024 * 1024 - 1) value = 4UL * 1024 * 1024 - 1;
  return static_cast<uint32_t>(value);
}

}  // namespace

int create_arena() { return create_arena_paragraphs(configured_kib() * (1024 / PARAGRAPH)); }

int create_arena_paragraphs(uint32_t paragraphs) {
  release_arena();
  if (paragraphs < MIN_ARENA_PARAGRAPHS) return ERR_MINIMUM_MEMORY;
  size_t bytes = static_cast<size_t>(paragraphs) * PARAGRAPH;
  void* memory = std::calloc(bytes, 1);
  if (memory == nullptr) return ERR_MINIMUM_MEMORY;
  arena_memory = static_cast<uint8_t*>(memory);
  arena_bytes = bytes;
  arena.arena_base = 1;
  arena.arena_paragraphs = paragraphs;
  arena.mem_fnext = arena.arena_base;
  arena.arena_last = arena.arena_base + paragraphs - 1;
  return 0;
}

void release_arena() {
  std::free(arena_memory);
  arena_memory = nullptr;
  arena_bytes = 0;
  arena = ArenaBounds{};
}

Handle carve(uint32_t n) {
  if (arena_memory == nullptr) return 0;
  if (static_cast<uint64_t>(arena.mem_fnext) + n > arena.arena_last) return 0;
  Handle h = arena.mem_fnext;
  arena.mem_fnext += n;
  return h;
}

uint32_t free_paragraphs() {
  if (arena_memory == nullptr) return 0;
  return arena.arena_last - arena.mem_fnext + 1;
}

Handle scratch_start() { return arena.mem_fnext; }

uint8_t far_read_byte(Handle h, uint32_t offset) { return *far_pointer(h, offset); }

uint16_t far_read_word(Handle h, uint32_t offset) {
  uint16_t value;
  std::memcpy(&value, far_pointer(h, offset), sizeof value);
  return value;
}

void far_write_byte(Handle h, uint32_t offset, uint8_t value) { *far_pointer(h, offset) = value; }

void far_write_word(Handle h, uint32_t offset, uint16_t value) {
  std::memcpy(far_pointer(h, offset), &value, sizeof value);
}

void far_fill(Handle h, uint32_t offset, uint8_t value, uint32_t n) {
  std::memset(far_pointer(h, offset), value, n);
}

void far_copy(Handle dst, uint32_t dst_off, Handle src, uint32_t src_off, uint32_t n) {
  std::memmove(far_pointer(dst, dst_off), far_pointer(src, src_off), n);
}

void far_copy_to_near(void* dst, Handle src, uint32_t src_off, uint32_t n) {
  std::memmove(dst, far_pointer(src, src_off), n);
}

void far_copy_from_near(Handle dst, uint32_t dst_off, const void* src, uint32_t n) {
  std::memmove(far_pointer(dst, dst_off), src, n);
}

}  // namespace kivo
