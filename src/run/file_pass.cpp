#include "run/file_pass.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "listing/listing.h"
#include "run/program.h"
#include "run/run_context.h"
#include "run/version.h"
#include "walkers/dynamic_walker.h"
#include "walkers/static_walker.h"

namespace scnturn {

void print_pass_header(RunContext& ctx) {
  const RunSettings& s = ctx.settings;
  const RotationSetup& r = ctx.rotation;
  trace_line(ctx, "\nSCNTURN  by %s\n\nVersion: %s\n\n", kAuthor, kVersion);
  trace_line(ctx, "Scenery file: %s\nDegrees to rotate: %s\n", s.input_name.c_str(), s.degrees_text.c_str());
  trace_line(ctx, "Input from file: %s\n", s.input_name.c_str());
  trace_line(ctx, "Output to file : %s\n", s.output_name.c_str());
  trace_line(ctx, "Rotate by %.4f degrees (%.4f radians)\n", r.degrees, r.radians);
  trace_line(ctx, "sin() = %.5f, cos() = %.5f\n", r.sin_a, r.cos_a);
}

// Reads the whole input into the zero-filled image. A file larger than the
// format holds is refused rather than cut: its tail would be lost.
static int refuse_unreadable(RunContext& ctx) {
  emit(ctx, "Can't open scenery file: %s\n", ctx.settings.input_name.c_str());
  return kExitCantRead;
}

int load_scenery_file(RunContext& ctx) {
  const RunSettings& s = ctx.settings;
  int fd = open(s.input_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return refuse_unreadable(ctx);
  struct stat input {};
  struct stat output {};
  if (fstat(fd, &input) == 0 && stat(s.output_name.c_str(), &output) == 0 && input.st_dev == output.st_dev &&
      input.st_ino == output.st_ino) {
    close(fd);
    emit(ctx, "Output file would overwrite the input: %s\n", s.output_name.c_str());
    return kExitRefused;
  }
  uint8_t* buffer = ctx.image.buffer.data();
  size_t total = 0;
  const size_t wanted = size_t{kCapacity} + 1;  // one byte more tells a file too large
  while (total < wanted) {
    ssize_t n = read(fd, buffer + total, wanted - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return refuse_unreadable(ctx);
    }
    if (n == 0) break;
    total += static_cast<size_t>(n);
  }
  close(fd);
  if (total > kCapacity) {
    emit(ctx, "Scenery file too large: %s (more than %u bytes)\n", s.input_name.c_str(), unsigned{kCapacity});
    return kExitBadSize;
  }
  // Beyond the file the image reads as zeros, whatever an earlier pass left.
  std::fill(ctx.image.buffer.begin() + static_cast<long>(total), ctx.image.buffer.end(), uint8_t{0});
  ctx.image.loaded_length = static_cast<uint16_t>(total);
  return kContinue;
}

static int refuse_short(RunContext& ctx) {
  emit(ctx, "Scenery file too short: %s (%u bytes)\n", ctx.settings.input_name.c_str(),
       unsigned{ctx.image.loaded_length});
  return kExitBadSize;
}

int rotate_loaded_image(RunContext& ctx) {
  const RunSettings& s = ctx.settings;
  RotationSetup& r = ctx.rotation;
  SceneryImage& image = ctx.image;
  trace_line(ctx, "Scenery buffer allocated at %08lX\n",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(image.buffer.data())));
  trace_line(ctx, "Scenery file '%s' loaded into memory (%u bytes)\n", s.input_name.c_str(),
             unsigned{image.loaded_length});
  trace_bytes(ctx, 0, 16);

  // The header fields must lie inside the file: the rest of the image is not it.
  if (image.loaded_length < 4) return refuse_short(ctx);
  ctx.file_kind = get_word(image, 2);
  if (ctx.file_kind == kStaticKind) {
    if (image.loaded_length < 34) return refuse_short(ctx);
    emit(ctx, "ASD Static Scenery File\n");
    double boundary_east = coord_from_long(image, 26);
    double boundary_north = coord_from_long(image, 30);
    r.center_east = s.east_given ? s.east_value : boundary_east;
    r.center_north = s.north_given ? s.north_value : boundary_north;
    trace_line(ctx, "Scenery file boundary center: N %.3f,  E %.3f\n", boundary_north / 65536.0,
               boundary_east / 65536.0);
    r.center_known = true;
  } else if (ctx.file_kind == kDynamicKind) {
    if (image.loaded_length < 12) return refuse_short(ctx);
    emit(ctx, "ASD Dynamic Scenery File\n");
    if (!r.center_known) {
      if (!s.east_given || !s.north_given) {
        emit(ctx, "Must provide center of rotation via /N /E switches\n");
        return kExitNoCenter;
      }
      r.center_east = s.east_value;
      r.center_north = s.north_value;
    }
  } else {
    emit(ctx, "Unknown file format (%u).  Sorry.\n", unsigned{ctx.file_kind});
    return kExitUnknownKind;
  }

  trace_line(ctx, "Center of Rotation : N %.3f,  E %.3f\n", r.center_north / 65536.0,
             r.center_east / 65536.0);
  if (r.radius_limited) {
    trace_line(ctx, "Rotate non-excluded objects within %.3f FS units\n(%.3f miles, %.3f km) of COR.\n",
               r.radius / 65536.0, r.radius_miles, r.radius / 256000.0);
  } else {
    trace_line(ctx, "All non-excluded objects in file will be rotated\n");
  }

  if (ctx.file_kind == kStaticKind) {
    for (uint16_t type = kFirstObjectType; type <= kLastObjectType; type += 2)
      scan_section(ctx, type, get_word(image, type));
  } else {
    scan_dynamic_table(ctx, get_word(image, 6), get_word(image, 8));
  }
  return kContinue;
}

static std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

static bool write_all(int fd, const uint8_t* data, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

// The output goes to a new file beside it that is renamed into place only once
// complete, so an existing output stays as it was and no partial file is left.
static int save_scenery_file(RunContext& ctx) {
  const std::string& name = ctx.settings.output_name;
  struct stat existing {};
  bool can_create = true;
  if (stat(name.c_str(), &existing) == 0)
    can_create = !S_ISDIR(existing.st_mode) && access(name.c_str(), W_OK) == 0;
  std::string temporary;
  int fd = -1;
  if (can_create) {
    std::string prefix = directory_of(name) + "/.scnturn-" + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      temporary = prefix + std::to_string(attempt) + ".tmp";
      fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno != EEXIST) break;
    }
  }
  if (fd < 0) {
    emit(ctx, "\nCan't open %s", name.c_str());
    return kExitUnwritable;
  }
  // Blocks reserved before the write spare the file system the flush it would
  // start when the new file replaces an old one; where none can be reserved
  // (a file system without the call, a full disk, a size limit) the write
  // goes on and meets the condition itself.
  if (ctx.image.loaded_length > 0) (void)fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, ctx.image.loaded_length);
  bool written = write_all(fd, ctx.image.buffer.data(), ctx.image.loaded_length);
  written = close(fd) == 0 && written;
  written = written && rename(temporary.c_str(), name.c_str()) == 0;
  if (!written) {
    unlink(temporary.c_str());
    emit(ctx, "\nCan't write %s", name.c_str());
    return kExitUnwritable;
  }
  return kExitDone;
}

int run_file_pass(RunContext& ctx) {
  print_pass_header(ctx);
  int code = load_scenery_file(ctx);
  if (code != kContinue) return code;
  code = rotate_loaded_image(ctx);
  if (code != kContinue) return code;
  return save_scenery_file(ctx);
}

}  // namespace scnturn
