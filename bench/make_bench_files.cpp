// Writes the benchmark's scenery files into a folder: static files of three
// sizes up to the largest the format holds, packed with objects of every type
// and every kind of record, and a full-size dynamic file of many moving
// objects on long paths. records.csv gives each file's size and record count.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "builder/scenery_builder.h"
#include "builder/scenes.h"

using namespace build;

namespace {

constexpr double kCenter = 16384.0;

// One object of each type's usual records, positions spread by `i`.
Bytes object_for(uint16_t type, int i, size_t& records) {
  double e = kCenter + (i % 97) * 0.75 - 36, n = kCenter + (i % 89) * 0.5 - 22;
  int ae = static_cast<int>(e), an = static_cast<int>(n);
  std::vector<Bytes> r;
  r.push_back(area(an, ae));
  switch (type) {
    case kNavaid:
      r.push_back(ndb(e, n));
      r.push_back(vor(e + 1, n));
      r.push_back(ils(e, n + 1, static_cast<uint16_t>(i * 7 % 1080)));
      r.push_back(five_byte(0xF8));
      break;
    case kRunway:
      r.push_back(runway(e, n, 0x09, static_cast<uint16_t>(i * 977)));
      r.push_back(runway(e + 0.5, n, 0x27, static_cast<uint16_t>(i * 977 + 0x8000), 0xD0));
      break;
    case kMountain:
      r.push_back(center_point(e, n));
      r.push_back(mountain_point(1, 0, 0, 0));
      r.push_back(mountain_point(2, 1, 0x100, 0));
      r.push_back(mountain_point(3, 0.5, 0x400, 0.75));
      r.push_back(triangle(1, 2, 3));
      r.push_back(east_range());
      r.push_back(north_range());
      break;
    case kGate:
      r.push_back(center_point(e, n));
      r.push_back(heading_delta(static_cast<uint16_t>(i * 331), 0.25, 0.5));
      r.push_back(heading(static_cast<uint16_t>(i * 113)));
      r.push_back(see_deltas(0.5, 0.5, -0.5, 0.25));
      r.push_back(delta(1, 1));
      break;
    case kBuilding:
      r.push_back(building(0x36));
      r.push_back(wall(static_cast<uint8_t>(1 + i % 7)));
      r.push_back(see_text("HANGAR"));
      r.push_back(marker4(0x48, "ELI"));
      break;
    default:  // polygons, rivers, roads and lines
      r.push_back(center_point(e, n));
      for (int k = 0; k < 6; ++k) r.push_back(delta(0.25 * k, 0.125 * (k % 3), k % 2 ? 0x41 : 0x40));
      r.push_back(east_range());
      r.push_back(north_range());
      r.push_back(line_colour(static_cast<uint8_t>(i)));
      break;
  }
  records += r.size() + 1;  // and the object's leading record
  return object(r);
}

// A line object dense in delta points: about a quarter of its records are
// 0x40, 0x41 and 0xC0 delta points, between colours, markers and walls.
Bytes delta_object(int i, size_t& records) {
  double e = kCenter + (i % 97) * 0.75 - 36, n = kCenter + (i % 89) * 0.5 - 22;
  std::vector<Bytes> r;
  r.push_back(area(static_cast<int>(n), static_cast<int>(e)));
  r.push_back(center_point(e, n));
  const uint8_t codes[] = {0x40, 0x41, 0xC0};
  for (int k = 0; k < 8; ++k) {
    r.push_back(delta(0.25 * k - 1, 0.125 * ((i + k) % 5) - 0.25, codes[(i + k) % 3]));
    r.push_back(line_colour(static_cast<uint8_t>(i + k)));
    r.push_back(marker(0x17));
    r.push_back(wall(static_cast<uint8_t>(1 + k % 7)));
  }
  r.push_back(east_range());
  r.push_back(north_range());
  records += r.size() + 1;
  return object(r);
}

Bytes delta_scene(size_t limit, size_t& records) {
  std::vector<Bytes> objects;
  size_t size = 34 + 1 + 1;  // header, the section's end code and one more
  for (int i = 0;; ++i) {
    size_t counted = 0;
    Bytes o = delta_object(i, counted);
    if (size + o.size() > limit) break;
    size += o.size();
    records += counted;
    objects.push_back(std::move(o));
  }
  Bytes file = static_file(center(kCenter, kCenter), {section(kRoad, objects)});
  file.resize(limit, 0x79);
  return file;
}

Bytes static_scene(size_t limit, size_t& records) {
  std::vector<std::vector<Bytes>> objects(9);
  size_t size = 34 + 9;  // header and end codes
  for (int i = 0;; ++i) {
    uint16_t type = static_cast<uint16_t>(kNavaid + 2 * (i % 9));
    size_t counted = 0;
    Bytes o = object_for(type, i, counted);
    if (size + o.size() > limit) break;
    size += o.size();
    records += counted;
    objects[i % 9].push_back(std::move(o));
  }
  std::vector<Section> sections;
  sections.reserve(9);
  for (int t = 0; t < 9; ++t) sections.push_back(section(static_cast<uint16_t>(kNavaid + 2 * t), objects[t]));
  Bytes file = static_file(center(kCenter, kCenter), sections);
  file.resize(limit, 0x79);  // pad to the size asked for
  return file;
}

Bytes dynamic_scene(size_t limit, size_t& records) {
  std::vector<MovingObject> movers;
  size_t size = 12;
  for (int i = 0;; ++i) {
    Bytes path = initial_location(kCenter + i % 50, kCenter - i % 40, static_cast<uint16_t>(i * 1000));
    for (int k = 0; k < 40; ++k) {
      path = join({path,
                   next_location(kCenter + (i + k) % 60, kCenter + k % 30, static_cast<uint16_t>(k * 1500)),
                   k % 10 == 0 ? aspect_change() : takeoff_landing()});
    }
    path = join({path, end_of_pattern()});
    if (size + 48 + path.size() > limit) break;
    size += 48 + path.size();
    records += 1 + 40 * 2 + 1;
    movers.push_back({static_cast<uint16_t>(i), "MOVER " + std::to_string(i), path});
  }
  Bytes file = dynamic_file(movers);
  file.resize(limit, 0);
  return file;
}

// The largest dynamic file whose table entries all share one path.
Bytes shared_scene(size_t, size_t& records) {
  Bytes file = shared_path_scene();
  records =
      kSharedPathEntries * ((file.size() - 12 - 48 * kSharedPathEntries) / 21);  // location records walked
  return file;
}

// The largest dynamic file whose table entries walk ever shorter tails of one
// path.
Bytes overlapping_scene(size_t, size_t& records) {
  records = 0;
  return overlapping_paths_scene();
}

// A library for scnfit: `count` copies of one file in a new folder, named
// L00001.SC1 and on (the extension the source's).
int write_copies(const char* count_text, const char* source, const std::string& folder) {
  std::FILE* in = std::fopen(source, "rb");
  if (in == nullptr) {
    std::fprintf(stderr, "make_bench_files: cannot read %s\n", source);
    return 1;
  }
  Bytes bytes;
  for (int c; (c = std::fgetc(in)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(in);
  std::string name = source;
  std::string extension = name.find('.') == std::string::npos ? ".SC1" : name.substr(name.rfind('.'));
  long count = std::strtol(count_text, nullptr, 10);
  for (long i = 1; i <= count; ++i) {
    char file[32];
    std::snprintf(file, sizeof file, "/L%05ld", i);
    std::string path = folder;
    path.append(file).append(extension);
    if (!build::write_file(path, bytes)) {
      std::fprintf(stderr, "make_bench_files: cannot write %s%s%s\n", folder.c_str(), file,
                   extension.c_str());
      return 1;
    }
  }
  return 0;
}

// A constraints file of the most scnfit reads (4 MiB) for the sample
// airport: runway 13's heading read again and again, or the navaid at E
// 20996.75, N 15000.5 wanted where a turn of about 30 degrees takes it,
// each reading a little off.
int write_constraints(const std::string& kind, const std::string& path) {
  const size_t room = size_t{1} << 22;
  std::string csv = kind == "runways" ? "kind,number,want_heading\n" : "kind,from_e,from_n,want_e,want_n\n";
  for (unsigned i = 0;; ++i) {
    char row[96];
    double off = static_cast<double>(i * 7919 % 2001) / 100000 - 0.01;  // -0.01 to 0.01
    if (kind == "runways") {
      std::snprintf(row, sizeof row, "runway,13,%.3f\n", 156.562 + off);
    } else {
      std::snprintf(row, sizeof row, "point,20996.75,15000.5,%.5f,%.5f\n", 20997.44 + off, 15002.06 - off);
    }
    if (csv.size() + std::string(row).size() > room) break;
    csv += row;
  }
  return build::write_file(path, Bytes(csv.begin(), csv.end())) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // make_bench_files --copies N SOURCE FOLDER (FOLDER must exist)
  if (argc == 5 && std::string(argv[1]) == "--copies") return write_copies(argv[2], argv[3], argv[4]);
  // make_bench_files --constraints runways|points FILE
  if (argc == 4 && std::string(argv[1]) == "--constraints") return write_constraints(argv[2], argv[3]);
  std::string dir = argc > 1 ? argv[1] : ".";
  std::string csv = "file,bytes,records\n";
  const struct {
    const char* name;
    size_t size;
    Bytes (*make)(size_t limit, size_t& records);
  } files[] = {{"EMPTY.SC1", 43, static_scene},     {"SMALL.SC1", 6550, static_scene},
               {"MEDIUM.SC1", 21800, static_scene}, {"FULL.SC1", 65500, static_scene},
               {"DELTAS.SC1", 65462, delta_scene},  {"FULL.DY1", 65500, dynamic_scene},
               {"SHARED.DY1", 65500, shared_scene}, {"OVERLAP.DY1", 65500, overlapping_scene}};
  for (const auto& f : files) {
    size_t records = 0;
    Bytes bytes = f.make(f.size, records);
    if (!build::write_file(dir + "/" + f.name, bytes)) {
      std::fprintf(stderr, "make_bench_files: cannot write %s/%s\n", dir.c_str(), f.name);
      return 1;
    }
    csv += std::string(f.name) + "," + std::to_string(bytes.size()) + "," + std::to_string(records) + "\n";
  }
  return build::write_file(dir + "/records.csv", Bytes(csv.begin(), csv.end())) ? 0 : 1;
}
