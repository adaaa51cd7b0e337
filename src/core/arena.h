// The arena: one contiguous block of 16-byte paragraphs from which every file
// entry and command record is carved.  Records never move; released records go
// onto the free stacks of the list layer and are reused, never given back.
//
// A handle is the paragraph's index from the start of the arena plus one, so
// that 0 keeps meaning "none".  Handles are 32-bit so that a list can hold
// hundreds of thousands of entries.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kivo {

using Handle = uint32_t;

constexpr int PARAGRAPH = 16;
constexpr uint32_t MIN_ARENA_PARAGRAPHS = 4096;  // 64 KiB

// Where the arena lies and how far it is carved; all 0 while there is none.
struct ArenaBounds {
  Handle arena_base = 0;          // first paragraph (always 1)
  uint32_t arena_paragraphs = 0;  // size of the arena in paragraphs
  Handle mem_fnext = 0;           // next free paragraph
  Handle arena_last = 0;          // last paragraph
};
extern ArenaBounds arena;

// Sizes the arena from KIVO_MEMORY (KiB; default 256 MiB) and reserves it
// without touching it.  Returns 0, or ERR_MINIMUM_MEMORY with fewer than 4096
// paragraphs.
int create_arena();
// The same with an explicit size, for tests.
int create_arena_paragraphs(uint32_t paragraphs);
void release_arena();

// Returns the handle of n fresh paragraphs, or 0 when mem_fnext + n would
// pass arena_last (so the last paragraph is never carved).
Handle carve(uint32_t n);
uint32_t free_paragraphs();
Handle scratch_start();

// The arena's first byte (null while there is none); far_pointer's alone.
extern uint8_t* arena_memory;

// Far memory: byte k of a record is at (handle, k).  Offsets may run past one
// paragraph; they simply carry into the following ones.  Inline: a walk
// along a list's links takes one for every entry.
inline uint8_t* far_pointer(Handle h, uint32_t offset = 0) {
  return arena_memory + static_cast<size_t>(h - arena.arena_base) * PARAGRAPH + offset;
}
uint8_t far_read_byte(Handle h, uint32_t offset);
uint16_t far_read_word(Handle h, uint32_t offset);
void far_write_byte(Handle h, uint32_t offset, uint8_t value);
void far_write_word(Handle h, uint32_t offset, uint16_t value);
void far_fill(Handle h, uint32_t offset, uint8_t value, uint32_t n);
// Memory move between far addresses (overlap handled); near overloads below.
void far_copy(Handle dst, uint32_t dst_off, Handle src, uint32_t src_off, uint32_t n);
void far_copy_to_near(void* dst, Handle src, uint32_t src_off, uint32_t n);
void far_copy_from_near(Handle dst, uint32_t dst_off, const void* src, uint32_t n);

// Typed view of a carved record.
template <typename T>
T& far_record(Handle h) {
  return *reinterpret_cast<T*>(far_pointer(h));
}

}  // namespace kivo
