#pragma once
// What a shell window is opened with: the configured main window, the strip
// window and the test windows alike.
#include <optional>
#include <string>

namespace velto {

// A fixed position and size, in logical pixels.
struct WindowPlacement {
    int x = 0, y = 0, width = 0, height = 0;
};

struct WindowSpec {
    std::string label;
    std::string page; // relative to the app origin: "index.html#ribbon"
    std::string title;
    int width = 800, height = 600;
    int min_width = 0, min_height = 0;
    bool resizable = true;
    bool decorated = true;
    bool overlay_title_bar = false; // content under the title bar, buttons over the page
    bool transparent = false;
    bool keep_above = false;
    std::optional<WindowPlacement> placement; // instead of width/height and min_*
};

} // namespace velto
