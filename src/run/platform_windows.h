// What the Windows platform layer decides from plain values, so that tests
// can give it any code page and any name.
#pragma once

namespace scnturn::platform {

// The first of arguments 1 to argc - 1 whose characters, in `wide` (the
// command line as the system holds it), do not all come out in `code_page`
// as `argv` has them; 0 when all do, when the code page is UTF-8, or when the
// two lists do not line up.
int first_changed_argument(unsigned code_page, int argc, const char* const* argv, int wide_count,
                           const wchar_t* const* wide);

// Whether the name's last part is one that Windows reads as a device: CON,
// PRN, AUX, NUL, COM1 to COM9 or LPT1 to LPT9, in any case, with any
// extension.
bool is_device_name(const char* path);

}  // namespace scnturn::platform
