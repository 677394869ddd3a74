#pragma once
// WebKit's DMA-BUF renderer shows blank windows with the NVIDIA driver on X11;
// turn it off there, as other WebKitGTK programs do. Must run before GTK starts.
namespace velto::shell {

void guard_dmabuf_renderer();

} // namespace velto::shell
