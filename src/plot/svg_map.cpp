#include "plot/svg_map.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "image/format.h"
#include "listing/fast_format.h"
#include "listing/listing.h"
#include "numeric/trig.h"
#include "plot/svg_drawing.h"

namespace scnturn {

namespace {

using svg::key_of;

// The map is full: the walk goes on without telling anyone.
void stop(MapData& d, Observer** slot) {
  d.truncated = true;
  if (slot != nullptr) *slot = nullptr;
}

void collect(void* user, const PointEvent& e) {
  auto* c = static_cast<MapCollector*>(user);
  MapData& d = *c->data;
  if (e.kind == PointKind::kObjectStart) {
    uint32_t key = key_of(e);
    auto seen = c->walked.find(key);
    if (seen != c->walked.end()) {  // met before: its events only move
      c->repeating = true;
      c->repeat_at = seen->second.first + 1;  // past its start
      c->repeat_end = seen->second.first + seen->second.count;
      ++d.repeated_walks;
      return;
    }
    c->repeating = false;
    if (d.events.size() >= kMapEventLimit) {
      stop(d, c->slot);
      return;
    }
    c->walk = &c->walked.emplace(key, MapCollector::Walk{d.events.size(), 0}).first->second;
  } else if (c->repeating) {
    if (c->repeat_at < c->repeat_end && d.events[c->repeat_at].kind == e.kind) {
      PointEvent& kept = d.events[c->repeat_at];
      kept.north_after = e.north_after;
      kept.east_after = e.east_after;
      kept.heading_after = e.heading_after;
      kept.designation = e.designation;
    }
    ++c->repeat_at;
    return;
  } else if (d.events.size() >= kMapEventLimit) {
    stop(d, c->slot);
    return;
  }
  d.events.push_back(e);
  if (c->walk != nullptr) c->walk->count = d.events.size() - c->walk->first;
}

void survey(void* user, const PointEvent& e) {
  auto* s = static_cast<SurveyCollector*>(user);
  if (e.kind == PointKind::kObjectStart) return;
  Skip mark;
  if (e.object_type < 32 && s->excluded[e.object_type]) {
    mark = Skip::kExcluded;
  } else if (std::binary_search(s->outside.begin(), s->outside.end(), key_of(e))) {
    if (e.kind == PointKind::kArea) return;  // the pass drew it
    mark = Skip::kRadius;
  } else {
    return;
  }
  if (s->data->events.size() >= kMapEventLimit) {
    stop(*s->data, s->slot);
    return;
  }
  PointEvent kept = e;  // where the file keeps it, as it keeps it
  kept.skip = mark;
  kept.north_after = kept.north_before;
  kept.east_after = kept.east_before;
  kept.heading_after = kept.heading_before;
  kept.designation = kept.designation_before;
  s->data->events.push_back(kept);
}

}  // namespace

Observer collector_observer(MapCollector& collector) { return {collect, &collector}; }
Observer survey_observer(SurveyCollector& s) { return {survey, &s}; }

std::vector<uint32_t> objects_outside_radius(const MapData& data) {
  std::vector<uint32_t> keys;
  for (const PointEvent& e : data.events) {
    if (e.kind == PointKind::kArea && e.skip == Skip::kRadius) keys.push_back(key_of(e));
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

namespace {

using namespace svg;

// The whole map into `text`.
void draw_svg_map(SvgText& text, const MapData& data) {
  auto d = std::make_unique<Drawing>(&text, data);
  take_apart(*d);
  if (!write_header(*d)) return;
  write_map_start(*d);
  for (const ObjectEvents& object : d->objects) write_object(*d, object);
  write_center(*d);
  write_wanted(*d);
  write_labels(*d);
  double legend_y = write_legend(*d);
  write_panel(*d, legend_y);
}

}  // namespace

std::string svg_map_text(const MapData& data) {
  SvgText text;
  draw_svg_map(text, data);
  return std::move(text.text);
}

void write_svg_map(FILE* out, const MapData& data) {
  SvgText text;
  draw_svg_map(text, data);
  std::fwrite(text.text.data(), 1, text.text.size(), out);
}

}  // namespace scnturn
