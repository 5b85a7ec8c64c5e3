// Helpers shared by the data table tests: an event log and access to the
// flag that the table's sorts set.
#pragma once

#include <string>
#include <vector>

#include "dari/datatable/datatable.h"

namespace dari {

// Lets the tests switch on what the table's sorts switch on: headers travelling
// with the exchanges the matrix reports.
struct TDataTableTestAccess {
  static void SetSortIncludeHeaders(TDataTable& t, bool Value) { t.FSortIncludeHd = Value; }
};

namespace test {

// Records every event of a table in order: "change", "setup", "names",
// "cellstate", "attrib", "resize c,r->c,r", "exchange k,i,j,f,l".
struct EventLog {
  std::vector<std::string> events;

  void Attach(TDataTable& t) {
    t.SetOnChange([this, &t](TObject* s) { Add(s, &t, "change"); });
    t.SetOnChangeSetup([this, &t](TObject* s) { Add(s, &t, "setup"); });
    t.SetOnChangeNames([this, &t](TObject* s) { Add(s, &t, "names"); });
    t.SetOnChangeCellState([this, &t](TObject* s) { Add(s, &t, "cellstate"); });
    t.SetOnChangeAttrib([this, &t](TObject* s) { Add(s, &t, "attrib"); });
    t.SetOnResize([this, &t](TObject* s, int oc, int orr, int nc, int nr) {
      Add(s, &t,
          "resize " + std::to_string(oc) + "," + std::to_string(orr) + "->" + std::to_string(nc) + "," +
              std::to_string(nr));
    });
    t.SetOnSortExchange([this, &t](TObject* s, uint8_t k, int i, int j, int f, int l) {
      Add(s, &t,
          "exchange " + std::to_string(k) + "," + std::to_string(i) + "," + std::to_string(j) + "," +
              std::to_string(f) + "," + std::to_string(l));
    });
  }
  int Count(const std::string& e) const {
    int n = 0;
    for (const std::string& x : events) n += x == e ? 1 : 0;
    return n;
  }
  void Clear() { events.clear(); }

 private:
  void Add(TObject* Sender, TDataTable* Table, const std::string& e) {
    events.push_back(Sender == Table ? e : e + " (wrong sender)");
  }
};

// Sets Elem(c, r) = 10 c + r, state c * 16 + r (< 256 for small tables), names
// and attributes that tell where they came from.
inline void FillPattern(TDataTable& t) {
  for (int c = 1; c <= t.NrOfColumns(); ++c) {
    t.SetColName(c, "col" + std::to_string(c));
    t.SetColAttrib(c, 100 + c);
    for (int r = 1; r <= t.NrOfRows(); ++r) {
      t.SetElem(c, r, 10.0 * c + r);
      t.SetCellState(c, r, static_cast<uint8_t>(c * 16 + r));
    }
  }
  for (int r = 1; r <= t.NrOfRows(); ++r) {
    t.SetRowName(r, "row" + std::to_string(r));
    t.SetRowAttrib(r, 200 + r);
  }
}

}  // namespace test
}  // namespace dari
