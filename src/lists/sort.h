// Sorting a level's list by its sort key.
#pragma once

namespace kivo {

void sort_list();

}  // namespace kivo
