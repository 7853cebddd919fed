// scnturn: rotates the objects of a flight-simulator scenery file.
#include <csignal>
#include <cstdio>
#include <memory>

#include "run/program.h"
#include "run/run_context.h"

int main(int argc, char** argv) {
  // A write past a file-size limit must fail and be reported, not kill the run.
  std::signal(SIGXFSZ, SIG_IGN);
  static char out_buffer[1 << 16];
  std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
  // Default-initialised: the 64 KiB image is cleared by the load, not twice here.
  std::unique_ptr<scnturn::RunContext> ctx(new scnturn::RunContext);
  ctx->out = stdout;
  int code = scnturn::run_program(*ctx, argc, argv);
  std::fflush(stdout);
  return code;
}
