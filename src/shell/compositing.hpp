#pragma once

namespace brindlex::shell {

// True when the machine has a GPU that WebKit's compositing can use (not a software rasteriser).
bool machine_has_gpu_renderer();

} // namespace brindlex::shell
