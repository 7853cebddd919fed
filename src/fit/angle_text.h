// The angle's text in the printed command: the shortest decimal text whose
// turn gives every file the bytes of the fitted angle itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace scnturn {

// The first of the angle's texts to 0, 1, 2, ... 17 decimals that reads back
// as `degrees` itself or for which `gives_same_bytes(text)` holds (it turns
// every file and compares), else shortest_text(degrees).
//
// `farthest` is the distance, in internal units, of the farthest turned
// 32-bit position from the center: a text whose angle moves that position by
// more than three internal units from where `degrees` puts it changes its
// stored bytes (one of its two coordinates moves by more than two, and the
// stored integer follows the coordinate), so it is passed over unturned.
// Texts that read as the same angle ("33.3", "33.30") are tried once.
std::string shortest_angle_text(double degrees, double farthest,
                                const std::function<bool(const std::string&)>& gives_same_bytes);

// The texts that tries, in order; the last needs no turn to try it (it reads
// back as `degrees`, or is shortest_text(degrees)), each before it does.
std::vector<std::string> angle_text_candidates(double degrees, double farthest);

}  // namespace scnturn
