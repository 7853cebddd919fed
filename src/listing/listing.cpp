#include "listing/listing.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "listing/fast_format.h"
#include "listing/record_stats.h"
#include "run/run_context.h"

namespace scnturn {

void flush_output(RunContext& ctx) {
  OutputBuffer& b = ctx.pending;
  if (b.length != 0) std::fwrite(b.text.data(), 1, b.length, ctx.out);
  b.length = 0;
}

// Room for n more characters in the pending text.
static char* reserve(RunContext& ctx, size_t n) {
  if (ctx.pending.length + n > ctx.pending.text.size()) flush_output(ctx);
  return ctx.pending.text.data() + ctx.pending.length;
}

static void put(RunContext& ctx, const char* text, size_t n) {
  if (n > ctx.pending.text.size()) {
    flush_output(ctx);
    std::fwrite(text, 1, n, ctx.out);
    return;
  }
  std::memcpy(reserve(ctx, n), text, n);
  ctx.pending.length += n;
}

__attribute__((format(printf, 2, 0))) static void print(RunContext& ctx, const char* format, va_list args) {
  if (!ctx.plain_listing) {
    va_list attempt;
    va_copy(attempt, args);
    size_t n = print_fast(ctx.formats, reserve(ctx, kFastLineRoom), format, attempt);
    va_end(attempt);
    if (n != kNotRendered) {
      ctx.pending.length += n;
      return;
    }
  }
  flush_output(ctx);
  std::vfprintf(ctx.out, format, args);
}

void emit(RunContext& ctx, const char* format, ...) {
  va_list args;
  va_start(args, format);
  print(ctx, format, args);
  va_end(args);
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

void print_bytes(RunContext& ctx, uint16_t offset, uint16_t count) {
  static constexpr char kContinuation[] = "\n                       ";
  // A row, its newline and the last cell's spare character.
  constexpr size_t kRowRoom = sizeof kContinuation + size_t{16} * 3 + 1;
  unsigned remaining = count;
  bool first_row = true;
  while (remaining > 0) {
    char* row = reserve(ctx, kRowRoom);
    size_t length = 0;
    if (!first_row) {
      std::memcpy(row, kContinuation, sizeof kContinuation - 1);
      length = sizeof kContinuation - 1;
    }
    unsigned in_row = remaining < 16 ? remaining : 16;
    if (const uint8_t* bytes = bytes_in_place(ctx.image, offset, in_row)) {
      for (size_t i = 0; i < in_row; ++i) std::memcpy(row + length + 3 * i, kHexCells.cell[bytes[i]], 4);
    } else {
      for (size_t i = 0; i < in_row; ++i)
        std::memcpy(row + length + 3 * i,
                    kHexCells.cell[get_byte(ctx.image, static_cast<uint16_t>(offset + i))], 4);
    }
    length += size_t{3} * in_row;
    offset = static_cast<uint16_t>(offset + in_row);
    remaining -= in_row;
    if (remaining == 0) row[length++] = '\n';
    ctx.pending.length += length;
    first_row = false;
  }
  if (count == 0) put(ctx, "\n", 1);
}

void print_record(RunContext& ctx, const Label& label, uint16_t offset, uint16_t count) {
  std::memcpy(reserve(ctx, kLabelWidth), label, kLabelWidth);
  ctx.pending.length += kLabelWidth;
  print_bytes(ctx, offset, count);
}

void print_unexpected(RunContext& ctx, uint16_t offset) {
  print_trace_line(ctx, "      Unexpected Code: ");
  for (int i = 0; i < 4; ++i) print_bytes(ctx, static_cast<uint16_t>(offset + 16 * i), 16);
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
