// The subcommands of the dari command: their options and their work.
#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace daricli {

// Every option of every subcommand; Command names the one given.
struct TOptions {
  std::string Command;
  std::string File, Format = "text", Delimiter, Svg, Out, Scores;
  std::vector<std::string> Columns;
  bool Correlation = false;
  std::string Group, X, Y, Column, Method, Window, Linkage = "", Test = "all";
  int Degree = 1, K = 0, Seed = 0, WindowSize = 5;
  double Dt = 1.0;
};

// Declares the subcommands and their options on App, writing into O.
void AddCommands(CLI::App& App, TOptions& O);

// Runs the chosen subcommand; returns the exit code. Input errors are thrown
// as exceptions whose text names the file, line and column.
int Run(const TOptions& O);

}  // namespace daricli
