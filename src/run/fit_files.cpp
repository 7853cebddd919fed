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

// A name in a folder: the folder as given, and a separator unless it ends
// in one, the system's (on Windows the one the folder was typed with).
std::string in_folder(const std::string& folder, const std::string& name) {
  bool ends_in_separator = !folder.empty() && own_name_at(folder) == folder.size() && folder.back() != ':';
  if (folder.empty() || ends_in_separator) return folder + name;
  return folder + platform::separator_for(folder.c_str()) + name;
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

std::string path_key(const std::string& given) {
  std::string path = given;
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '\\', '/');  // either separator
#endif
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
// the file lies below the folder named (`below`: each folder's name and a
// '/', joined to the output folder as its own path joins names).
std::string output_path(const std::string& input, const std::string& out_dir, const std::string& below) {
  size_t own = own_name_at(input);
  auto settings = std::make_unique<RunSettings>();
  FixedText<kNameLimit> name;
  make_output_name(*settings, name, input.c_str() + own);
  if (out_dir.empty()) return input.substr(0, own) + name.c_str();
  std::string folder = out_dir;
  for (size_t at = 0, end; (end = below.find('/', at)) != std::string::npos; at = end + 1)
    folder = in_folder(folder, below.substr(at, end - at));
  return in_folder(folder, name.c_str());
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

// What the gathering says of file after file, said once a kind when every
// file is found.
struct Gathered {
  std::set<std::string> seen_others;
  Repeated others{"entries are not regular files, passed over"};
  Repeated links{"links to folders, not followed"};
  Repeated earlier{"earlier outputs (their stems end in @), skipped"};
  Repeated no_dynamic{"static files have no .DY1 beside them (--dynamic)"};
  void say(RunContext& ctx) const {
    for (const Repeated* r : {&others, &links, &earlier, &no_dynamic}) say_repeated(ctx, *r);
  }
};

// A FIFO or a device named like scenery would hold the run for ever, or read
// as no file of the format.
void pass_over_others(const std::string& folder, const FolderListing& l, const std::string& lower_name,
                      Gathered& said) {
  for (const std::string& name : l.entries.others) {
    std::string path = in_folder(folder, name);
    if ((lower_name.empty() ? is_scenery_name(name) : lower(name) == lower_name) &&
        said.seen_others.insert(path).second)
      said.others.add(path, path + ": not a regular file, passed over");
  }
}

// A file to take, and the folders between the folder named and it.
struct Named {
  std::string path, below;
};

// A folder's scenery files, and with --recursive those of the folders below.
bool add_folder(RunContext& ctx, const FitOptions& o, std::map<std::string, FolderListing>& listings,
                Gathered& said, const std::string& path, const std::string& below,
                std::vector<Named>& named) {
  const FolderListing& l = listing_of(listings, path);
  if (l.error != 0) {
    explain(ctx, "%s: %s", path.c_str(), platform::error_text(l.error));
    return false;
  }
  for (const std::string& name : l.entries.names)
    if (is_scenery_name(name)) named.push_back({in_folder(path, name), below});
  pass_over_others(path, l, "", said);
  if (!o.library.recursive) return true;
  for (const std::string& link : l.entries.folder_links) {
    std::string at = in_folder(path, link);
    said.links.add(at, at + ": a link to a folder, not followed");
  }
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
    if (!add_folder(ctx, o, listings, said, inside, below + folder + "/", named)) return false;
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
  Gathered said;
  std::vector<Named> named;
  for (const std::string& path : paths) {
    if (!platform::is_folder(path.c_str())) {
      named.push_back({path, ""});
      continue;
    }
    if (!add_folder(ctx, o, listings, said, path, "", named)) {
      said.say(ctx);
      return false;
    }
  }
  std::set<std::string> seen;
  auto add = [&](const std::string& path, const std::string& below) {
    if (!seen.insert(path_key(path)).second) return;  // named twice
    if (is_earlier_output(path.c_str() + own_name_at(path))) {
      said.earlier.add(path, path + ": an earlier output (its stem ends in @), skipped");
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
    pass_over_others(folder, l, wanted, said);
    bool passed = std::any_of(l.entries.others.begin(), l.entries.others.end(),
                              [&](const std::string& n) { return lower(n) == wanted; });
    if (first == last && !passed && !is_earlier_output(path.c_str() + own)) {
      std::string line = path;
      line.append(": --dynamic found no ")
          .append(folder)
          .append(stem_of(path))
          .append(".DY1 beside it (in any letter case)");
      said.no_dynamic.add(path, line);
    }
  }
  said.say(ctx);
  return true;
}

void Repeated::add(const std::string& name, const std::string& line) {
  if (names.empty()) first_line = line;
  names.push_back(name);
}

std::string names_in_short(const std::vector<std::string>& names) {
  const size_t shown = names.size() <= 3 ? names.size() : 2;
  std::string text;
  for (size_t i = 0; i < shown; ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  if (shown < names.size()) text += " and " + std::to_string(names.size() - shown) + " more";
  return text;
}

void say_repeated(RunContext& ctx, const Repeated& r) {
  if (r.names.size() == 1) explain(ctx, "%s", r.first_line.c_str());
  if (r.names.size() > 1) explain(ctx, "%zu %s: %s", r.names.size(), r.many, names_in_short(r.names).c_str());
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

namespace {

// Where names lead, looked up once a folder: a folder that exists by its
// identity, one that does not yet by its spelling, and the own name after it.
struct NameKeys {
  std::map<std::string, std::string> folders;
  const std::string& folder(const std::string& path) {
    auto found = folders.find(path);
    if (found != folders.end()) return found->second;
    platform::FileIdentity id;
    std::string k;
    if (platform::file_identity(path.empty() ? "." : path.c_str(), id)) {
      k.append(std::to_string(id.volume)).append(":").append(std::to_string(id.index)).append("/");
    } else {
      k.append("?").append(path_key(path));
    }
    return folders[path] = k;
  }
  std::string spelling(const std::string& path) {
    size_t own = own_name_at(path);
    return folder(path.substr(0, own)) + path_key(path.substr(own));
  }
};

}  // namespace

void refuse_shared_outputs(RunContext& ctx, std::vector<InputFile>& files) {
  NameKeys keys;
  std::set<std::string> outputs;
  for (InputFile& f : files) {
    if (outputs.insert(keys.spelling(f.output)).second || f.status != kExitDone) continue;
    explain(ctx, "%s: its output %s is another input's: not turned", f.path.c_str(), f.output.c_str());
    f.status = kExitUnwritable;
  }
}

namespace {

// A file the run reads or writes, with how the run names it.
struct RunFile {
  enum Role { kInput, kRead, kOutput, kBackup, kOther } role;
  std::string path, said;   // said: the path, or the option that names it
  const char* what;         // "the map"
  size_t input = SIZE_MAX;  // the input of an input, its output or its backup
};

std::vector<RunFile> run_files(const FitOptions& o, const std::vector<InputFile>& files) {
  std::vector<RunFile> all;
  for (size_t i = 0; i < files.size(); ++i)
    all.push_back({RunFile::kInput, files[i].path, files[i].path, "the input", i});
  for (const std::string& read : o.wanted.files)
    all.push_back({RunFile::kRead, read, "--constraints=" + read, "the constraints read from"});
  for (size_t i = 0; o.output.apply && i < files.size(); ++i) {
    if (files[i].status != kExitDone) continue;  // refused already: never written
    all.push_back({RunFile::kOutput, files[i].output, files[i].output, "the output", i});
    if (o.library.existing == FitOptions::Existing::kBackUp) {
      std::string backup = files[i].output + "~";
      all.push_back({RunFile::kBackup, backup, backup, "the backup", i});
    }
  }
  if (!o.output.svg.empty() && o.output.svg != "-")
    all.push_back({RunFile::kOther, o.output.svg, "--svg=" + o.output.svg, "the map"});
  if (!o.wanted.save.empty())
    all.push_back(
        {RunFile::kOther, o.wanted.save, "--save-constraints=" + o.wanted.save, "the saved constraints"});
  return all;
}

// Clashes said elsewhere, for one file each: two outputs that are one file
// (the later input is not turned) and an output that is its own input.
bool said_for_its_file(const RunFile& written, const RunFile& other) {
  return written.role == RunFile::kOutput &&
         (other.role == RunFile::kOutput || (other.role == RunFile::kInput && other.input == written.input));
}

}  // namespace

int refuse_clashing_files(RunContext& ctx, const FitOptions& o, const std::vector<InputFile>& files) {
  std::vector<RunFile> all = run_files(o, files);
  auto is_written = [](const RunFile& f) { return f.role != RunFile::kInput && f.role != RunFile::kRead; };
  if (std::none_of(all.begin(), all.end(), is_written)) return kExitDone;
  NameKeys keys;
  std::map<std::string, size_t> taken;  // each key's first file
  int code = kExitDone;
  for (size_t n = 0; n < all.size(); ++n) {
    const RunFile& f = all[n];
    bool written = is_written(f);
    if (int error = written ? platform::check_output_name(f.path.c_str()) : 0) {
      explain(ctx, "%s: %s: nothing written", f.said.c_str(), platform::error_text(error));
      code = kExitRefused;
    }
    std::vector<std::string> leads_to = {keys.spelling(f.path)};
    platform::FileIdentity id;
    if (platform::file_identity(f.path.c_str(), id))
      leads_to.push_back(std::to_string(id.volume) + ":" + std::to_string(id.index));
    bool said = false;
    for (const std::string& key : leads_to) {
      auto [first, fresh] = taken.emplace(key, n);
      const RunFile& other = all[first->second];
      if (fresh || said || !written || said_for_its_file(f, other)) continue;
      explain(ctx, "%s: %s would replace %s %s: nothing written", f.said.c_str(), f.what, other.what,
              other.said.c_str());
      said = true;
      code = kExitRefused;
    }
  }
  return code;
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
