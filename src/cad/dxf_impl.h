// Internal state of a DXF Document: interned layers, blocks and the compact
// entity store that the serializer walks. Not part of the public API.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cad/dxf.h"

namespace rc::cad {

enum class LineType : std::uint8_t { kContinuous, kDashed };

// Receives the DXF text in order, a piece at a time.
class DxfSink {
 public:
  virtual ~DxfSink() = default;
  virtual void write(std::string_view piece) = 0;
};

// The size of the pieces handed to a sink: small enough to stay in the
// processor's cache between being written and being copied to the file.
inline constexpr size_t kDxfChunkBytes = 1 << 20;

struct LayerRec {
  std::string name;     // as created (or as first used, for a layer nobody created)
  std::string written;  // in the file: within kMaxTableNameChars and unique
  bool defined = false;  // created through add_layer/ensure_layer
  int color = 7;
  LineType linetype = LineType::kContinuous;
  int lineweight = kLineweightDefault;
};

enum class EntKind : std::uint8_t { kLwPolyline, kPolyline3d, kFace, kLine, kArc, kCircle, kInsert };

// One entity in 24 bytes; its numbers live in the owning space's coordinate
// pool from `off` on:
//   LWPOLYLINE  elevation, then x,y per vertex      (count = vertices)
//   POLYLINE    x,y,z per vertex                   (count = vertices)
//   3DFACE      three corners x,y,z
//   LINE        two points x,y,z
//   ARC         centre x,y,z, radius, start, end (degrees)
//   CIRCLE      centre x,y,z, radius
//   INSERT      insertion point x,y,z              (count = block space index)
struct Ent {
  EntKind kind;
  std::uint8_t closed;
  std::int16_t color;  // -1: BYLAYER (no code 62 written)
  std::uint32_t layer;
  std::uint32_t count;
  std::uint64_t off;
};
static_assert(sizeof(Ent) == 24);

struct Box {
  double min[3] = {1e300, 1e300, 1e300};
  double max[3] = {-1e300, -1e300, -1e300};
  bool empty() const { return min[0] > max[0]; }
  void add(double x, double y, double z) {
    if (x < min[0]) min[0] = x;
    if (y < min[1]) min[1] = y;
    if (z < min[2]) min[2] = z;
    if (x > max[0]) max[0] = x;
    if (y > max[1]) max[1] = y;
    if (z > max[2]) max[2] = z;
  }
  void add(const Box& b, double dx, double dy, double dz) {
    if (b.empty()) return;
    add(b.min[0] + dx, b.min[1] + dy, b.min[2] + dz);
    add(b.max[0] + dx, b.max[1] + dy, b.max[2] + dz);
  }
};

struct SpaceRec {
  std::string name;
  std::string written;  // in the file: within kMaxTableNameChars and unique
  std::string folded;
  std::vector<Ent> ents;
  std::vector<double> nums;
  std::vector<std::uint32_t> children;  // distinct blocks inserted here (space indices)
  std::uint64_t handle_count = 0;       // handles its entities take (VERTEX, SEQEND included)
  Box own_box;                          // extents of its own geometry, inserts left out
  std::unique_ptr<EntitySpace> api;
};

class DocumentImpl {
 public:
  DocumentImpl();

  // Layers
  std::uint32_t layer_for_entity(const std::string& name);
  const LayerRec* find_layer(std::string_view name) const;
  void define_layer(std::string_view name, int color, std::string_view linetype, int lineweight,
                    bool must_be_new);

  // Blocks and spaces
  EntitySpace& add_block(std::string_view name);
  std::int64_t find_space(std::string_view name) const;  // -1 when absent; never the model space
  SpaceRec& space(size_t i) { return *spaces_[i]; }
  const SpaceRec& space(size_t i) const { return *spaces_[i]; }
  size_t space_count() const { return spaces_.size(); }

  // Entities
  void add_entity(size_t space, EntKind kind, const Attribs& a, bool closed, std::uint32_t count,
                  std::initializer_list<double> head, const double* tail, size_t tail_len,
                  std::uint64_t handles);
  void add_insert(size_t space, std::string_view block, const Vec3& at, const Attribs& a);

  const std::vector<LayerRec>& layers() const { return layers_; }

  // Reals rounded to a millionth when written (the default), or every digit.
  bool round_reals = true;

  // Serialization (dxf_write.cpp): the text goes to the sink in pieces of
  // about kDxfChunkBytes, so a drawing of any size is written with a small,
  // reused buffer.
  void serialize(DxfSink& out) const;

 private:
  bool reaches(std::uint32_t from, std::uint32_t target) const;

  std::vector<LayerRec> layers_;
  std::unordered_map<std::string, std::uint32_t> layer_by_folded_;
  std::unordered_map<std::string, std::uint32_t> layer_by_spelling_;  // exact spellings seen
  std::string last_layer_name_;
  std::uint32_t last_layer_id_ = 0;

  std::vector<std::unique_ptr<SpaceRec>> spaces_;  // [0] is the model space
  std::unordered_map<std::string, std::uint32_t> space_by_folded_;

  // The written names taken so far, case-folded, per table.
  std::unordered_set<std::string> written_layers_;
  std::unordered_set<std::string> written_blocks_;
};

// The most characters (code points) CAD programs take in a layer or block
// name.
inline constexpr size_t kMaxTableNameChars = 255;

// The name a table entry is written under: the name itself when it holds at
// most kMaxTableNameChars characters and no entry was written under it
// (case-blind), else the name cut on a character boundary with "_1", "_2"...
// after it, the first one free. The name taken is added to `taken`.
std::string written_name(std::string_view name, std::unordered_set<std::string>& taken);

// Unicode case folding of a UTF-8 name (the key of case-blind name lookups).
std::string fold_name(std::string_view name);

}  // namespace rc::cad
