// Placeholder: lists keep their reading order until sorting lands.
#include "lists/sort.h"

namespace kivo {

void sort_list() {}

}  // namespace kivo
