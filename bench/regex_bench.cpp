// Regex against regexec and std::regex on the system's typical uses: filtering file names
// by suffix, and taking a text apart into groups.

#include <benchmark/benchmark.h>
#include <regex.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "strings/regex.h"

namespace {

// 10,000 resource names, one in eight ending in ".qdc".
const std::vector<std::string> &names() {
  // The list is built once, on the first call, and shared by every benchmark after it. Each name
  // takes the suffix at i % 8, so only index 2 gives ".qdc", one name in eight.
  static const std::vector<std::string> list = [] {
    const char *suffixes[] = {".png", ".mat", ".qdc", ".tech", ".glsl", ".seq", ".mesh", ".qdc.bak"};
    std::vector<std::string> v;
    for (int i = 0; i < 10000; ++i) {
      char buf[64];
      // Names take the stem "env_light" when i is a multiple of 3 and "texture" otherwise: i = 10
      // gives "texture_0010.qdc", and i = 15 gives "env_light_0015.tech".
      std::snprintf(buf, sizeof buf, "%s_%04d%s", i % 3 ? "texture" : "env_light", i, suffixes[i % 8]);
      v.push_back(buf);
    }
    return v;
  }();
  return list;
}

// 10,000 window sizes, one in ten malformed.
const std::vector<std::string> &sizes() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 10000; ++i) {
      char buf[64];
      // Every tenth size, where i % 10 is 0, gets a trailing "!", which the anchored SIZE pattern
      // rejects: i = 0 gives "640x480!", and i = 1 gives "641x480".
      std::snprintf(buf, sizeof buf, i % 10 ? "%dx%d" : "%dx%d!", 640 + i, 480 + i / 2);
      v.push_back(buf);
    }
    return v;
  }();
  return list;
}

// The "$" anchors the suffix at the end, so names ending in ".qdc.bak" are not counted.
const char *const SUFFIX = "\\.qdc$";
// Both ends are anchored, and each number is a capture group, so the group benchmarks can sum the
// lengths of both groups.
const char *const SIZE = "^([0-9]+)x([0-9]+)$";

void BM_Suffix_Qel(benchmark::State &state) {
  Qel::Regex re(SUFFIX);
  for (auto _ : state) {
    int kept = 0;
    for (const auto &name : names()) kept += static_cast<bool>(re.match(name));
    benchmark::DoNotOptimize(kept);
  }
}
BENCHMARK(BM_Suffix_Qel);

void BM_Suffix_regexec(benchmark::State &state) {
  regex_t re;
  // With REG_NOSUB, regexec reports only success or failure, which is why it is called with no
  // match slots.
  regcomp(&re, SUFFIX, REG_EXTENDED | REG_NOSUB);
  for (auto _ : state) {
    int kept = 0;
    for (const auto &name : names()) kept += regexec(&re, name.c_str(), 0, nullptr, 0) == 0;
    benchmark::DoNotOptimize(kept);
  }
  regfree(&re);
}
BENCHMARK(BM_Suffix_regexec);

void BM_Suffix_stdregex(benchmark::State &state) {
  // The extended grammar reads these patterns as POSIX regcomp does. regex_search is used because
  // the anchors are already in the pattern.
  std::regex re(SUFFIX, std::regex::extended);
  for (auto _ : state) {
    int kept = 0;
    for (const auto &name : names()) kept += std::regex_search(name, re);
    benchmark::DoNotOptimize(kept);
  }
}
BENCHMARK(BM_Suffix_stdregex);

void BM_Groups_Qel(benchmark::State &state) {
  Qel::Regex re(SIZE);
  for (auto _ : state) {
    std::size_t total = 0;
    for (const auto &text : sizes()) {
      Qel::RegMatch m = re.match(text);
      if (m) total += m.group(1).length + m.group(2).length;
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_Groups_Qel);

void BM_Groups_regexec(benchmark::State &state) {
  regex_t re;
  regcomp(&re, SIZE, REG_EXTENDED);
  for (auto _ : state) {
    std::size_t total = 0;
    for (const auto &text : sizes()) {
      // Slot 0 holds the whole match, and slots 1 and 2 hold the groups. Each length is its end
      // offset minus its start offset, so "641x480" adds 3 + 3.
      regmatch_t m[3];
      if (regexec(&re, text.c_str(), 3, m, 0) == 0) total += (m[1].rm_eo - m[1].rm_so) + (m[2].rm_eo - m[2].rm_so);
    }
    benchmark::DoNotOptimize(total);
  }
  regfree(&re);
}
BENCHMARK(BM_Groups_regexec);

void BM_Groups_stdregex(benchmark::State &state) {
  std::regex re(SIZE, std::regex::extended);
  for (auto _ : state) {
    std::size_t total = 0;
    for (const auto &text : sizes()) {
      std::smatch m;
      if (std::regex_search(text, m, re)) total += m.length(1) + m.length(2);
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_Groups_stdregex);

}  // namespace
