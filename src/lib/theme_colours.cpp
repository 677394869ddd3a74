/*
 * Holds a fixed table of theme colour sets and finds the theme whose background matches a
 * page-named colour, ignoring case. The table's order is the order theme_colours() hands out.
 */
#include "lib/theme_colours.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace velto {

namespace {

// Every theme uses this one colour for text drawn on its accent.
constexpr std::string_view kOnAccent = "#14101a";

constexpr std::array<ThemeColours, 7> kThemes{{
    {"blueprint", "#0b1d3a", "#14274a9e", "#a0beeb66", "#eaf0fa", "#ff6b4a", kOnAccent},
    {"nova", "#1a1033", "#3120529e", "#ceb9f566", "#f2ecff", "#a78bfa", kOnAccent},
    {"karbon", "#121214", "#242429a6", "#e5e7eb4d", "#f4f4f5", "#e5e7eb", kOnAccent},
    {"gunbatimi", "#2a1220", "#451d329e", "#fbafbc61", "#fdeef2", "#fb7185", kOnAccent},
    {"okyanus", "#04222a", "#093a469e", "#7dd3e661", "#e6fbff", "#22d3ee", kOnAccent},
    {"orman", "#0e1f14", "#1833209e", "#86efac5c", "#eafff0", "#4ade80", kOnAccent},
    {"kagit", "#f7f3e8", "#f0ece0b8", "#10233f3d", "#10233f", "#e2502f", kOnAccent},
}};

bool same_ignoring_case(std::string_view a, std::string_view b) {
    // The size check comes first, so std::equal never reads past the end of b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Each char is cast to unsigned char first, because std::tolower is undefined for
               // negative values other than EOF.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::span<const ThemeColours> theme_colours() {
    return kThemes;
}

const ThemeColours* theme_with_background(std::string_view bg) {
    const auto found = std::find_if(kThemes.begin(), kThemes.end(), [bg](const ThemeColours& t) {
        return same_ignoring_case(t.bg, bg);
    });
    // The first match wins. The pointer refers to the static table, so it stays valid for the
    // whole run.
    return found == kThemes.end() ? nullptr : &*found;
}

} // namespace velto
