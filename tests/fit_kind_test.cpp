// scnfit on files that are no scenery: each is named as such, before a
// missing center is blamed on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "airport_scene.h"
#include "support/program_runner.h"

namespace {

using testing_support::ScratchDir;

TEST(ScnfitKind, AFileOfNoKindIsNamedBeforeAnyCenterIsAskedFor) {
  const std::string text = "Notes on the scene: turn it by 3 degrees.\n";
  const std::string unknown = "scnfit: notes.SC1: unknown file format (25972)\n";  // the bytes "te"
  const std::string no_center =
      "scnfit: no static file gives a header center: a dynamic file alone needs --center=N,E\n";
  const struct {
    std::vector<std::string> files;
    int code;
    std::string err;
  } cases[] = {
      {{"notes.SC1"}, 2, unknown},
      {{"notes.SC1", "AIRPORT.DY1"}, 3, unknown + no_center},
      {{"AIRPORT.DY1", "notes.SC1"}, 3, unknown + no_center},
      {{"notes.SC1", "AIRPORT.SC1"}, 2, unknown},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.write("notes.SC1", build::Bytes(text.begin(), text.end()));
    dir.write("AIRPORT.SC1", sample::airport_static());
    dir.write("AIRPORT.DY1", sample::airport_dynamic());
    std::vector<std::string> args{"--angle=3", "--apply"};
    args.insert(args.end(), c.files.begin(), c.files.end());
    auto r = dir.run_program(SCNFIT_PATH, args);
    EXPECT_EQ(r.exit_code, c.code) << c.files[0];
    EXPECT_EQ(r.err, c.err) << c.files[0];
    EXPECT_FALSE(dir.exists("notes@.SC1")) << c.files[0];
    // A static file beside it gives the center, and turns.
    EXPECT_EQ(dir.exists("AIRPORT@.SC1"), c.files.back() == "AIRPORT.SC1") << c.files[0];
  }
}

}  // namespace
