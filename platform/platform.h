// Start of the platform layer: signal handlers, the local screen sized for the console.
#pragma once

namespace platform {

// Run once before anything else.
void Init();

}  // namespace platform
