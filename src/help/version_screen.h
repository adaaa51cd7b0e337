// The framed version screen shown once at start-up.
#pragma once

namespace kivo {

void show_version_screen();

}  // namespace kivo
