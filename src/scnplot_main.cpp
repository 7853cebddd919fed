// scnplot: an SVG map of what scnturn would do with the same command line.
// Nothing is written but the map, on standard output; when scnturn would
// refuse or fail, scnplot prints what scnturn would and ends with its code.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "listing/listing.h"
#include "plot/svg_map.h"
#include "run/platform.h"
#include "run/plot_run.h"
#include "run/program.h"
#include "run/run_context.h"

int main(int argc, char** argv) {
  scnturn::platform::prepare_process();
  char* text = nullptr;
  size_t size = 0;
  FILE* messages = open_memstream(&text, &size);
  auto ctx = std::make_unique<scnturn::RunContext>();
  ctx->out = messages;
  ctx->err = stderr;
  ctx->program = "scnplot";
  ctx->terminal_safe = scnturn::platform::is_terminal(stdout);
  scnturn::MapData map;
  bool drawn = false;
  int code = scnturn::run_plot(*ctx, argc, argv, map, drawn);
  scnturn::flush_output(*ctx);
  std::fclose(messages);
  errno = 0;
  if (drawn) {
    scnturn::write_svg_map(stdout, map);
  } else {
    std::fwrite(text, 1, size, stdout);
  }
  std::free(text);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    // A reader that closed the pipe chose to stop; any other failure is told.
    int error = errno != 0 ? errno : EIO;
    if (error != EPIPE)
      std::fprintf(stderr, "scnplot: standard output: %s\n", scnturn::platform::error_text(error));
    if (code == scnturn::kExitDone) code = scnturn::kExitOutputFailed;
  }
  return code;
}
