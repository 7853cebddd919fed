#include "run/fit_files.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "listing/listing.h"
#include "run/command_line.h"
#include "run/platform.h"
#include "run/program.h"
#include "state/settings.h"

namespace scnturn {

size_t own_name_at(const std::string& path) { return platform::folder_length(path.c_str()); }

namespace {

// A name in a folder: the folder as given, a '/' unless it ends in one.
std::string in_folder(const std::string& folder, const std::string& name) {
  bool ends_in_separator = !folder.empty() && own_name_at(folder) == folder.size() && folder.back() != ':';
  return folder.empty() || ends_in_separator ? folder + name : folder + "/" + name;
}

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// A path's own name before its first dot: what a static file and its
// dynamic file share.
std::string stem_of(const std::string& path) {
  size_t own = own_name_at(path);
  return path.substr(own, path.find('.', own) - own);
}

std::string extension_of(const std::string& name) {
  size_t dot = name.find('.');
  return dot == std::string::npos ? "" : lower(name.substr(dot + 1));
}

}  // namespace

std::string path_key(const std::string& path) {
  std::string key;
  for (size_t i = 0; i < path.size();) {
    if (path.compare(i, 2, "./") == 0 && (i == 0 || path[i - 1] == '/')) {
      i += 2;
    } else if (path[i] == '/' && !key.empty() && key.back() == '/') {
      ++i;
    } else {
      key += path[i++];
    }
  }
#ifdef _WIN32
  key = lower(key);  // Windows names do not depend on letter case
#endif
  return key;
}

namespace {

// Where a file's output goes: beside it, or in the output folder as deep as
// the file lies below the folder named (`below`, "" or ending in '/').
std::string output_path(const std::string& input, const std::string& out_dir, const std::string& below) {
  size_t own = own_name_at(input);
  auto settings = std::make_unique<RunSettings>();
  FixedText<kNameLimit> name;
  make_output_name(*settings, name, input.c_str() + own);
  return in_folder(out_dir.empty() ? input.substr(0, own) : in_folder(out_dir, below), name.c_str());
}

// A folder's entries as listed once: its regular files by name, and by the
// name in small letters (where --dynamic looks for a static file's .DY1).
struct FolderListing {
  int error = 0;
  platform::FolderEntries entries;  // others: neither folders nor regular files
  std::multimap<std::string, std::string> by_lower_name;
};

const FolderListing& listing_of(std::map<std::string, FolderListing>& listings, const std::string& folder) {
  auto found = listings.find(folder);
  if (found != listings.end()) return found->second;
  FolderListing& l = listings[folder];
  l.error = platform::list_folder(folder.empty() ? "." : folder.c_str(), l.entries);
  for (const std::string& name : l.entries.names) l.by_lower_name.emplace(lower(name), name);
  return l;
}

bool is_scenery_name(const std::string& name) {
  std::string ext = extension_of(name);
  return ext == "sc1" || ext == "dy1";
}

// A FIFO or a device named like scenery would hold the run for ever, or read
// as no file of the format.
void pass_over_others(RunContext& ctx, const std::string& folder, const FolderListing& l,
                      const std::string& lower_name, std::set<std::string>& said) {
  for (const std::string& name : l.entries.others) {
    std::string path = in_folder(folder, name);
    if ((lower_name.empty() ? is_scenery_name(name) : lower(name) == lower_name) && said.insert(path).second)
      explain(ctx, "%s: not a regular file, passed over", path.c_str());
  }
}

// A file to take, and the folders between the folder named and it.
struct Named {
  std::string path, below;
};

// A folder's scenery files, and with --recursive those of the folders below.
bool add_folder(RunContext& ctx, const FitOptions& o, std::map<std::string, FolderListing>& listings,
                std::set<std::string>& passed_over, const std::string& path, const std::string& below,
                std::vector<Named>& named) {
  const FolderListing& l = listing_of(listings, path);
  if (l.error != 0) {
    explain(ctx, "%s: %s", path.c_str(), platform::error_text(l.error));
    return false;
  }
  for (const std::string& name : l.entries.names)
    if (is_scenery_name(name)) named.push_back({in_folder(path, name), below});
  pass_over_others(ctx, path, l, "", passed_over);
  if (!o.library.recursive) return true;
  for (const std::string& link : l.entries.folder_links)
    explain(ctx, "%s: a link to a folder, not followed", in_folder(path, link).c_str());
  // Copied: the listing of a folder below may move the map's entries.
  std::vector<std::string> folders = l.entries.folders;
  platform::FileIdentity out{}, here{};
  bool out_exists = !o.output.out_dir.empty() && platform::file_identity(o.output.out_dir.c_str(), out);
  for (const std::string& folder : folders) {
    std::string inside = in_folder(path, folder);
    // A library's earlier outputs, where --out put them inside it.
    if (out_exists && platform::file_identity(inside.c_str(), here) && here == out) {
      explain(ctx, "%s: the --out folder, not looked into", inside.c_str());
      continue;
    }
    if (!add_folder(ctx, o, listings, passed_over, inside, below + folder + "/", named)) return false;
  }
  return true;
}

}  // namespace

bool gather_files(RunContext& ctx, const FitOptions& o, std::vector<InputFile>& files) {
  std::vector<std::string> paths;
  for (const std::string& given : o.paths) {
    std::vector<std::string> matches;
    if (platform::expand_pattern(given.c_str(), matches)) {
      if (matches.empty()) explain(ctx, "%s: no file matches", given.c_str());
      paths.insert(paths.end(), matches.begin(), matches.end());
    } else {
      paths.push_back(given);
    }
  }
  std::map<std::string, FolderListing> listings;
  std::set<std::string> passed_over;
  std::vector<Named> named;
  for (const std::string& path : paths) {
    if (!platform::is_folder(path.c_str())) {
      named.push_back({path, ""});
      continue;
    }
    if (!add_folder(ctx, o, listings, passed_over, path, "", named)) return false;
  }
  std::set<std::string> seen;
  auto add = [&](const std::string& path, const std::string& below) {
    if (!seen.insert(path_key(path)).second) return;  // named twice
    if (is_earlier_output(path.c_str() + own_name_at(path))) {
      explain(ctx, "%s: an earlier output (its stem ends in @), skipped", path.c_str());
      return;
    }
    InputFile f;
    f.path = path;
    f.output = output_path(path, o.output.out_dir, below);
    files.push_back(std::move(f));
  };
  for (const auto& [path, below] : named) {
    add(path, below);
    size_t own = own_name_at(path);
    if (!o.switches.dynamic || extension_of(path.substr(own)) == "dy1") continue;
    // The related dynamic file: the stem and .DY1, in any letter case.
    std::string wanted = lower(stem_of(path)) + ".dy1";
    std::string folder = path.substr(0, own);
    const FolderListing& l = listing_of(listings, folder);
    auto [first, last] = l.by_lower_name.equal_range(wanted);
    for (auto it = first; it != last; ++it) add(folder + it->second, below);
    pass_over_others(ctx, folder, l, wanted, passed_over);
    bool passed = std::any_of(l.entries.others.begin(), l.entries.others.end(),
                              [&](const std::string& n) { return lower(n) == wanted; });
    if (first == last && !passed && !is_earlier_output(path.c_str() + own)) {
      std::string looked_for = folder + stem_of(path) + ".DY1";
      explain(ctx, "%s: --dynamic found no %s beside it (in any letter case)", path.c_str(),
              looked_for.c_str());
    }
  }
  return true;
}

void pair_dynamic_files(std::vector<InputFile>& files) {
  std::map<std::string, size_t> statics;  // folder and stem in small letters
  auto key = [](const std::string& path) {
    return path_key(path.substr(0, own_name_at(path))) + "\n" + lower(stem_of(path));
  };
  for (size_t i = 0; i < files.size(); ++i)
    if (extension_of(files[i].path.substr(own_name_at(files[i].path))) == "sc1")
      statics.emplace(key(files[i].path), i);
  for (InputFile& f : files) {
    if (extension_of(f.path.substr(own_name_at(f.path))) != "dy1") continue;
    auto found = statics.find(key(f.path));
    if (found != statics.end()) f.partner = found->second;
  }
}

void refuse_shared_outputs(RunContext& ctx, std::vector<InputFile>& files) {
  // A folder that exists by its identity, one that does not by its spelling.
  std::map<std::string, std::string> folder_keys;
  auto folder_key = [&](const std::string& folder) {
    auto found = folder_keys.find(folder);
    if (found != folder_keys.end()) return found->second;
    platform::FileIdentity id;
    std::string k;
    if (platform::file_identity(folder.empty() ? "." : folder.c_str(), id)) {
      k.append(std::to_string(id.volume)).append(":").append(std::to_string(id.index)).append("/");
    } else {
      k.append("?").append(path_key(folder));
    }
    return folder_keys[folder] = k;
  };
  std::set<std::string> outputs;
  for (InputFile& f : files) {
    size_t own = own_name_at(f.output);
    std::string k = folder_key(f.output.substr(0, own)) + path_key(f.output.substr(own));
    if (outputs.insert(k).second || f.status != kExitDone) continue;
    explain(ctx, "%s: its output %s is another input's: not turned", f.path.c_str(), f.output.c_str());
    f.status = kExitUnwritable;
  }
}

int refuse_output_path(RunContext& ctx, const std::vector<InputFile>& files, const std::string& path,
                       const char* option, const char* what) {
  const std::string key = path_key(path);
  for (const InputFile& f : files) {
    for (const std::string* other : {&f.path, &f.output}) {
      if (key != path_key(*other) && !platform::same_file(path.c_str(), other->c_str())) continue;
      explain(ctx, "--%s=%s: %s would replace %s %s: not written", option, path.c_str(), what,
              other == &f.path ? "the input" : "the output", other->c_str());
      return kExitUnwritable;
    }
  }
  if (int error = platform::check_replaceable(path.c_str())) {
    explain(ctx, "--%s=%s: %s: %s is not written there%s", option, path.c_str(), platform::error_text(error),
            what, std::string(option) == "svg" ? " (--svg=- writes it to standard output)" : "");
    return kExitUnwritable;
  }
  return kExitDone;
}

}  // namespace scnturn
