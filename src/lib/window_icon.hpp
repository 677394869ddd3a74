#pragma once
// The default window icon, rendered from icons/icon.svg at build time.
#include <cstdint>

namespace velto::generated {
inline constexpr int kWindowIconSize = 32;
extern const std::uint8_t kWindowIconRgba[kWindowIconSize * kWindowIconSize * 4];
} // namespace velto::generated
