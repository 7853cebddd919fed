// scnfit reading what it is given as the author meant it, or refusing it:
// a runway's number, its wanted heading's decimals and bearing, files
// alike, --jobs; and the report saying what a runway alone leaves unknown.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "airport_scene.h"
#include "fit/geodesy.h"
#include "support/program_runner.h"

namespace {

using testing_support::ScratchDir;
using namespace scnturn;

const char* const kOriginOption = "--origin=47.4502,-122.3088:15000,21000";

// A moving object's heading is no runway's: its number is none, never 05.
TEST(ScnfitReading, ARunwayIsOneTheFilesNumber) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  dir.write("AIRPORT.DY1", sample::airport_dynamic());
  auto r = dir.run_program(SCNFIT_PATH, {"--runway=5:100", "AIRPORT.SC1", "AIRPORT.DY1"});
  EXPECT_EQ(r.exit_code, 8) << r.out;
  EXPECT_NE(r.out.find("no runway of the files is numbered 05"), std::string::npos) << r.out;
}

// Of two files alike, a point snaps to the one named first, whatever the
// names' order.
TEST(ScnfitReading, OfTwoFilesAlikeAPointSnapsToTheFirstNamed) {
  ScratchDir dir;
  dir.write("B.SC1", sample::airport_static());
  dir.write("A.SC1", sample::airport_static());
  auto r = dir.run_program(SCNFIT_PATH, {"--point=20996.75,15000.5:20997.44,15002.06", "B.SC1", "A.SC1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("(navaid 1, record 0x05 of the object at 0x0022 of B.SC1)"), std::string::npos)
      << r.out;
}

// A runway alone: the turn asked to the wanted heading's own decimals, a
// bearing past 180 by its ends reported as a heading, and no scale.
TEST(ScnfitReading, ARunwayAloneIsReportedAsAsked) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  auto r = dir.run_program(SCNFIT_PATH, {"--runway=13:156.5625", "AIRPORT.SC1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\nAngle: 30.0005 degrees"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("; scale unknown (fewer than two points) (not applied)\n"), std::string::npos)
      << r.out;
  // Runway 13 through the origin, its threshold 1.5 km before it at 204.696.
  const GeoPosition origin{47.4502, -122.3088};
  GeoPosition threshold = geodesic_direct(origin, 24.696, 1500).at;
  GeoPosition far_end = geodesic_direct(origin, 204.696, 1500).at;
  char runway[120];
  std::snprintf(runway, sizeof runway, "--runway=13:@%.10f,%.10f,%.10f,%.10f", threshold.lat, threshold.lon,
                far_end.lat, far_end.lon);
  auto ends = dir.run_program(SCNFIT_PATH, {kOriginOption, runway, "AIRPORT.SC1"});
  ASSERT_EQ(ends.exit_code, 0) << ends.err;
  EXPECT_NE(ends.out.find("Runway 13: heading 126.562, wanted 204.696,"), std::string::npos) << ends.out;
}

TEST(ScnfitReading, JobsAreOneTo1024) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  EXPECT_EQ(dir.run_program(SCNFIT_PATH, {"--angle=30", "--jobs=1024", "AIRPORT.SC1"}).exit_code, 0);
  auto r = dir.run_program(SCNFIT_PATH, {"--angle=30", "--jobs=1025", "AIRPORT.SC1"});
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_NE(r.err.find("--jobs=1025: "), std::string::npos) << r.err;
}

}  // namespace
