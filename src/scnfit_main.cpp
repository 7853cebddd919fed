// scnfit: finds the turn that carries a scene onto what its author wants,
// reports it with the scnturn command line that makes it, and makes it.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "listing/listing.h"
#include "listing/writer.h"
#include "run/fit_run.h"
#include "run/platform.h"
#include "run/program.h"
#include "run/version.h"
#include "state/run_context.h"

static int fit(int argc, char** argv) {
  using namespace scnturn;
  auto ctx = std::make_unique<RunContext>();
  auto writer = std::make_unique<Writer>();
  writer->out = stream_sink(stdout);
  writer->err = stream_sink(stderr);
  writer->program = "scnfit";
  writer->terminal_safe = platform::is_terminal(stdout);
  writer->err_is_terminal = platform::is_terminal(stderr);
  ctx->writer = writer.get();
  int code = kExitDone;
  if (int changed = platform::changed_argument(argc, argv)) {
    explain(*ctx,
            "argument %d holds characters that the system's code page lacks (Windows 10 1903 or later reads "
            "them as typed)",
            changed);
    return kExitRefused;
  }
  auto options = std::make_unique<FitOptions>();
  std::string error;
  if (!parse_fit_options(argc, argv, *options, error)) {
    explain(*ctx, "%s", error.c_str());
    code = kExitRefused;
  } else if (options->help) {
    print_fit_help(*ctx);
  } else if (options->version) {
    emit(*ctx, "scnfit %s\n", kPackageVersion);
  } else {
    code = run_fit(*ctx, *options);
  }
  errno = 0;
  flush_output(*ctx);
  return end_standard_output(*ctx, code);
}

int main(int argc, char** argv) {
  scnturn::platform::prepare_process();
  try {
    return fit(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("scnfit: out of memory\n", stderr);
    return scnturn::kExitBadSize;
  }
}
