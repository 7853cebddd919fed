// scnplot: an SVG map of what scnturn would do with the same command line.
// Nothing is written but the map, on standard output; when scnturn would
// refuse or fail, scnplot prints what scnturn would and ends with its code.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "listing/listing.h"
#include "plot/svg_map.h"
#include "run/plot_run.h"
#include "run/run_context.h"

int main(int argc, char** argv) {
  char* text = nullptr;
  size_t size = 0;
  FILE* messages = open_memstream(&text, &size);
  auto ctx = std::make_unique<scnturn::RunContext>();
  ctx->out = messages;
  scnturn::MapData map;
  bool drawn = false;
  int code = scnturn::run_plot(*ctx, argc, argv, map, drawn);
  scnturn::flush_output(*ctx);
  std::fclose(messages);
  if (drawn) {
    scnturn::write_svg_map(stdout, map);
  } else {
    std::fwrite(text, 1, size, stdout);
  }
  std::free(text);
  return std::fflush(stdout) == 0 ? code : 1;
}
