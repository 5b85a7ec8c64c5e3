// A self-organising map of Fisher's iris measurements (150 flowers of three
// species, four lengths in centimetres). The four columns are standardised, a
// 12 x 8 TKohonen map is trained on them, every flower is mapped to its
// best-matching cell, and the map is drawn as kohonen_map.svg: each cell in
// the colour of the species most of its flowers belong to, with their number,
// and each empty cell in a grey whose shade is the cell's petal length weight.
// Usage: kohonen_example [output directory]
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "dari/dari.h"
#include "example_files.h"

namespace {

// The map is kSizeX by kSizeY cells; a cell (x, y), both 1-based, is stored at index (x - 1) *
// kSizeY + (y - 1), so (12, 8) is 11 * 8 + 7 = 95, the last of 96.
constexpr int kSizeX = 12;
constexpr int kSizeY = 8;
constexpr int kCell = 48;    // pixels per cell
constexpr int kMargin = 20;  // pixels around the map
// Colours are picked by species index, in order of first appearance, modulo the six entries, so a
// seventh species would reuse the first colour.
const char* const kColours[] = {"#d95f02", "#1b9e77", "#7570b3", "#e7298a", "#66a61e", "#e6ab02"};

}  // namespace

int main(int argc, char** argv) {
  using namespace dari;

  // More than one argument, or a lone -h or --help, prints the usage and exits with 2.
  if (argc > 2 || (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0))) {
    std::fprintf(stderr,
                 "usage: kohonen_example [output directory]\n"
                 "  trains a self-organising map on the iris data and draws it as kohonen_map.svg\n");
    return 2;
  }
  const std::filesystem::path outDir = argc == 2 ? std::filesystem::path(argv[1]) : example::DefaultOutputDir();
  std::error_code ec;
  // The error_code overload reports failure instead of throwing; a directory that already exists
  // is not an error.
  std::filesystem::create_directories(outDir, ec);
  if (ec) {
    std::fprintf(stderr, "kohonen_example: cannot create the directory %s: %s\n", outDir.string().c_str(),
                 ec.message().c_str());
    return 1;
  }

  const std::filesystem::path path = example::ShippedDataFile(argv[0], "iris.csv");
  example::CsvTable table;
  const std::string error = example::ReadCsvTable(path, table);
  if (!error.empty()) {
    std::fprintf(stderr, "kohonen_example: %s: %s\n", path.string().c_str(), error.c_str());
    return 1;
  }
  const int inputs = static_cast<int>(table.names.size());
  // An empty labels vector means the file has no text column, and the majority species of a cell
  // cannot be found without one.
  if (table.labels.empty()) {
    std::fprintf(stderr, "kohonen_example: %s: needs a label column\n", path.string().c_str());
    return 1;
  }

  TMatrix data;
  // Columns are the measurements and rows the flowers; SetVal takes 1-based indices while
  // table.Value takes 0-based ones, hence the minus ones.
  data.Resize(inputs, table.rows);
  for (int r = 1; r <= table.rows; ++r)
    for (int c = 1; c <= inputs; ++c) data.SetVal(c, r, table.Value(r - 1, c - 1));

  // Train on standardised columns, so that each length counts alike.
  TKohonen som;
  som.SetTrainData(&data);
  som.StandardizeData();
  som.SetSizeX(kSizeX);
  som.SetSizeY(kSizeY);
  som.SetInitialNeighbors(4);
  som.SetNrOfTrnSteps(100);
  // Only multiples of 25 are printed; which percentages arrive depends on how often Trainit
  // reports.
  som.SetOnFeedback([](TObject*, int percent) {
    if (percent % 25 == 0) std::printf("training: %3d %%\n", percent);
  });
  // A constant seed just before Trainit gives the same sequence of uniform random numbers on every
  // run.
  SeedUniformRandom(7);
  som.Trainit();

  // Map every flower (in its original units; ApplyIt standardises).
  std::vector<std::string> species;
  std::vector<std::vector<int>> counts(static_cast<size_t>(kSizeX * kSizeY));
  std::vector<int> cellOf(static_cast<size_t>(table.rows));
  TVector flower;
  flower.SetVecSize(inputs);
  for (int r = 1; r <= table.rows; ++r) {
    for (int c = 1; c <= inputs; ++c) flower.SetVal(c, table.Value(r - 1, c - 1));
    int x = 1, y = 1;
    double distance = 0;
    som.ApplyIt(&flower, x, y, distance);
    const std::string& label = table.labels[static_cast<size_t>(r - 1)];
    // s is the species' position in order of first appearance; an unseen label gets s ==
    // species.size() and is appended.
    size_t s = std::find(species.begin(), species.end(), label) - species.begin();
    if (s == species.size()) species.push_back(label);
    const size_t cell = static_cast<size_t>((x - 1) * kSizeY + (y - 1));
    // A cell's count vector grows only as far as the highest species index met in it, so missing
    // entries stand for zero.
    counts[cell].resize(std::max(counts[cell].size(), s + 1), 0);
    ++counts[cell][s];
    cellOf[static_cast<size_t>(r - 1)] = static_cast<int>(cell);
  }

  // Majority species per cell, and how many flowers share their cell's majority.
  std::vector<int> majority(counts.size(), -1);
  std::vector<int> total(counts.size(), 0);
  for (size_t cell = 0; cell < counts.size(); ++cell) {
    for (size_t s = 0; s < counts[cell].size(); ++s) {
      total[cell] += counts[cell][s];
      // Strict > keeps the earlier species on a tie, so counts {2, 2} give majority 0; zero counts
      // are skipped, so a cell with no flowers keeps -1.
      if (counts[cell][s] > 0 && (majority[cell] < 0 || counts[cell][s] > counts[cell][static_cast<size_t>(majority[cell])]))
        majority[cell] = static_cast<int>(s);
    }
  }
  int agree = 0;
  int used = 0;
  for (int r = 0; r < table.rows; ++r) {
    const size_t cell = static_cast<size_t>(cellOf[static_cast<size_t>(r)]);
    const std::string& label = table.labels[static_cast<size_t>(r)];
    // Each flower's own cell holds at least that flower, so majority[cell] is never -1 here.
    if (species[static_cast<size_t>(majority[cell])] == label) ++agree;
  }
  for (int t : total) used += t > 0 ? 1 : 0;

  // Petal length (the third column) of the empty cells' weights, for their shade.
  const int shadeInput = std::min(3, inputs);
  double lo = 0, hi = 0;
  // lo and hi are the smallest and largest values of that column of data over all rows; they scale
  // each empty cell's weight below.
  data.MinMax(shadeInput, 1, shadeInput, data.NrOfRows(), lo, hi);

  const std::filesystem::path svgPath = outDir / "kohonen_map.svg";
  std::FILE* f = std::fopen(svgPath.string().c_str(), "w");
  if (f == nullptr) {
    std::fprintf(stderr, "kohonen_example: cannot write %s\n", svgPath.string().c_str());
    return 1;
  }
  // 2 * 20 + 12 * 48 + 170 = 786 pixels wide, the 170 leaving room for the legend; the height is
  // 40 + 384 + 30 = 454, the 30 holding the footnote at height - 12.
  const int width = 2 * kMargin + kSizeX * kCell + 170;
  const int height = 2 * kMargin + kSizeY * kCell + 30;
  std::fprintf(f,
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
               "font-family=\"sans-serif\">\n<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
               width, height);
  for (int x = 1; x <= kSizeX; ++x) {
    for (int y = 1; y <= kSizeY; ++y) {
      const size_t cell = static_cast<size_t>((x - 1) * kSizeY + (y - 1));
      const int px = kMargin + (x - 1) * kCell;
      // Row y = 1 is drawn at the bottom: py = 20 + 7 * 48 = 356.
      const int py = kMargin + (kSizeY - y) * kCell;  // y upwards
      if (majority[cell] >= 0) {
        const char* colour = kColours[static_cast<size_t>(majority[cell]) % std::size(kColours)];
        std::fprintf(f, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\" stroke=\"white\"/>\n", px, py,
                     kCell, kCell, colour);
        std::fprintf(f,
                     "<text x=\"%d\" y=\"%d\" font-size=\"14\" fill=\"white\" text-anchor=\"middle\">%d</text>\n",
                     px + kCell / 2, py + kCell / 2 + 5, total[cell]);
      } else {
        const double w = som.Weights(x, y, shadeInput);
        // A constant column (hi == lo) gives mid grey; the clamp keeps weights outside lo..hi in
        // range, and t = 0.5 gives grey 235 - 67.5, truncated to 167.
        double t = hi > lo ? (w - lo) / (hi - lo) : 0.5;
        t = std::clamp(t, 0.0, 1.0);
        const int grey = static_cast<int>(235 - 135 * t);
        std::fprintf(f,
                     "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"rgb(%d,%d,%d)\" stroke=\"white\"/>\n",
                     px, py, kCell, kCell, grey, grey, grey);
      }
    }
  }
  // The legend starts one margin to the right of the map, at 40 + 576 = 616.
  const int legendX = kMargin * 2 + kSizeX * kCell;
  for (size_t s = 0; s < species.size(); ++s) {
    const int ly = kMargin + static_cast<int>(s) * 24;
    std::fprintf(f, "<rect x=\"%d\" y=\"%d\" width=\"16\" height=\"16\" fill=\"%s\"/>\n", legendX, ly,
                 kColours[s % std::size(kColours)]);
    std::fprintf(f, "<text x=\"%d\" y=\"%d\" font-size=\"14\">%s</text>\n", legendX + 24, ly + 13,
                 species[s].c_str());
  }
  std::fprintf(f,
               "<text x=\"%d\" y=\"%d\" font-size=\"12\">grey: empty cell, darker = longer petals</text>\n",
               kMargin, height - 12);
  std::fprintf(f, "</svg>\n");
  // ferror is read before fclose, since the stream may not be used after it is closed; fclose can
  // still fail while flushing.
  const bool written = std::ferror(f) == 0;
  if (std::fclose(f) != 0 || !written) {
    std::fprintf(stderr, "kohonen_example: cannot write %s\n", svgPath.string().c_str());
    return 1;
  }

  std::printf("%d x %d map, %d steps; %d flowers in %d cells; %d of them (%.1f %%) share their cell's majority species\n",
              kSizeX, kSizeY, som.NrOfTrnSteps(), table.rows, used, agree, 100.0 * agree / table.rows);
  std::printf("wrote %s\n", svgPath.string().c_str());
  return 0;
}
