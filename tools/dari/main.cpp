// The dari command: one statistical analysis of a CSV file per subcommand,
// printed as aligned text, JSON or CSV, with optional SVG pictures.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "dari/base/progress.h"
#include "output.h"

namespace {

void OnInterrupt(int) {
  daricli::gInterrupted = 1;
  dari::AbortMathProc = true;
}

// A progress indicator on stderr, only when stderr is a terminal: the number
// of steps done, redrawn at most every 4096 steps.
void InstallProgress() {
  if (!isatty(STDERR_FILENO)) return;
  dari::MathFeedBackProc = [](double stat) {
    static const char spin[] = "|/-\\";
    const long long s = static_cast<long long>(stat);
    if (s % 4096 != 1) return;
    std::fprintf(stderr, "\r%c working: %lld steps", spin[(s / 4096) % 4], s);
    std::fflush(stderr);
  };
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGINT, OnInterrupt);
  InstallProgress();
  CLI::App app{"dari: statistics of a CSV file (header row of names; comma, semicolon or tab)"};
  app.require_subcommand(1);
  daricli::TOptions o;
  daricli::AddCommands(app, o);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  int rc = 0;
  try {
    rc = daricli::Run(o);
    if (daricli::gStop()) throw daricli::TStopped("interrupted");
  } catch (const daricli::TStopped&) {
    if (dari::MathFeedBackProc) std::fprintf(stderr, "\n");
    std::fprintf(stderr, "dari: interrupted; nothing written\n");
    return 130;
  } catch (const std::exception& e) {
    if (dari::MathFeedBackProc) std::fprintf(stderr, "\n");
    std::fprintf(stderr, "dari: %s\n", e.what());
    return 1;
  }
  if (dari::MathFeedBackProc) std::fprintf(stderr, "\r%40s\r", "");
  return rc;
}
