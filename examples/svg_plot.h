// A minimal line-plot writer for the examples: panels stacked one above the
// other, each a frame with ticks, axis labels and a title, and a boxed legend
// when it shows more than one series; each series is drawn as a polyline in
// data coordinates.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace example {

// One curve of a panel: x and y are read pairwise by index, so y must hold at least as many values
// as x; color and width go verbatim into the polyline's stroke and stroke-width.
struct Series {
  std::string label;
  std::string color;
  double width;
  std::vector<double> x, y;
};

struct Panel {
  std::string title, xLabel, yLabel;
  std::vector<Series> series;
};

// Panels are collected with Add and written by Write, each in its own horizontal band of kPanelH,
// with panel i starting at i * 450.
class SvgFigure {
 public:
  void Add(Panel p) { panels_.push_back(std::move(p)); }

  bool Write(const std::string& path) const {
    std::ofstream out(path);
    if (!out) return false;
    // The figure grows 450 per panel, so two panels give a height of 900.
    const double height = kPanelH * static_cast<double>(panels_.size());
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\""
        << height << "\" font-family=\"sans-serif\" font-size=\"13\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    for (size_t i = 0; i < panels_.size(); ++i) WritePanel(out, panels_[i], static_cast<int>(i));
    out << "</svg>\n";
    // Reports the stream state after all output, so a write that fails after the file opened still
    // returns false.
    return static_cast<bool>(out);
  }

 private:
  // The 695-wide frame starts at 75, leaving 30 on the right of the 800 width; it sits 40 below
  // the band top and is 350 high, leaving 60 for tick labels and the x label.
  static constexpr double kWidth = 800, kPanelH = 450;
  static constexpr double kLeft = 75, kTop = 40, kPlotW = 695, kPlotH = 350;

  struct Axis {
    double lo, hi, step;
  };

  static void WritePanel(std::ofstream& out, const Panel& p, int index) {
    // Panel 1 gets its frame top at 450 + 40 = 490.
    const double top = index * kPanelH + kTop;
    // Bounds span every series of the panel, so all curves share one pair of axes.
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (const Series& s : p.series) {
      for (double v : s.x) x0 = std::min(x0, v), x1 = std::max(x1, v);
      for (double v : s.y) y0 = std::min(y0, v), y1 = std::max(y1, v);
    }
    const Axis xa = NiceAxis(x0, x1), ya = NiceAxis(y0, y1);
    // px maps xa.lo to the frame's left edge and xa.hi to its right edge.
    auto px = [&](double v) { return kLeft + (v - xa.lo) / (xa.hi - xa.lo) * kPlotW; };
    // SVG y grows downward, so ya.hi maps to the frame top and ya.lo to its bottom.
    auto py = [&](double v) { return top + (ya.hi - v) / (ya.hi - ya.lo) * kPlotH; };

    // Grid and tick labels.
    for (double v = xa.lo; v <= xa.hi + xa.step / 2; v += xa.step) {
      const double x = px(v);
      out << Line(x, top, x, top + kPlotH, "#e4e4e4", 1) << Text(x, top + kPlotH + 18, Num(v), "middle");
    }
    // The half-step slack keeps the tick at hi when repeated additions of step land just above it.
    for (double v = ya.lo; v <= ya.hi + ya.step / 2; v += ya.step) {
      const double y = py(v);
      // Labels end 8 left of the frame; +4 roughly centres the baseline on the grid line.
      out << Line(kLeft, y, kLeft + kPlotW, y, "#e4e4e4", 1) << Text(kLeft - 8, y + 4, Num(v), "end");
    }
    out << "<rect x=\"" << kLeft << "\" y=\"" << top << "\" width=\"" << kPlotW << "\" height=\""
        << kPlotH << "\" fill=\"none\" stroke=\"black\"/>\n";
    // Curves, clipped to the frame.
    const std::string clip = "frame" + std::to_string(index);
    // The index in the id keeps clip paths of different panels distinct within one document.
    out << "<clipPath id=\"" << clip << "\"><rect x=\"" << kLeft << "\" y=\"" << top << "\" width=\""
        << kPlotW << "\" height=\"" << kPlotH << "\"/></clipPath>\n";
    for (const Series& s : p.series) {
      out << "<polyline clip-path=\"url(#" << clip << ")\" fill=\"none\" stroke=\"" << s.color
          << "\" stroke-width=\"" << s.width << "\" points=\"";
      for (size_t i = 0; i < s.x.size(); ++i) out << Num(px(s.x[i])) << ',' << Num(py(s.y[i])) << ' ';
      out << "\"/>\n";
    }
    // Title, axis labels, legend.
    const double mid = top + kPlotH / 2;
    // The title is centred on the whole figure width, not on the frame.
    out << Text(kWidth / 2.0, top - 16, p.title, "middle", "font-size=\"16\" font-weight=\"bold\"")
        << Text(kLeft + kPlotW / 2, top + kPlotH + 38, p.xLabel, "middle");
    // Rotating -90 about (18, mid) sets the y label vertically, reading upward.
    out << "<text x=\"18\" y=\"" << Num(mid) << "\" text-anchor=\"middle\" transform=\"rotate(-90 18 "
        << Num(mid) << ")\">" << p.yLabel << "</text>\n";
    // With fewer than two series there is no legend.
    if (p.series.size() < 2) return;
    // The box is 18 per entry plus 6 high: three series give 60.
    out << "<rect x=\"" << Num(kLeft + kPlotW - 178) << "\" y=\"" << Num(top + 4)
        << "\" width=\"172\" height=\"" << Num(18.0 * static_cast<double>(p.series.size()) + 6)
        << "\" fill=\"white\" fill-opacity=\"0.85\" stroke=\"#b0b0b0\"/>\n";
    // Each legend entry sits 18 below the last, with its colour swatch 4 above the text baseline.
    double ly = top + 16;
    for (const Series& s : p.series) {
      const double lx = kLeft + kPlotW - 170;
      out << Line(lx, ly - 4, lx + 24, ly - 4, s.color, 3) << Text(lx + 30, ly, s.label, "start");
      ly += 18;
    }
  }

  // Bounds widened to multiples of a 1-2-5 step giving about six ticks.
  static Axis NiceAxis(double lo, double hi) {
    // Equal bounds get a range of 1: lo = hi = 3 gives raw 1/6, mag 0.1, f 1.67, step 0.2, axis
    // 3..4.
    if (!(hi > lo)) hi = lo + 1;
    const double raw = (hi - lo) / 6;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / mag;
    // For 0..17: raw 2.83, mag 1, f 2.83, step 2, axis 0..18.
    const double step = (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * mag;
    return {std::floor(lo / step) * step, std::ceil(hi / step) * step, step};
  }

  static std::string Num(double v) {
    char buf[32];
    // Values within 1e-12 of zero print as 0, so a tick reached by accumulating steps is labelled
    // 0 rather than a tiny residue; %.6g keeps six significant digits.
    std::snprintf(buf, sizeof buf, "%.6g", std::fabs(v) < 1e-12 ? 0.0 : v);
    return buf;
  }

  static std::string Line(double x1, double y1, double x2, double y2, const std::string& color, double w) {
    return "<line x1=\"" + Num(x1) + "\" y1=\"" + Num(y1) + "\" x2=\"" + Num(x2) + "\" y2=\"" + Num(y2) +
           "\" stroke=\"" + color + "\" stroke-width=\"" + Num(w) + "\"/>\n";
  }

  static std::string Text(double x, double y, const std::string& s, const char* anchor,
                          const std::string& extra = "") {
    // extra is raw attribute text inserted before the closing bracket.
    return "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" text-anchor=\"" + anchor + "\" " + extra +
           ">" + s + "</text>\n";
  }

  std::vector<Panel> panels_;
};

}  // namespace example
