// DXF writer: drawings of version R2018 (AC1032).
//
// A Document starts as a new, empty drawing: only the table entries that every
// new drawing has (layer "0", the linetypes ByBlock, ByLayer and Continuous,
// the text style "Standard", the model and paper space block records and
// their layouts). Entities go into the model space or into block definitions;
// blocks may hold inserts of other blocks. save() writes the whole drawing.
//
// Names (layers, blocks) are UTF-8 and keep their letters as given; layer and
// block names compare without regard to case (Unicode case folding), as CAD
// programs do. A name holding a character that DXF forbids in table names
// (< > / \ " : ; ? * | = ` and control characters) is refused with DxfError.
//
// Colours are AutoCAD Color Index numbers (1 to 255); an entity without a
// colour of its own shows its layer's colour (BYLAYER).
//
// Input that would make a file CAD programs reject is refused with DxfError
// when it is added, and the document stays as it was: an empty or ill-formed
// UTF-8 name, a layer colour outside 1..255 (entities: 0..256, 0 = BYBLOCK,
// 256 = BYLAYER), a lineweight DXF does not know, a linetype other than
// Continuous or DASHED, a coordinate, radius or angle that is NaN or
// infinite, a radius not above 0, a polyline without vertices, an insert of
// a missing block, and an insert that would make a block hold itself.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rc::cad {

class DxfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Vec2 {
  double x = 0;
  double y = 0;
};

struct Vec3 {
  double x = 0;
  double y = 0;
  double z = 0;
};

// The plan positions of a list of points of any type with members x and y
// (the geometry layer's points, say), as a polyline takes them.
template <class Points>
std::vector<Vec2> to_vec2(const Points& pts) {
  std::vector<Vec2> out;
  out.reserve(pts.size());
  for (const auto& p : pts) out.push_back({p.x, p.y});
  return out;
}

// What every entity carries: its layer (created at save with colour 7 when no
// layer of that name exists) and an optional colour of its own.
struct Attribs {
  std::string layer = "0";
  std::optional<int> color;  // ACI; empty = BYLAYER
};

// The default lineweight of a layer (DXF code 370 value -3).
inline constexpr int kLineweightDefault = -3;

// What a layer of the drawing holds (for callers and tests that inspect it).
struct LayerInfo {
  std::string name;      // as created
  int color = 7;         // ACI
  std::string linetype;  // "Continuous" or "DASHED"
  int lineweight = kLineweightDefault;
};

class DocumentImpl;

// A container of entities: the model space or one block definition.
// References stay valid for the life of the Document.
class EntitySpace {
 public:
  const std::string& name() const;

  // Lightweight polyline at one elevation; a single vertex is allowed.
  void add_lwpolyline(std::span<const Vec2> pts, const Attribs& a, bool closed = false,
                      double elevation = 0.0);
  // 3D polyline (POLYLINE with VERTEX entities and SEQEND).
  void add_polyline3d(std::span<const Vec3> pts, const Attribs& a, bool closed = false);
  // Triangle as a 3DFACE: the fourth corner repeats the third.
  void add_3dface(const Vec3& a, const Vec3& b, const Vec3& c, const Attribs& at);
  void add_line(const Vec3& a, const Vec3& b, const Attribs& at);
  // Arc in the XY plane; angles in degrees, counter-clockwise from start to end.
  void add_arc(const Vec3& center, double radius, double start_deg, double end_deg, const Attribs& at);
  void add_circle(const Vec3& center, double radius, const Attribs& at);
  // Insert of a block (which must exist) at a point, without scale or rotation.
  void add_insert(std::string_view block_name, const Vec3& at, const Attribs& a);

  size_t entity_count() const;

 private:
  friend class DocumentImpl;
  EntitySpace(DocumentImpl* doc, size_t index) : doc_(doc), index_(index) {}
  DocumentImpl* doc_;
  size_t index_;
};

class Document {
 public:
  Document();
  ~Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  EntitySpace& modelspace();

  bool has_layer(std::string_view name) const;
  // Adds a layer. Throws DxfError for a forbidden name or one that exists.
  // linetype: "Continuous" or "DASHED" (defined in the drawing when used);
  // lineweight in hundredths of a millimetre, or kLineweightDefault.
  void add_layer(std::string_view name, int color, std::string_view linetype = "Continuous",
                 int lineweight = kLineweightDefault);
  // Adds the layer unless a layer of that name (any case) exists; an existing
  // layer is left unchanged.
  void ensure_layer(std::string_view name, int color, std::string_view linetype = "Continuous",
                    int lineweight = kLineweightDefault);

  // The layer of that name (any case) created through add_layer or
  // ensure_layer; a layer that only entities name is not one of them yet.
  std::optional<LayerInfo> layer(std::string_view name) const;
  // The created layers in creation order, "0" first.
  std::vector<std::string> layer_names() const;

  bool has_block(std::string_view name) const;
  // A new block definition with base point (0, 0, 0). Throws DxfError for a
  // forbidden name or one that exists (any case).
  EntitySpace& new_block(std::string_view name);
  // The block of that name, or nullptr.
  EntitySpace* find_block(std::string_view name);
  // The block definitions in creation order (model and paper space left out).
  std::vector<std::string> block_names() const;

  // Reals are written rounded to a millionth of a unit (a micrometre in a
  // drawing of metres). A drawing whose unit is far larger (a degree, about
  // 111 km) keeps every digit instead.
  void keep_every_digit();

  // The whole drawing as DXF text.
  std::string to_dxf() const;
  // Writes the drawing to path, replacing an existing file; the bytes are
  // those of to_dxf(). The text goes to the file as it is made, a chunk at a
  // time, so saving needs little memory whatever the drawing's size. Written
  // beside the target and renamed into place, so a failure (missing folder,
  // no right to write, a full disk half way) leaves the target as it was and
  // no half file behind. Throws DxfError on failure.
  void save(const std::filesystem::path& path) const;

 private:
  std::unique_ptr<DocumentImpl> impl_;
};

// True when a name may stand in a DXF table (layer or block name).
bool is_valid_table_name(std::string_view name);
// A character DXF forbids in such names: < > / \ " : ; ? * | = ` and the
// control characters.
bool is_forbidden_name_char(char32_t c);

}  // namespace rc::cad
