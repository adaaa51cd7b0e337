// One editor per field of the cursor line.  The main loop hands each key to
// the editor of the field the cursor is in; an editor sets the key to 0 when
// it consumes it.
#pragma once

#include <cstdint>

namespace kivo {

void command_editor(uint16_t& key);
void name_editor(uint16_t& key);
void extension_editor(uint16_t& key);
void attribute_editor(uint16_t& key);
void date_editor(uint16_t& key);
void time_editor(uint16_t& key);
void description_editor(uint16_t& key);

}  // namespace kivo
