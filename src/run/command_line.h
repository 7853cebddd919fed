// The command line: switches, the usage text, numbers and output file names.
//
// A switch is a '/' and one character anywhere inside any argument, the file
// name and the angle included; reading goes on with the character after the
// '/', so the text after /N, /E, /R and /X is read again for further switches.
#pragma once

#include "state/settings.h"

namespace scnturn {

struct RunContext;

// The longest prefix of `text` that reads as a decimal number (leading white
// space, sign, digits with an optional point, optional exponent), correctly
// rounded; 0 when there is none. No "inf", "nan" or hexadecimal forms.
double decimal_value(const char* text);
// The same, and where the number ends in `text` (`text` itself when there is none).
double decimal_prefix(const char* text, const char** end);

// Reads every switch of arguments 1 to argc - 1.
void parse_switches(RunSettings& settings, RotationSetup& rotation, int argc, const char* const* argv);

// Marks the object types named by the letters of `text` (to its end) as excluded.
void set_exclusions(RunSettings& settings, const char* text);
void clear_exclusions(RunSettings& settings);

void print_usage(RunContext& ctx);

// stem (before the first '.', cut to 7), "@.", extension (after it, cut to 3)
// into `destination`. Sets settings.stem and settings.extension, and tells
// in stem_cut and extension_cut whether they were cut.
void make_output_name(RunSettings& settings, FixedText<kNameLimit>& destination, const char* name);

// Whether the stem of `name` (before its first '.') ends in '@': the name of
// an earlier run's output.
bool is_earlier_output(const char* name);

// Points input_name and output_name at the related dynamic file of /D:
// stem.DY1 and stem@.DY1.
void name_related_dynamic(RunSettings& settings);

// One line on standard error for each thing the command line says that is
// probably not what was meant: an angle or switch value that is not wholly a
// number, a /X that names no object type, an argument that is not read.
void warn_about_command_line(RunContext& ctx, int argc, const char* const* argv);

}  // namespace scnturn
