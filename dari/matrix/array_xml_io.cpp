// XML persistence of TMat3D and TMat4D: the XML form of docs/formats.md with
// rank 3 ("numplanes", cell attribute l) and rank 4 ("numtimeslots", t). The
// readers parse into scratch storage and change the array only when the whole
// element was good.
#include <array>
#include <istream>
#include <ostream>
#include <vector>

#include "dari/base/error.h"
#include "dari/matrix/internal/matrix_formats.h"
#include "dari/matrix/mat3d.h"
#include "dari/matrix/mat4d.h"
#include "dari/vector/internal/persist_io.h"

namespace dari {
namespace {

// Value index of the XML reader's scratch block (row fastest).
size_t CellIndex(const std::array<int, 4>& Ext, int c, int r, int l, int t) {
  // Offsets nest time slot, layer, column and row from outermost to innermost, so the row index
  // moves fastest. With Ext {2, 3, 4, 1}, cell (c 2, r 3, l 1, t 1) lands at ((0*4 + 0)*2 + 1)*3 +
  // 2 = 5, the last of the six values of layer 1. Each factor is cast to size_t first, so the
  // products are formed in size_t rather than in int.
  return ((static_cast<size_t>(t - 1) * static_cast<size_t>(Ext[2]) + static_cast<size_t>(l - 1)) *
              static_cast<size_t>(Ext[0]) +
          static_cast<size_t>(c - 1)) *
             static_cast<size_t>(Ext[1]) +
         static_cast<size_t>(r - 1);
}

// Parses the element with DataID in Text and, when it is good, resizes the
// array (its memory error leaves it unchanged), stores every cell, takes the id
// and fires OnChange. End receives the offset after the element.
template <class A, int Rank>
bool ReadArrayXml(A& Array, std::string_view Text, const std::string& DataID, size_t& End) {
  std::string_view element;
  // The element is found by DataID first. ParseXmlArray then gets Rank and fills ext, id and the
  // values in CellIndex order. The test file shows that elements of another rank are refused.
  if (!detail::FindXmlMatrix(Text, DataID, element)) return false;
  std::array<int, 4> ext;
  std::string id;
  std::vector<double> values;
  if (!detail::ParseXmlArray(element, Rank, 1, ext, id, values)) return false;
  if constexpr (Rank == 3) {
    Array.Resize(ext[0], ext[1], ext[2]);
  } else {
    Array.Resize(ext[0], ext[1], ext[2], ext[3]);
  }
  // The loops nest t, l, c, r from outer to inner, which is the same nesting as CellIndex, so
  // values is read front to back.
  for (int t = 1; t <= ext[3]; ++t)
    for (int l = 1; l <= ext[2]; ++l)
      for (int c = 1; c <= ext[0]; ++c)
        for (int r = 1; r <= ext[1]; ++r) {
          const double v = values[CellIndex(ext, c, r, l, t)];
          if constexpr (Rank == 3) {
            Array.SetVal(c, r, l, v);
          } else {
            Array.SetVal(c, r, l, t, v);
          }
        }
  Array.SetDataID(id);
  Array.Changed();
  // End is measured within Text. ReadFromXMLStream adds it to its start position to leave the
  // stream just past the element.
  End = detail::XmlElementEnd(Text, element);
  return true;
}

// A rank-3 matrix is written as a single time slot: the fourth extent is 1, and the lambda ignores
// its fourth index.
std::string Mat3DXml(const TMat3D& M, bool CreateHeader, const std::string& DataID) {
  return detail::XmlArrayText(CreateHeader, DataID, 3, {M.NrOfColumns(), M.NrOfRows(), M.NrOfLayers(), 1},
                              [&M](int c, int r, int l, int) { return M.GetVal(c, r, l); });
}

std::string Mat4DXml(const TMat4D& M, bool CreateHeader, const std::string& DataID) {
  return detail::XmlArrayText(CreateHeader, DataID, 4,
                              {M.NrOfColumns(), M.NrOfRows(), M.NrOfLayers(), M.NrOfTimeSlots()},
                              [&M](int c, int r, int l, int t) { return M.GetVal(c, r, l, t); });
}

// Both SaveAsXMLFile members raise this error, naming the component and the file.
[[noreturn]] void RaiseWriteError(const std::string& Name, const std::string& FName) {
  throw DARIMatrixError(ComponentMessage(Name, "cannot write XML file \"" + FName + "\""));
}

}  // namespace

// ---- TMat3D ----

void TMat3D::WriteToOpenXMLFile(std::ostream& OutFile, bool CreateHeader, const std::string& DataID) const {
  const std::string text = Mat3DXml(*this, CreateHeader, DataID);
  // The whole text is built first and then written in one call. A failed write shows only in the
  // stream's state; nothing is thrown.
  OutFile.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void TMat3D::WriteToXMLStream(TStream* OutStream, bool CreateHeader, const std::string& DataID) const {
  // A null stream writes nothing and reports nothing.
  if (OutStream == nullptr) return;
  const std::string text = Mat3DXml(*this, CreateHeader, DataID);
  OutStream->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TMat3D::SaveAsXMLFile(const std::string& FName, const std::string& DataID) const {
  // A saved file always carries the header. When WriteWholeFile reports failure, a DARIMatrixError
  // is thrown.
  if (!detail::WriteWholeFile(FName, Mat3DXml(*this, true, DataID))) RaiseWriteError(Name(), FName);
}

bool TMat3D::ReadFromXMLStream(TStream* InStream, const std::string& DataID) {
  if (InStream == nullptr) return false;
  // The stream is read from its current position to its end. On success it is set to start + End,
  // just after the element, so later elements can be read in turn. On any failure it goes back to
  // start.
  const int64_t start = InStream->Position();
  std::string text;
  size_t end = 0;
  const bool ok = detail::ReadStreamRest(*InStream, text) && ReadArrayXml<TMat3D, 3>(*this, text, DataID, end);
  InStream->SetPosition(ok ? start + static_cast<int64_t>(end) : start);
  return ok;
}

bool TMat3D::ReadFromOpenXMLFile(std::istream& InFile, const std::string& DataID) {
  std::string text;
  size_t end = 0;
  // The end offset is not used here.
  return detail::ReadXmlLines(InFile, DataID, text) && ReadArrayXml<TMat3D, 3>(*this, text, DataID, end);
}

// A file that cannot be read makes this return false without touching the matrix.
bool TMat3D::LoadFromXMLFile(const std::string& FName, const std::string& DataID) {
  std::string text;
  size_t end = 0;
  return detail::ReadWholeFile(FName, text) && ReadArrayXml<TMat3D, 3>(*this, text, DataID, end);
}

// ---- TMat4D ----

void TMat4D::WriteToOpenXMLFile(std::ostream& OutFile, bool CreateHeader, const std::string& DataID) const {
  const std::string text = Mat4DXml(*this, CreateHeader, DataID);
  OutFile.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void TMat4D::SaveAsXMLFile(const std::string& FName, const std::string& DataID) const {
  if (!detail::WriteWholeFile(FName, Mat4DXml(*this, true, DataID))) RaiseWriteError(Name(), FName);
}

bool TMat4D::ReadFromOpenXMLFile(std::istream& InFile, const std::string& DataID) {
  std::string text;
  size_t end = 0;
  return detail::ReadXmlLines(InFile, DataID, text) && ReadArrayXml<TMat4D, 4>(*this, text, DataID, end);
}

bool TMat4D::LoadFromXMLFile(const std::string& FName, const std::string& DataID) {
  std::string text;
  size_t end = 0;
  return detail::ReadWholeFile(FName, text) && ReadArrayXml<TMat4D, 4>(*this, text, DataID, end);
}

}  // namespace dari
