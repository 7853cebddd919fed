#include "listing/listing.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "image/scenery_image.h"
#include "listing/fast_format.h"
#include "state/record_stats.h"
#include "state/run_context.h"

namespace scnturn {

size_t utf8_length(const unsigned char* p) {
  unsigned c = p[0];
  size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (n == 0) return 0;
  for (size_t i = 1; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  // Overlong forms, surrogates and code points past U+10FFFF are no letters.
  if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0) || (c == 0xF0 && p[1] < 0x90) ||
      (c == 0xF4 && p[1] >= 0x90))
    return 0;
  return n;
}

TextUnit next_unit(const unsigned char* p, size_t left) {
  size_t n = left >= 2 ? utf8_length(p) : 0;
  if (n == 0 || n > left) return {1, is_control_byte(*p)};
  return {n, n == 2 && p[0] == 0xC2 && p[1] <= 0x9F};
}

namespace {

// The shown form of `text` into `out` (room for `room` bytes, at least 1),
// cut where it would not fit: a control character as '?'.
void make_terminal_safe(const char* text, char* out, size_t room) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  size_t left = std::strlen(text);
  size_t used = 0;
  while (left > 0) {
    TextUnit u = next_unit(p, left);
    size_t shown = u.control ? 1 : u.length;
    if (used + shown >= room) break;
    if (u.control) {
      out[used] = '?';
    } else {
      std::memcpy(out + used, p, u.length);
    }
    used += shown;
    p += u.length;
    left -= u.length;
  }
  out[used] = '\0';
}

}  // namespace

std::string shortest_text(double value) {
  char out[40];
  int digits = 1;
  for (; digits < 17; ++digits) {
    std::snprintf(out, sizeof out, "%.*g", digits, value);
    if (std::strtod(out, nullptr) == value) break;
  }
  char scientific[32];
  std::snprintf(scientific, sizeof scientific, "%.0e", value);
  const char* e = std::strchr(scientific, 'e');
  int exponent = e == nullptr ? 0 : std::atoi(e + 1);
  if (exponent >= digits && exponent < 17) digits = exponent + 1;
  std::snprintf(out, sizeof out, "%.*g", digits, value);
  return out;
}

const char* terminal_name(const char* name, ShownName& room) {
  make_terminal_safe(name, room.text, sizeof room.text);
  return room.text;
}

const char* shown_name(const RunContext& ctx, const char* name, ShownName& room) {
  // Refusals that go to standard error are escaped there instead.
  if (!ctx.writer->terminal_safe || ctx.writer->messages_to_err) return name;
  return terminal_name(name, room);
}

Sink stream_sink(std::FILE* stream) {
  auto write = [](void* user, const char* data, size_t length) -> int {
    errno = 0;
    if (std::fwrite(data, 1, length, static_cast<std::FILE*>(user)) == length) return 0;
    return errno != 0 ? errno : EIO;
  };
  return {write, stream};
}

namespace {

// A line for standard error, gathered and handed to the sink in pieces.
struct ErrorLine {
  Sink sink;
  char text[1024];
  size_t length = 0;
  void put(const char* data, size_t n) {
    while (n > 0) {
      if (length == sizeof text) flush();
      size_t part = n < sizeof text - length ? n : sizeof text - length;
      std::memcpy(text + length, data, part);
      length += part;
      data += part;
      n -= part;
    }
  }
  void flush() {
    if (length > 0 && sink.write != nullptr) sink.write(sink.user, text, length);
    length = 0;
  }
};

// The text with its control bytes escaped: C0 and DEL as "\n", "\t", "\r" or
// "\xhh", C1 characters, raw or encoded in UTF-8, as "\xhh" for each byte.
void put_escaped(ErrorLine& line, const char* text, size_t length) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = p + length;
  const unsigned char* plain = p;  // the start of bytes that go out as they are
  auto escape = [&](const unsigned char* at, size_t n) {
    line.put(reinterpret_cast<const char*>(plain), static_cast<size_t>(at - plain));
    for (size_t i = 0; i < n; ++i) {
      unsigned c = at[i];
      char escaped[5];
      if (c == '\n' || c == '\t' || c == '\r') {
        escaped[0] = '\\';
        escaped[1] = c == '\n' ? 'n' : c == '\t' ? 't' : 'r';
        line.put(escaped, 2);
      } else {
        std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
        line.put(escaped, 4);
      }
    }
    plain = at + n;
  };
  while (p < end) {
    TextUnit u = next_unit(p, static_cast<size_t>(end - p));
    if (u.control) escape(p, u.length);
    p += u.length;
  }
  line.put(reinterpret_cast<const char*>(plain), static_cast<size_t>(end - plain));
}

}  // namespace

void explain(RunContext& ctx, const char* format, ...) {
  flush_output(ctx);
  end_progress(ctx);
  Writer& w = *ctx.writer;
  // Room for the longest line the program gives: two names of a path's
  // length and words around them.
  char text[3 * 4096];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (length < 0) return;
  size_t shown = static_cast<size_t>(length) < sizeof text ? static_cast<size_t>(length) : sizeof text - 1;
  if (w.kept != nullptr) w.kept->emplace_back(text, shown);
  ErrorLine line;
  line.sink = w.err;
  if (w.err_shares_terminal && w.out_line_open) {
    line.put("\n", 1);
    w.out_line_open = false;
  }
  line.put(w.program, std::strlen(w.program));
  line.put(": ", 2);
  put_escaped(line, text, shown);
  line.put("\n", 1);
  line.flush();
}

void progress(RunContext& ctx, const char* format, ...) {
  Writer& w = *ctx.writer;
  if (!w.err_is_terminal || w.err.write == nullptr) return;
  char text[256];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (length < 0) return;
  ErrorLine line;
  line.sink = w.err;
  line.put("\r", 1);
  line.put(w.program, std::strlen(w.program));
  line.put(": ", 2);
  put_escaped(line, text, std::strlen(text));
  line.flush();
  w.progress_open = true;
}

void end_progress(RunContext& ctx) {
  Writer& w = *ctx.writer;
  if (!w.progress_open) return;
  w.progress_open = false;
  w.err.write(w.err.user, "\n", 1);
}

void output_failed(RunContext& ctx, int error) {
  ctx.writer->out_failed = true;
  ctx.writer->pending.length = 0;
  if (error != EPIPE) explain(ctx, "standard output: %s", std::strerror(error));
}

// Hands `length` bytes to standard output's sink.
static void write_out(RunContext& ctx, const char* data, size_t length) {
  Writer& w = *ctx.writer;
  if (length == 0 || w.out_failed || w.discard_output) return;
  if (int error = w.out.write(w.out.user, data, length)) {
    output_failed(ctx, error);
    return;
  }
  w.out_line_open = data[length - 1] != '\n';
}

void flush_output(RunContext& ctx) {
  OutputBuffer& b = ctx.writer->pending;
  size_t length = b.length;
  b.length = 0;
  write_out(ctx, b.text.data(), length);
}

// Room for n more characters in the pending text.
static char* reserve(RunContext& ctx, size_t n) {
  OutputBuffer& b = ctx.writer->pending;
  if (b.length + n > b.text.size()) flush_output(ctx);
  return b.text.data() + b.length;
}

__attribute__((format(printf, 2, 0))) static void print(RunContext& ctx, const char* format, va_list args) {
  Writer& w = *ctx.writer;
  if (w.discard_output) return;
  OutputBuffer& b = w.pending;
  if (!w.plain_listing) {
    va_list attempt;
    va_copy(attempt, args);
    size_t n = print_fast(w.formats, reserve(ctx, kFastLineRoom), format, attempt);
    va_end(attempt);
    if (n != kNotRendered) {
      b.length += n;
      return;
    }
  }
  if (w.out_failed) return;
  va_list attempt;
  va_copy(attempt, args);
  int n = std::vsnprintf(b.text.data() + b.length, b.text.size() - b.length, format, attempt);
  va_end(attempt);
  if (n < 0) {
    output_failed(ctx, EILSEQ);
    return;
  }
  auto length = static_cast<size_t>(n);
  if (length < b.text.size() - b.length) {
    b.length += length;
    return;
  }
  flush_output(ctx);
  if (length < b.text.size()) {
    std::vsnprintf(b.text.data(), b.text.size(), format, args);
    b.length = length;
    return;
  }
  // Longer than the whole buffer (an argument as long as the system takes, in
  // a refusal): rendered once on its own.
  std::vector<char> whole(length + 1);
  std::vsnprintf(whole.data(), whole.size(), format, args);
  write_out(ctx, whole.data(), length);
}

void emit(RunContext& ctx, const char* format, ...) {
  va_list args;
  va_start(args, format);
  print(ctx, format, args);
  va_end(args);
}

void refuse(RunContext& ctx, const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (!ctx.writer->messages_to_err) {
    print(ctx, format, args);
    va_end(args);
    return;
  }
  char text[256];
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  const char* start = text;
  while (*start == '\n') ++start;
  size_t length = std::strlen(start);
  while (length > 0 && start[length - 1] == '\n') --length;
  explain(ctx, "%.*s", static_cast<int>(length), start);
}

void print_trace_line(RunContext& ctx, const char* format, ...) {
  va_list args;
  va_start(args, format);
  print(ctx, format, args);
  va_end(args);
}

namespace {

// Each byte's cell of the dump, "HH ", with a spare fourth character: a cell is
// stored whole and the next one overwrites the spare.
struct HexCells {
  char cell[256][4];
};
constexpr HexCells make_hex_cells() {
  constexpr char kHex[] = "0123456789ABCDEF";
  HexCells t{};
  for (unsigned b = 0; b < 256; ++b) {
    t.cell[b][0] = kHex[b >> 4];
    t.cell[b][1] = kHex[b & 0x0F];
    t.cell[b][2] = ' ';
    t.cell[b][3] = ' ';
  }
  return t;
}
constexpr HexCells kHexCells = make_hex_cells();

}  // namespace

// The dump of `count` bytes from `offset`, after `label` when there is one.
static void put_dump(RunContext& ctx, const char* label, uint16_t offset, uint16_t count) {
  static constexpr char kContinuation[] = "\n                       ";
  // A row, its newline and the last cell's spare character; the first row
  // may carry a label instead of the continuation's indent.
  constexpr size_t kRowRoom = sizeof kContinuation + size_t{16} * 3 + 1;
  char* row = reserve(ctx, kRowRoom);
  size_t length = 0;
  if (label != nullptr) {
    std::memcpy(row, label, kLabelWidth);
    length = kLabelWidth;
  }
  if (count == 0) {
    row[length++] = '\n';
    ctx.writer->pending.length += length;
    return;
  }
  unsigned remaining = count;
  for (;;) {
    unsigned in_row = remaining < 16 ? remaining : 16;
    if (const uint8_t* bytes = bytes_in_place(ctx.image, offset, in_row)) {
      for (unsigned i = 0; i < in_row; ++i)
        std::memcpy(row + length + size_t{3} * i, kHexCells.cell[bytes[i]], 4);
    } else {
      for (unsigned i = 0; i < in_row; ++i)
        std::memcpy(row + length + size_t{3} * i,
                    kHexCells.cell[get_byte(ctx.image, static_cast<uint16_t>(offset + i))], 4);
    }
    length += size_t{3} * in_row;
    offset = static_cast<uint16_t>(offset + in_row);
    remaining -= in_row;
    if (remaining == 0) {
      row[length++] = '\n';
      ctx.writer->pending.length += length;
      return;
    }
    ctx.writer->pending.length += length;
    row = reserve(ctx, kRowRoom);
    std::memcpy(row, kContinuation, sizeof kContinuation - 1);
    length = sizeof kContinuation - 1;
  }
}

void print_bytes(RunContext& ctx, uint16_t offset, uint16_t count) { put_dump(ctx, nullptr, offset, count); }

void print_record(RunContext& ctx, const Label& label, uint16_t offset, uint16_t count) {
  put_dump(ctx, label, offset, count);
}

void print_unexpected(RunContext& ctx, uint16_t offset) {
  print_trace_line(ctx, "      Unexpected Code: ");
  for (int i = 0; i < 4; ++i) print_bytes(ctx, static_cast<uint16_t>(offset + 16 * i), 16);
}

void print_file_text(RunContext& ctx, uint16_t offset) {
  constexpr size_t kPiece = 256;
  for (uint32_t left = kStoreSize; left > 0;) {
    char* out = reserve(ctx, kPiece);
    for (size_t n = 0; n < kPiece && left > 0; ++n, --left, ++offset) {
      uint8_t c = get_byte(ctx.image, offset);
      if (c == 0) return;
      out[n] = file_char(ctx, c);
      ctx.writer->pending.length += 1;
    }
  }
}

const char* colour_name(unsigned value) {
  static constexpr const char* kNames[16] = {
      "BLACK    ", "DK. GREEN", "DK. BLUE ", "DK. CYAN ", "ORANGE   ", "LT. GREY ", "LT. BLUE ", "CYAN     ",
      "BROWN    ", "YELLOW   ", "DK. GREY ", "LT. GREEN", "RED      ", "GOLD     ", "XPARENT? ", "WHITE    "};
  return kNames[value & 0x0F];
}

void print_record_stats(RunContext& ctx) {
  emit(ctx, "\nRecord Types seen:\n");
  for (unsigned code = 0; code < 256; ++code) {
    if (ctx.stats.counts[code] != 0) emit(ctx, "  %02Xh  seen %u times\n", code, ctx.stats.counts[code]);
  }
  emit(ctx, "\nTotal unexpected records: %u\n", ctx.stats.unexpected);
}

}  // namespace scnturn
