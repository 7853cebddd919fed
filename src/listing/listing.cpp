#include "listing/listing.h"

#include <cstdarg>
#include <cstdio>

#include "listing/record_stats.h"
#include "run/run_context.h"

namespace scnturn {

void emit(RunContext& ctx, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(ctx.out, format, args);
  va_end(args);
}

void trace_line(RunContext& ctx, const char* format, ...) {
  if (!ctx.settings.trace) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(ctx.out, format, args);
  va_end(args);
}

void trace_bytes(RunContext& ctx, uint16_t offset, uint16_t count) {
  if (!ctx.settings.trace) return;
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr char kContinuation[] = "\n                       ";
  // One row at a time into a small buffer: a listing of a full file holds
  // hundreds of thousands of bytes.
  char row[sizeof kContinuation + size_t{16} * 3];
  unsigned remaining = count;
  bool first_row = true;
  while (remaining > 0) {
    size_t length = 0;
    if (!first_row) {
      for (char c : kContinuation)
        if (c != '\0') row[length++] = c;
    }
    unsigned in_row = remaining < 16 ? remaining : 16;
    for (unsigned i = 0; i < in_row; ++i) {
      uint8_t byte = get_byte(ctx.image, offset++);
      row[length++] = kHex[byte >> 4];
      row[length++] = kHex[byte & 0x0F];
      row[length++] = ' ';
    }
    std::fwrite(row, 1, length, ctx.out);
    remaining -= in_row;
    first_row = false;
  }
  std::fputc('\n', ctx.out);
}

void trace_unexpected(RunContext& ctx, uint16_t offset) {
  trace_line(ctx, "      Unexpected Code: ");
  for (int i = 0; i < 4; ++i) trace_bytes(ctx, static_cast<uint16_t>(offset + 16 * i), 16);
}

const char* colour_name(unsigned value) {
  static constexpr const char* kNames[16] = {
      "BLACK    ", "DK. GREEN", "DK. BLUE ", "DK. CYAN ", "ORANGE   ", "LT. GREY ", "LT. BLUE ", "CYAN     ",
      "BROWN    ", "YELLOW   ", "DK. GREY ", "LT. GREEN", "RED      ", "GOLD     ", "XPARENT? ", "WHITE    "};
  return kNames[value & 0x0F];
}

void reset_record_stats(RecordStats& stats) { stats = RecordStats{}; }

void print_record_stats(RunContext& ctx) {
  emit(ctx, "\nRecord Types seen:\n");
  for (unsigned code = 0; code < 256; ++code) {
    if (ctx.stats.counts[code] != 0) emit(ctx, "  %02Xh  seen %u times\n", code, ctx.stats.counts[code]);
  }
  emit(ctx, "\nTotal unexpected records: %u\n", ctx.stats.unexpected);
}

}  // namespace scnturn
