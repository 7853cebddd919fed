// scnturn: rotates the objects of a flight-simulator scenery file.
#include <csignal>
#include <cstdio>
#include <memory>

#include "run/program.h"
#include "run/run_context.h"

int main(int argc, char** argv) {
  // A write past a file-size limit must fail and be reported, not kill the run.
  std::signal(SIGXFSZ, SIG_IGN);
  // Every line is gathered in the run's own 64 KiB output buffer, which is
  // handed to the system whole: standard output needs no second buffer.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  // Default-initialised: the 64 KiB image is cleared by the load, not twice here.
  std::unique_ptr<scnturn::RunContext> ctx(new scnturn::RunContext);
  ctx->out = stdout;
  int code = scnturn::run_program(*ctx, argc, argv);
  std::fflush(stdout);
  return code;
}
