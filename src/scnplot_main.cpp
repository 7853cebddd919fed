// scnplot: an SVG map of what scnturn would do with the same command line.
// Nothing is written but the map, on standard output; when scnturn would
// refuse or fail, scnplot prints what scnturn would and ends with its code.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "listing/listing.h"
#include "plot/svg_map.h"
#include "records/run_context.h"
#include "run/platform.h"
#include "run/plot_run.h"
#include "run/program.h"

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
  ctx->out = stdout;  // what is said of a failure below is said of standard output
  errno = 0;
  if (drawn) {
    scnturn::write_svg_map(stdout, map);
  } else {
    std::fwrite(text, 1, size, stdout);
  }
  std::free(text);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) scnturn::output_failed(*ctx, errno != 0 ? errno : EIO);
  return code == scnturn::kExitDone && ctx->out_failed ? scnturn::kExitOutputFailed : code;
}
