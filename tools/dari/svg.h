// A small SVG plot for the dari command: one frame with labelled axes and
// ticks, a title, point and line series, arrows, a legend when there is more
// than one series, and heat-map cells. Text is XML-escaped.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace daricli {

// Escapes &, <, > and ", and drops control bytes below 0x20 other than tab and newline, because
// XML 1.0 does not allow them. Bytes of 0x80 and above, such as UTF-8, pass through because of the
// unsigned cast.
inline std::string XmlEscape(const std::string& s) {
  std::string o;
  for (char c : s) {
    switch (c) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '"': o += "&quot;"; break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') o += c;
    }
  }
  return o;
}

// Four significant digits are enough for coordinates and tick labels: 123.456 becomes "123.5" and
// 0.000012345 becomes "1.234e-05".
inline std::string Fmt(double x) {
  char b[32];
  std::snprintf(b, sizeof b, "%.4g", x);
  return b;
}

// Cycles after ten series, so series 12 gets the same colour as series 2.
inline const char* SeriesColour(size_t k) {
  static const char* colours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                                  "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
  return colours[k % 10];
}

struct TSvgPlot {
  std::string Title, XLabel, YLabel;
  // With these defaults the frame runs from x 70 to 490 and from y 40 to 420. The wide right
  // margin holds the legend.
  double W = 640, H = 480, L = 70, R = 150, T = 40, B = 60;  // size and margins
  double X0 = 0, X1 = 1, Y0 = 0, Y1 = 1;                      // data range
  std::string Body;
  std::vector<std::pair<std::string, std::string>> Legend;    // name, colour

  // Sets the data range from the values, widened by 5 % (and around a single value).
  void Range(const std::vector<double>& xs, const std::vector<double>& ys) {
    // Worked values: 2..6 widens by 0.2 to 1.8..6.2. A single value 3 first becomes 2.5..3.5, then
    // 2.45..3.55. With no finite values lo stays at infinity, so the test fails and the range
    // becomes 0..1, then -0.05..1.05.
    auto span = [](const std::vector<double>& v, double& lo, double& hi) {
      lo = INFINITY;
      hi = -INFINITY;
      for (double x : v)
        if (std::isfinite(x)) lo = std::min(lo, x), hi = std::max(hi, x);
      if (!(lo <= hi)) lo = 0, hi = 1;
      if (hi == lo) lo -= 0.5, hi += 0.5;
      const double m = 0.05 * (hi - lo);
      lo -= m;
      hi += m;
    };
    span(xs, X0, X1);
    span(ys, Y0, Y1);
  }
  // Maps X0 to L and X1 to W-R. Py flips the axis because SVG y grows downward, so Y0 lands at H-B
  // and Y1 at T. Call Range before drawing, or the 0..1 defaults apply.
  double Px(double x) const { return L + (x - X0) / (X1 - X0) * (W - L - R); }
  double Py(double y) const { return H - B - (y - Y0) / (Y1 - Y0) * (H - T - B); }

  void Points(const std::vector<double>& xs, const std::vector<double>& ys, const std::string& colour,
              const std::string& name) {
    // Pairs are taken up to the shorter vector. A pair with NaN or infinity is skipped, so missing
    // values leave no mark. An empty name adds no legend entry.
    for (size_t i = 0; i < xs.size() && i < ys.size(); ++i)
      if (std::isfinite(xs[i]) && std::isfinite(ys[i]))
        Body += "<circle cx=\"" + Fmt(Px(xs[i])) + "\" cy=\"" + Fmt(Py(ys[i])) + "\" r=\"3\" fill=\"" + colour +
                "\" fill-opacity=\"0.75\"/>\n";
    if (!name.empty()) Legend.emplace_back(name, colour);
  }
  void Line(const std::vector<double>& xs, const std::vector<double>& ys, const std::string& colour,
            const std::string& name) {
    std::string pts;
    // Non-finite points are left out rather than splitting the polyline, so the line joins
    // straight across a gap.
    for (size_t i = 0; i < xs.size() && i < ys.size(); ++i)
      if (std::isfinite(xs[i]) && std::isfinite(ys[i])) pts += Fmt(Px(xs[i])) + "," + Fmt(Py(ys[i])) + " ";
    Body += "<polyline fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"1.5\" points=\"" + pts + "\"/>\n";
    if (!name.empty()) Legend.emplace_back(name, colour);
  }
  void Arrow(double x, double y, const std::string& label) {
    // The arrow starts at the data origin (0,0). If 0 lies outside the range, it starts outside
    // the frame. Its head is the "arrow" marker that Document defines.
    Body += "<line x1=\"" + Fmt(Px(0)) + "\" y1=\"" + Fmt(Py(0)) + "\" x2=\"" + Fmt(Px(x)) + "\" y2=\"" +
            Fmt(Py(y)) + "\" stroke=\"#333\" stroke-width=\"1.5\" marker-end=\"url(#arrow)\"/>\n";
    Body += "<text x=\"" + Fmt(Px(x)) + "\" y=\"" + Fmt(Py(y) - 4) + "\" font-size=\"11\" fill=\"#333\">" +
            XmlEscape(label) + "</text>\n";
  }
  // Appended unescaped, so s must already be valid SVG, such as heat-map cells.
  void Raw(const std::string& s) { Body += s; }

  // Elements are written in paint order: background, title, frame and ticks, then Body, then
  // legend. Each later element draws over the earlier ones.
  std::string Document(bool Axes = true) const {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    Fmt(W) + "\" height=\"" + Fmt(H) + "\" viewBox=\"0 0 " + Fmt(W) + " " + Fmt(H) +
                    "\" font-family=\"sans-serif\">\n<title>" + XmlEscape(Title) + "</title>\n" +
                    "<defs><marker id=\"arrow\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" markerWidth=\"6\" "
                    "markerHeight=\"6\" orient=\"auto\"><path d=\"M0,0 L10,5 L0,10 z\" fill=\"#333\"/></marker></defs>\n"
                    "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n<text x=\"" + Fmt(W / 2) +
                    "\" y=\"24\" text-anchor=\"middle\" font-size=\"16\">" + XmlEscape(Title) + "</text>\n";
    if (Axes) {
      const double x0 = L, x1 = W - R, y0 = H - B, y1 = T;
      s += "<rect x=\"" + Fmt(x0) + "\" y=\"" + Fmt(y1) + "\" width=\"" + Fmt(x1 - x0) + "\" height=\"" +
           Fmt(y0 - y1) + "\" fill=\"none\" stroke=\"black\"/>\n";
      // Five ticks per axis at quarters of the range. A range of 1.8..6.2 gives the labels 1.8,
      // 2.9, 4, 5.1 and 6.2.
      for (int k = 0; k <= 4; ++k) {
        const double xv = X0 + (X1 - X0) * k / 4, yv = Y0 + (Y1 - Y0) * k / 4;
        s += "<line x1=\"" + Fmt(Px(xv)) + "\" y1=\"" + Fmt(y0) + "\" x2=\"" + Fmt(Px(xv)) + "\" y2=\"" +
             Fmt(y0 + 5) + "\" stroke=\"black\"/><text x=\"" + Fmt(Px(xv)) + "\" y=\"" + Fmt(y0 + 18) +
             "\" text-anchor=\"middle\" font-size=\"11\">" + Fmt(xv) + "</text>\n";
        s += "<line x1=\"" + Fmt(x0 - 5) + "\" y1=\"" + Fmt(Py(yv)) + "\" x2=\"" + Fmt(x0) + "\" y2=\"" +
             Fmt(Py(yv)) + "\" stroke=\"black\"/><text x=\"" + Fmt(x0 - 8) + "\" y=\"" + Fmt(Py(yv) + 4) +
             "\" text-anchor=\"end\" font-size=\"11\">" + Fmt(yv) + "</text>\n";
      }
      s += "<text x=\"" + Fmt((x0 + x1) / 2) + "\" y=\"" + Fmt(H - 15) +
           "\" text-anchor=\"middle\" font-size=\"13\">" + XmlEscape(XLabel) + "</text>\n";
      // Rotating by -90 degrees about (18, middle) makes the label read from bottom to top.
      s += "<text x=\"18\" y=\"" + Fmt((y0 + y1) / 2) + "\" text-anchor=\"middle\" font-size=\"13\" transform=\"rotate(-90 18 " +
           Fmt((y0 + y1) / 2) + ")\">" + XmlEscape(YLabel) + "</text>\n";
    }
    s += "<g>\n" + Body + "</g>\n";
    // Drawn only with two or more named series. Entries are spaced 18 px apart, starting at T+10
    // in the right margin.
    if (Legend.size() > 1) {
      s += "<g class=\"legend\">\n";
      for (size_t k = 0; k < Legend.size(); ++k) {
        const double y = T + 10 + 18.0 * static_cast<double>(k);
        s += "<rect x=\"" + Fmt(W - R + 12) + "\" y=\"" + Fmt(y - 9) + "\" width=\"10\" height=\"10\" fill=\"" +
             Legend[k].second + "\"/><text x=\"" + Fmt(W - R + 28) + "\" y=\"" + Fmt(y) + "\" font-size=\"12\">" +
             XmlEscape(Legend[k].first) + "</text>\n";
      }
      s += "</g>\n";
    }
    return s + "</svg>\n";
  }
};

}  // namespace daricli
