// The drivers' frame lines, the ARM plugin's counts and callgrind's dumps turned into the benchmark tables.
#include "bench_report.h"
#include "timeline_scenes.h"
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <map>
#include <sstream>

namespace {

std::vector<std::string> fields_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> fields;
  for (std::string f; in >> f;) fields.push_back(f);
  return fields;
}

// A whole unsigned number, or false.
bool number(const std::string& text, uint64_t* value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *value = std::strtoull(text.c_str(), nullptr, 10);
  return true;
}

std::string format(const char* form, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* form, ...) {
  char text[1024];
  va_list args;
  va_start(args, form);
  std::vsnprintf(text, sizeof text, form, args);
  va_end(args);
  return text;
}

std::string millions(uint64_t count) { return format("%.2f M", static_cast<double>(count) / 1e6); }

// The lower median of an even count, as the page has always given it.
bench_scene_row row_of(std::vector<uint64_t> counts) {
  bench_scene_row row;
  row.frames = counts.size();
  if (counts.empty()) return row;
  std::sort(counts.begin(), counts.end());
  row.median = counts[(counts.size() - 1) / 2];
  row.heaviest = counts.back();
  return row;
}

std::string every_note(const bench_report_options& o) {
  return o.every > 1 ? ", every " + std::to_string(o.every) + "th frame" : "";
}

// The table in plain columns, the same for both machines.
std::string plain_table(const std::vector<bench_scene_row>& rows) {
  std::string out = format("%-6s %7s %12s %12s\n", "scene", "frames", "median", "heaviest");
  for (size_t s = 0; s + 1 < rows.size(); s++)
    out += format("%-6d %7zu %12llu %12llu\n", static_cast<int>(s + 1), rows[s].frames,
                  static_cast<unsigned long long>(rows[s].median), static_cast<unsigned long long>(rows[s].heaviest));
  const bench_scene_row& all = rows.back();
  out += format("%-6s %7zu %12llu %12llu\n", "all", all.frames, static_cast<unsigned long long>(all.median),
                static_cast<unsigned long long>(all.heaviest));
  return out;
}

bool mismatch(size_t frames, size_t counts, std::string* why) {
  if (frames == counts) return false;
  *why = "frames and counts do not match: " + std::to_string(frames) + " and " + std::to_string(counts);
  return true;
}

}  // namespace

bool bench_read_frames(std::istream& in, bench_frames* out, std::string* why) {
  *out = bench_frames{};
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = fields_of(line);
    if (f.empty()) continue;
    uint64_t frame = 0, scene = 0;
    if (f[0] == "frame") {
      if (f.size() != 8 || !number(f[1], &frame) || !number(f[7], &scene)) {
        *why = "a frame line is not \"frame F ms T position P scene S\": " + line;
        return false;
      }
      out->frames.push_back({frame, static_cast<int>(scene)});
    } else if (f[0] == "samples" && (f.size() != 2 || !number(f[1], &out->samples))) {
      *why = "the samples line is not \"samples N\": " + line;
      return false;
    }
  }
  return true;
}

bool bench_read_arm_counts(std::istream& in, bench_arm_counts* out, std::string* why) {
  *out = bench_arm_counts{};
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = fields_of(line);
    if (f.size() < 2) continue;
    uint64_t v = 0, self = 0;
    const bool ok = number(f[1], &v);
    if (f[0] == "startup" && ok) out->startup = v;
    else if (f[0] == "audio" && ok) out->audio += v, out->buffers++;
    else if (f[0] == "frame" && ok) out->frames.push_back(v);
    else if (f[0] == "heaviest" && ok) out->heaviest = v;
    else if (f[0] == "fn" && ok && f.size() == 4 && number(f[2], &self)) out->functions.push_back({v, self, f[3]});
    else if (f[0] == "startup" || f[0] == "audio" || f[0] == "frame" || f[0] == "heaviest" || f[0] == "fn") {
      *why = "a count line the counter never writes: " + line;
      return false;
    }
  }
  return true;
}

std::vector<bench_scene_row> bench_scene_table(const std::vector<bench_frame>& frames,
                                               const std::vector<uint64_t>& counts, int scene_count) {
  std::vector<std::vector<uint64_t>> per_scene(static_cast<size_t>(scene_count));
  for (size_t i = 0; i < frames.size() && i < counts.size(); i++)
    if (frames[i].scene >= 1 && frames[i].scene <= scene_count)
      per_scene[static_cast<size_t>(frames[i].scene - 1)].push_back(counts[i]);
  std::vector<bench_scene_row> rows;
  for (const auto& c : per_scene) rows.push_back(row_of(c));
  rows.push_back(row_of(std::vector<uint64_t>(counts.begin(), counts.end())));
  return rows;
}

std::string bench_arm_report(const bench_frames& frames, const bench_arm_counts& counts,
                             const bench_report_options& o, std::string* why) {
  if (mismatch(frames.frames.size(), counts.frames.size(), why)) return "";
  if (counts.heaviest >= counts.frames.size()) {
    *why = "the heaviest frame " + std::to_string(counts.heaviest) + " is not one of the frames counted";
    return "";
  }
  const std::vector<bench_scene_row> rows = bench_scene_table(frames.frames, counts.frames, timeline_scene_count);
  const double per = frames.samples ? static_cast<double>(counts.audio) / static_cast<double>(frames.samples) : 0;
  const bench_frame& heavy = frames.frames[counts.heaviest];
  const size_t listed = std::min(o.top, counts.functions.size());
  std::string out;
  if (o.markdown) {
    out += "| scene | frames | median frame | heaviest frame |\n|---|---:|---:|---:|\n";
    for (size_t s = 0; s + 1 < rows.size(); s++)
      out += format("| %d | %zu | %s | %s |\n", static_cast<int>(s + 1), rows[s].frames,
                    millions(rows[s].median).c_str(), millions(rows[s].heaviest).c_str());
    out += format("| all | %zu | %s | %s |\n\n", rows.back().frames, millions(rows.back().median).c_str(),
                  millions(rows.back().heaviest).c_str());
    out += format("Start-up (everything before the first frame) %s; audio %.1f instructions per output sample. "
                  "Heaviest frame: frame %llu (scene %d), where",
                  millions(counts.startup).c_str(), per, static_cast<unsigned long long>(heavy.frame), heavy.scene);
    for (size_t i = 0; i < listed && i < 5; i++)
      out += format("%s `%s` %s", i ? "," : "", bench_short_name(bench_demangle(counts.functions[i].name)).c_str(),
                    millions(counts.functions[i].total).c_str());
    out += " (with the library code each calls). Measured at commit " + o.commit + every_note(o) + ".\n";
    return out;
  }
  out += "ARM instructions (executed guest instructions under qemu-arm), commit " + o.commit + every_note(o) + "\n";
  out += plain_table(rows);
  out += format("start-up (before the first frame): %llu\n", static_cast<unsigned long long>(counts.startup));
  out += format("audio: %llu in %llu buffers, %llu samples: %.2f per output sample\n",
                static_cast<unsigned long long>(counts.audio), static_cast<unsigned long long>(counts.buffers),
                static_cast<unsigned long long>(frames.samples), per);
  out += format("heaviest frame: frame %llu (scene %d), %llu; top functions (total with the library code they "
                "call, self):\n",
                static_cast<unsigned long long>(heavy.frame), heavy.scene,
                static_cast<unsigned long long>(counts.frames[counts.heaviest]));
  for (size_t i = 0; i < listed; i++)
    out += format("  %10llu %10llu  %s\n", static_cast<unsigned long long>(counts.functions[i].total),
                  static_cast<unsigned long long>(counts.functions[i].self),
                  bench_demangle(counts.functions[i].name).c_str());
  return out;
}

bench_dump bench_read_dump(std::istream& in) {
  bench_dump d;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("desc: Trigger", 0) == 0) d.trigger = line;
    if (line.rfind("totals:", 0) == 0) {
      const std::vector<std::string> f = fields_of(line);
      d.has_total = f.size() >= 2 && number(f[1], &d.total);
    }
  }
  return d;
}

std::vector<std::pair<uint64_t, std::string>> bench_self_costs(std::istream& in, size_t top) {
  std::map<std::string, uint64_t> self;
  std::string fn;
  bool after_call = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("fn=", 0) == 0) {
      fn = line.substr(3);
    } else if (line.rfind("calls=", 0) == 0) {
      after_call = true;
    } else if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '+' || line[0] == '-')) {
      if (after_call) {
        after_call = false;
        continue;
      }
      const std::vector<std::string> f = fields_of(line);
      uint64_t cost = 0;
      if (number(f.back(), &cost)) self[fn] += cost;
    }
  }
  std::vector<std::pair<uint64_t, std::string>> costs(self.size());
  std::transform(self.begin(), self.end(), costs.begin(), [](const auto& p) { return std::make_pair(p.second, p.first); });
  std::sort(costs.begin(), costs.end(), [](const auto& a, const auto& b) { return a > b; });
  if (costs.size() > top) costs.resize(top);
  return costs;
}

std::string bench_x86_table(const bench_frames& frames, const std::vector<bench_dump>& dumps,
                            const bench_report_options& o, size_t* heaviest_dump, std::string* why) {
  std::vector<uint64_t> counts;
  std::vector<size_t> dump_of;
  uint64_t other = 0;
  std::string previous;
  for (size_t i = 0; i < dumps.size(); i++) {
    const bool frame = previous.find("frame_begin") != std::string::npos;
    if (frame) {
      counts.push_back(dumps[i].total);
      dump_of.push_back(i);
    } else if (i > 0) {
      other += dumps[i].total;
    }
    if (!dumps[i].trigger.empty()) previous = dumps[i].trigger;
  }
  if (mismatch(frames.frames.size(), counts.size(), why)) return "";
  if (counts.empty()) {
    *why = "no frame was counted";
    return "";
  }
  size_t heaviest = 0;
  for (size_t i = 0; i < counts.size(); i++)
    if (counts[i] > counts[heaviest]) heaviest = i;
  *heaviest_dump = dump_of[heaviest];
  std::string out = "x86 instructions (callgrind Ir), commit " + o.commit + every_note(o) + "\n";
  out += plain_table(bench_scene_table(frames.frames, counts, timeline_scene_count));
  out += format("audio and the loop between frames: %.2f per output sample (%llu samples)\n",
                frames.samples ? static_cast<double>(other) / static_cast<double>(frames.samples) : 0,
                static_cast<unsigned long long>(frames.samples));
  out += format("heaviest frame: frame %llu (scene %d), %llu; top functions (their own instructions):\n",
                static_cast<unsigned long long>(frames.frames[heaviest].frame), frames.frames[heaviest].scene,
                static_cast<unsigned long long>(counts[heaviest]));
  return out;
}

std::set<std::string> bench_code_symbols(std::istream& nm) {
  std::set<std::string> names;
  for (std::string line; std::getline(nm, line);) {
    const std::vector<std::string> f = fields_of(line);
    if (f.size() >= 3 && f[1].size() == 1 && std::string("TtWw").find(f[1][0]) != std::string::npos)
      names.insert(f[2]);
  }
  return names;
}

std::string bench_function_map(std::istream& program_nm, const std::set<std::string>& own) {
  static const std::map<std::string, char> markers = {{"arm_bench_startup_done", 'S'},
                                                       {"arm_bench_audio_begin", 'A'},
                                                       {"arm_bench_frame_begin", 'F'},
                                                       {"arm_bench_idle", 'I'}};
  struct entry {
    uint64_t start, end;  // end 0: not known, where the next function begins
    char kind;
    std::string name;
  };
  std::vector<entry> entries;
  std::set<uint64_t> seen;
  for (std::string line; std::getline(program_nm, line);) {
    const std::vector<std::string> f = fields_of(line);
    const bool sized = f.size() == 4;
    if (f.size() != 3 && !sized) continue;
    const std::string& type = f[sized ? 2 : 1];
    if (type.size() != 1 || std::string("TtWw").find(type[0]) == std::string::npos) continue;
    const uint64_t start = std::strtoull(f[0].c_str(), nullptr, 16);
    if (!seen.insert(start).second) continue;
    const std::string& name = f[sized ? 3 : 2];
    char kind = 'L';
    if (sized) {
      if (own.count(name)) kind = 'E';
      if (auto m = markers.find(name); m != markers.end()) kind = m->second;
    }
    entries.push_back({start, sized ? start + std::strtoull(f[1].c_str(), nullptr, 16) : 0, kind, name});
  }
  std::string out;
  for (size_t i = 0; i < entries.size(); i++) {
    const entry& e = entries[i];
    const uint64_t end = e.end ? e.end : i + 1 < entries.size() ? entries[i + 1].start : e.start + 4;
    out += format("%llx %llx %c %s\n", static_cast<unsigned long long>(e.start), static_cast<unsigned long long>(end),
                  e.kind, e.name.c_str());
  }
  return out;
}

std::string bench_short_name(const std::string& demangled) {
  std::string name = demangled;
  // " [clone .constprop.0]" and the like, as many as there are.
  for (size_t c; !name.empty() && name.back() == ']' && (c = name.rfind(" [clone ")) != std::string::npos;)
    name.erase(c);
  // A member function's qualifiers after its parameter list.
  for (bool again = true; again;) {
    again = false;
    for (const char* q : {" const", " volatile", " &&", " &"}) {
      const std::string tail = q;
      if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0) {
        name.erase(name.size() - tail.size());
        again = true;
      }
    }
  }
  if (name.empty() || name.back() != ')') return name;
  // The parameter list is the bracket that closes the name, found from its end: the brackets inside it
  // (function pointers) and those before it ("(anonymous namespace)::") are left alone.
  int depth = 0;
  for (size_t i = name.size(); i-- > 0;) {
    if (name[i] == ')') depth++;
    if (name[i] == '(' && --depth == 0) return i > 0 ? name.substr(0, i) : name;
  }
  return name;
}

std::string bench_music_report(const bench_music_run (&runs)[4], int seconds, const bench_report_options& o,
                               std::string* why) {
  static const char* const labels[4] = {"ours, plain", "ours, interpolating", "libxmp, nearest", "libxmp, linear"};
  double per[4];
  for (int i = 0; i < 4; i++) {
    if (runs[i].samples == 0) {
      *why = std::string("the run of ") + labels[i] + " rendered no sample";
      return "";
    }
    per[i] = static_cast<double>(runs[i].instructions) / static_cast<double>(runs[i].samples);
  }
  std::string out = o.markdown ? "```\n" : "";
  out += format("instructions per output sample (callgrind Ir), %s, first %d s, commit %s\n", o.module.c_str(),
                seconds, o.commit.c_str());
  for (int i = 0; i < 4; i++) out += format("%-26s %8.2f\n", labels[i], per[i]);
  out += format("ours / libxmp: plain %.3f of nearest, interpolating %.3f of linear\n", per[0] / per[2],
                per[1] / per[3]);
  if (o.markdown) out += "```\n";
  return out;
}

std::string bench_demangle(const std::string& name) {
  if (name.rfind("_Z", 0) != 0) return name;
  int status = 0;
  char* text = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  if (status != 0 || !text) return name;
  std::string out = text;
  std::free(text);
  return out;
}
