// Every benchmark's command line: "--help" prints the usage and ends the program with status 0
// (a sweep never starts on it); an option it does not take, or more arguments than it takes,
// prints the usage and ends it with status 2.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vesk {

// `args`: the arguments the benchmark takes ("[SECONDS [SEED]]", "" for none), at most
// `max_args` of them (a negative number such as an SNR is an argument, not an option);
// `max_args` -1: the rest belongs to the toolkit (Qt's own options).
inline void bench_args(int argc, char** argv, const char* what, const char* args, int max_args) {
  const char* name = std::strrchr(argv[0], '/') != nullptr ? std::strrchr(argv[0], '/') + 1 : argv[0];
  auto usage = [&](std::FILE* out) { std::fprintf(out, "usage: %s%s%s\n  %s\n", name, *args ? " " : "", args, what); };
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      usage(stdout);
      std::exit(0);
    }
    if (max_args < 0) continue;
    char* end = nullptr;
    std::strtod(argv[i], &end);
    const bool number = end != argv[i] && *end == '\0';
    if ((argv[i][0] == '-' && !number) || ++count > max_args) {
      std::fprintf(stderr, "%s: %s not taken\n", name, argv[i]);
      usage(stderr);
      std::exit(2);
    }
  }
}

}  // namespace vesk
