// scnplot: an SVG map of what scnturn would do with the same command line.
// Nothing is written but the map, on standard output; what scnturn would say
// of a refusal or a failure goes to standard error, with scnturn's exit code.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "listing/listing.h"
#include "plot/svg_map.h"
#include "run/command_line.h"
#include "run/platform.h"
#include "run/plot_run.h"
#include "run/program.h"
#include "run/version.h"
#include "state/run_context.h"

static int plot(int argc, char** argv) {
  using namespace scnturn;
  auto ctx = std::make_unique<RunContext>();
  auto writer = std::make_unique<Writer>();
  writer->out = stream_sink(stdout);
  writer->err = stream_sink(stderr);
  writer->program = "scnplot";
  writer->terminal_safe = platform::is_terminal(stdout);
  ctx->writer = writer.get();
  PlotOptions options;
  int code = kExitDone;
  MapData map;
  bool drawn = false;
  if (!parse_plot_options(argc, argv, options)) {
    explain(*ctx, "unknown option: %s (scnplot --help lists them)", options.unknown.c_str());
    code = kExitRefused;
  } else if (options.help) {
    print_usage(*ctx);
    emit(*ctx, "\n");
    print_plot_options(*ctx);
  } else if (options.version) {
    emit(*ctx, "%s %s\n", writer->program, kPackageVersion);
  } else {
    map.frame = options.frame;
    map.arcs = options.arcs;
    code = run_plot(*ctx, static_cast<int>(options.rest.size()), options.rest.data(), map, drawn);
  }
  flush_output(*ctx);
  // A map is a page of SVG text: on a terminal it would only scroll by.
  if (drawn && writer->terminal_safe) {
    std::string command = "scnplot";
    for (int i = 1; i < argc; ++i) command += std::string(" ") + argv[i];
    explain(*ctx, "the map is not written to a terminal: redirect it to a file, as in %s > map.svg",
            command.c_str());
    drawn = false;
    if (code == kExitDone) code = kExitRefused;
  }
  errno = 0;
  if (drawn && !writer->out_failed) write_svg_map(stdout, map);
  return end_standard_output(*ctx, code);
}

int main(int argc, char** argv) {
  scnturn::platform::prepare_process();
  // The map's records grow with the file. Where memory runs out, the run ends
  // as for a file too large to hold; the map is written only once whole, so
  // standard output then stays empty.
  try {
    return plot(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("scnplot: out of memory: the map of this file cannot be made here\n", stderr);
    return scnturn::kExitBadSize;
  }
}
