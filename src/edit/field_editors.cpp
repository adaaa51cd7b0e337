// Placeholder until the field editors land: keys are ignored.
#include "edit/field_editors.h"

namespace kivo {

void command_editor(uint16_t&) {}
void name_editor(uint16_t&) {}
void extension_editor(uint16_t&) {}
void attribute_editor(uint16_t&) {}
void date_editor(uint16_t&) {}
void time_editor(uint16_t&) {}
void description_editor(uint16_t&) {}

}  // namespace kivo
