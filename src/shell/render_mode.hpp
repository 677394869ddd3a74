#pragma once
// How the windows are painted: decided once at start-up.

namespace velto::shell {

// Whether this machine paints without a GPU: Mesa told to render in software,
// no render node, or a software renderer behind the one there is. WebKit then
// composites every frame in software GL and redoes every glass blur, which
// costs more than it shows; such a machine is better served painting without
// compositing.
bool renders_without_gpu();

} // namespace velto::shell
