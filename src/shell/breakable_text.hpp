#pragma once
// The layout wraps a long line only between grapheme clusters (what reads as
// one character), and a page can make one cluster as long as it likes: emoji
// joined by zero-width joiners, a letter followed by hundreds of spacing
// marks. Drawn side by side, such a cluster would widen a dialog past any
// screen and push its buttons off it.
#include <string>
#include <string_view>

namespace velto::shell {

// `text` (UTF-8; ill-formed bytes become U+FFFD) with a zero-width space after
// every 20th character of a cluster longer than that, far longer than any
// script or emoji sequence needs: the space ends the cluster there and lets the
// line break. Text without such clusters comes back unchanged.
std::string breakable_text(std::string_view text);

} // namespace velto::shell
