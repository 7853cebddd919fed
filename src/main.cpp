// scnturn: rotates the objects of a flight-simulator scenery file.
#include <cstdio>

#include "listing/writer.h"
#include "run/platform.h"
#include "run/program.h"
#include "state/run_context.h"

int main(int argc, char** argv) {
  scnturn::platform::prepare_process();
  // Every line is gathered in the run's own 64 KiB output buffer, which is
  // handed to the system whole: standard output needs no second buffer.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  // The run's stores are the program's own from its start: a run asks for no
  // memory that could be refused. Initialised here, once; the 64 KiB image is
  // cleared by each load.
  static scnturn::RunContext ctx;
  static scnturn::Writer writer;
  writer.out = scnturn::stream_sink(stdout);
  writer.err = scnturn::stream_sink(stderr);
  writer.program = "scnturn";
  writer.terminal_safe = scnturn::platform::is_terminal(stdout);
  writer.err_shares_terminal = scnturn::platform::same_terminal(stdout, stderr);
  ctx.writer = &writer;
  return scnturn::run_program(ctx, argc, argv);
}
