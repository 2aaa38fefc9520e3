// DXF document model: layers, blocks, entities and their checks.
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "base/files.h"
#include "base/unicode.h"
#include "cad/dxf.h"
#include "cad/dxf_impl.h"

namespace rc::cad {

namespace {

std::string in_quotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

// `what` names the kind of table entry in messages ("lớp", "khối").
void check_name(std::string_view name, const char* what) {
  // Each cause has its own message. UTF-8 is tested before the name is quoted, so ill-formed bytes
  // never get into a message.
  if (name.empty()) throw DxfError(std::string("Tên ") + what + " trong bản vẽ DXF không được để trống");
  if (!base::is_valid_utf8(name)) {
    throw DxfError(std::string("Tên ") + what + " không phải văn bản UTF-8 hợp lệ");
  }
  if (!is_valid_table_name(name)) {
    throw DxfError(std::string("Tên ") + what + " " + in_quotes(name) +
                   " có ký tự không được phép trong DXF (< > / \\ \" : ; ? * | = ` hoặc ký tự điều khiển)");
  }
}

// No value means that the entity names no colour. ACI 0 (BYBLOCK) and 256 (BYLAYER) are allowed
// for an entity; define_layer takes only 1 to 255, since a layer needs a colour of its own.
void check_entity_color(const std::optional<int>& c) {
  if (c && (*c < 0 || *c > 256)) {
    throw DxfError("Mã màu " + std::to_string(*c) + " không hợp lệ (ACI 0 đến 256)");
  }
}

bool is_valid_lineweight(int lw) {
  // Only the listed values pass; a number between two of them, such as 10, is refused and not
  // rounded.
  static constexpr int kValid[] = {-3, 0,  5,  9,  13, 15, 18, 20,  25,  30,  35,  40,  50, 53,
                                   60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
  return std::find(std::begin(kValid), std::end(kValid), lw) != std::end(kValid);
}

LineType parse_linetype(std::string_view lt) {
  const std::string f = fold_name(lt);
  if (f == "continuous") return LineType::kContinuous;
  if (f == "dashed") return LineType::kDashed;
  throw DxfError("Kiểu đường " + in_quotes(lt) + " không được hỗ trợ (chỉ Continuous hoặc DASHED)");
}

const char* kind_name(EntKind k) {
  switch (k) {
    case EntKind::kLwPolyline: return "LWPOLYLINE";
    case EntKind::kPolyline3d: return "POLYLINE";
    case EntKind::kFace: return "3DFACE";
    case EntKind::kLine: return "LINE";
    case EntKind::kArc: return "ARC";
    case EntKind::kCircle: return "CIRCLE";
    case EntKind::kInsert: return "INSERT";
  }
  return "?";
}

}  // namespace

// Gives the key by which layer, block and linetype names are compared, so that "Road" and "ROAD"
// are one name. The key is for look-up only; the caller's spelling is kept beside it. Both
// branches agree on ASCII, since the default folding of ICU turns A-Z into a-z and leaves the rest
// of ASCII as it is, whatever the locale.
std::string fold_name(std::string_view name) {
  // ASCII names (the common case) fold without a trip through UTF-16.
  bool ascii = true;
  // Read as unsigned: where plain char is signed, a byte of 0x80 or more would be negative and
  // pass for ASCII.
  for (unsigned char c : name) {
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    std::string out(name);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  u.foldCase(U_FOLD_CASE_DEFAULT);
  std::string out;
  u.toUTF8String(out);
  return out;
}

bool is_forbidden_name_char(char32_t c) {
  switch (c) {
    case U'<': case U'>': case U'/': case U'\\': case U'"': case U':': case U';':
    case U'?': case U'*': case U'|': case U'=': case U'`':
      return true;
    default:
      // C0 and C1 control characters and DEL.
      return c < 0x20 || (c >= 0x7F && c <= 0x9F);
  }
}

bool is_valid_table_name(std::string_view name) {
  // The UTF-8 test cannot be left to the loop: to_utf32 reads an ill-formed byte as U+FFFD, which
  // is not a forbidden character and would pass.
  if (name.empty() || !base::is_valid_utf8(name)) return false;
  for (char32_t c : base::to_utf32(name)) {
    if (is_forbidden_name_char(c)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// DocumentImpl

std::string written_name(std::string_view name, std::unordered_set<std::string>& taken) {
  // Two names that differ only beyond kMaxTableNameChars are cut to the same candidate. The second
  // then ends in "_1" and a third in "_2", with the name cut shorter by the suffix's length so
  // that the total stays within the limit. The cut starts from name each time, so suffixes do not
  // pile up. The suffix is ASCII, so its size in bytes is also its number of characters.
  std::string candidate(base::cut_code_points(name, kMaxTableNameChars));
  for (int k = 1; taken.count(fold_name(candidate)); ++k) {
    const std::string suffix = "_" + std::to_string(k);
    candidate = std::string(base::cut_code_points(name, kMaxTableNameChars - suffix.size())) + suffix;
  }
  // Folded, so that two written names never differ in case alone. Whoever gives up a written name
  // must erase this key, as define_layer does.
  taken.insert(fold_name(candidate));
  return candidate;
}

// A new document starts with layer "0", already defined, and the model space as space 0. Other
// code counts on both places: block_names starts at 1, and add_insert treats space 0 apart.
DocumentImpl::DocumentImpl() {
  LayerRec zero;
  zero.name = "0";
  zero.written = written_name(zero.name, written_layers_);
  zero.defined = true;
  layers_.push_back(zero);
  layer_by_folded_.emplace("0", 0);
  layer_by_spelling_.emplace("0", 0);
  last_layer_name_ = "0";
  last_layer_id_ = 0;

  auto ms = std::make_unique<SpaceRec>();
  // The model space is not entered in space_by_folded_, so find_space does not return it and it
  // cannot be inserted as a block. No caller can add a block of this name either, as "*" is a
  // forbidden character.
  ms->name = "*Model_Space";
  ms->written = written_name(ms->name, written_blocks_);
  ms->folded = fold_name(ms->name);
  ms->api.reset(new EntitySpace(this, 0));
  spaces_.push_back(std::move(ms));
}

std::uint32_t DocumentImpl::layer_for_entity(const std::string& name) {
  // Looks a name up in three steps, cheapest first: the last name used, the exact spelling, then
  // the folded name. A run of entities on one layer costs one string comparison each. If "Road" is
  // known and "ROAD" comes, the spelling misses, the fold "road" finds the same id, and "ROAD" is
  // stored as a second spelling of it.
  if (name == last_layer_name_) return last_layer_id_;
  std::uint32_t id;
  if (auto it = layer_by_spelling_.find(name); it != layer_by_spelling_.end()) {
    // A spelling in this map was checked when it was entered, so check_name is not repeated.
    id = it->second;
  } else {
    check_name(name, "lớp");
    std::string folded = fold_name(name);
    if (auto f = layer_by_folded_.find(folded); f != layer_by_folded_.end()) {
      id = f->second;
    } else {
      // The id is the index in layers_, and entities store it; records must therefore never be
      // removed or reordered. The new record is not marked as defined, so has_layer and
      // layer_names pass over it until define_layer completes it.
      id = static_cast<std::uint32_t>(layers_.size());
      LayerRec rec;
      rec.name = name;
      rec.written = written_name(name, written_layers_);
      layers_.push_back(std::move(rec));
      layer_by_folded_.emplace(std::move(folded), id);
    }
    layer_by_spelling_.emplace(name, id);
  }
  last_layer_name_ = name;
  last_layer_id_ = id;
  return id;
}

const LayerRec* DocumentImpl::find_layer(std::string_view name) const {
  auto it = layer_by_folded_.find(fold_name(name));
  if (it == layer_by_folded_.end()) return nullptr;
  const LayerRec& rec = layers_[it->second];
  // A layer that only entities have named so far counts as not found.
  return rec.defined ? &rec : nullptr;
}

void DocumentImpl::define_layer(std::string_view name, int color, std::string_view linetype, int lineweight,
                                bool must_be_new) {
  // All arguments are checked before a table is touched, so a refused call leaves the document as
  // it was.
  check_name(name, "lớp");
  if (color < 1 || color > 255) {
    throw DxfError("Mã màu lớp " + std::to_string(color) + " không hợp lệ (ACI 1 đến 255)");
  }
  const LineType lt = parse_linetype(linetype);
  if (!is_valid_lineweight(lineweight)) {
    throw DxfError("Độ dày nét " + std::to_string(lineweight) + " không hợp lệ");
  }
  std::string folded = fold_name(name);
  std::uint32_t id;
  if (auto it = layer_by_folded_.find(folded); it != layer_by_folded_.end()) {
    id = it->second;
    // The first definition wins: without must_be_new the call returns and the layer keeps its
    // colour, linetype and lineweight.
    if (layers_[id].defined) {
      if (must_be_new) throw DxfError("Lớp " + in_quotes(layers_[id].name) + " đã có trong bản vẽ");
      return;
    }
  } else {
    id = static_cast<std::uint32_t>(layers_.size());
    layers_.emplace_back();
    layer_by_folded_.emplace(std::move(folded), id);
  }
  // Taken only now, since emplace_back above may move the records.
  LayerRec& rec = layers_[id];
  rec.name = std::string(name);  // the creator's spelling wins over a spelling entities used first
  // The record's own earlier written name must be released first. If entities used "road" and the
  // layer is now defined as "Road", the key "road" would still be taken and the layer would be
  // written as "Road_1".
  if (!rec.written.empty()) written_layers_.erase(fold_name(rec.written));
  rec.written = written_name(rec.name, written_layers_);
  rec.defined = true;
  rec.color = color;
  rec.linetype = lt;
  rec.lineweight = lineweight;
  // emplace keeps an entry that exists; such an entry already leads to this id.
  layer_by_spelling_.emplace(rec.name, id);
}

EntitySpace& DocumentImpl::add_block(std::string_view name) {
  check_name(name, "khối");
  std::string folded = fold_name(name);
  if (auto it = space_by_folded_.find(folded); it != space_by_folded_.end()) {
    throw DxfError("Khối " + in_quotes(spaces_[it->second]->name) + " đã có trong bản vẽ");
  }
  const auto idx = static_cast<std::uint32_t>(spaces_.size());
  // Each space lives on the heap behind its own pointer, so the reference returned below stays
  // good when spaces_ grows.
  auto sp = std::make_unique<SpaceRec>();
  sp->name = std::string(name);
  sp->written = written_name(sp->name, written_blocks_);
  sp->folded = folded;
  sp->api.reset(new EntitySpace(this, idx));
  spaces_.push_back(std::move(sp));
  space_by_folded_.emplace(std::move(folded), idx);
  return *spaces_.back()->api;
}

std::int64_t DocumentImpl::find_space(std::string_view name) const {
  auto it = space_by_folded_.find(fold_name(name));
  // The signed 64-bit result holds every 32-bit index and still leaves -1 for "none".
  return it == space_by_folded_.end() ? -1 : static_cast<std::int64_t>(it->second);
}

namespace {

bool all_finite(const double* v, size_t n) {
  // No early exit: the loop stays simple enough to run several numbers at a
  // time, and refused input is rare.
  bool ok = true;
  // One comparison refuses both cases: infinity is above the largest double, and a comparison with
  // NaN is false.
  for (size_t i = 0; i < n; ++i) ok &= std::fabs(v[i]) <= std::numeric_limits<double>::max();
  return ok;
}

// Extents of the points of one entity, kept in registers while they are
// gathered and added to the space's box once.
struct BoxAcc {
  // The limits start inverted, so the first point sets all six and a box without points can be
  // told by x0 > x1.
  double x0 = 1e300, y0 = 1e300, z0 = 1e300, x1 = -1e300, y1 = -1e300, z1 = -1e300;
  void add(double x, double y, double z) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    z0 = std::min(z0, z);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
    z1 = std::max(z1, z);
  }
  void add_to(Box& b) const {
    // Without points there is nothing to add; passing the starting values on would blow the
    // space's box up to 1e300. Otherwise two opposite corners carry the whole extent.
    if (x0 > x1) return;
    b.add(x0, y0, z0);
    b.add(x1, y1, z1);
  }
};

}  // namespace

void DocumentImpl::add_entity(size_t space_idx, EntKind kind, const Attribs& a, bool closed,
                              std::uint32_t count, std::initializer_list<double> head, const double* tail,
                              size_t tail_len, std::uint64_t handles) {
  // The checks come before layer_for_entity, which may create a layer, so a refused entity leaves
  // nothing behind.
  check_entity_color(a.color);
  if (!all_finite(head.begin(), head.size()) || !all_finite(tail, tail_len)) {
    throw DxfError(std::string("Số không hữu hạn (NaN hoặc vô cực) trong đối tượng ") + kind_name(kind));
  }
  const std::uint32_t layer = layer_for_entity(a.layer);
  SpaceRec& sp = *spaces_[space_idx];
  Ent e;
  e.kind = kind;
  e.closed = closed ? 1 : 0;
  // -1 stands for "no colour given", as 0 is a valid colour.
  e.color = a.color ? static_cast<std::int16_t>(*a.color) : std::int16_t{-1};
  e.layer = layer;
  e.count = count;
  // The numbers of all entities of a space lie in one array, head first and then tail; kind and
  // count tell how to read them. An offset is kept, not a pointer, because the array moves as it
  // grows. For the same reason d is taken only after both inserts.
  e.off = sp.nums.size();
  sp.nums.insert(sp.nums.end(), head.begin(), head.end());
  sp.nums.insert(sp.nums.end(), tail, tail + tail_len);
  sp.ents.push_back(e);
  sp.handle_count += handles;

  // Extents of the space's own geometry.
  const double* d = sp.nums.data() + e.off;
  BoxAcc box;
  switch (kind) {
    case EntKind::kLwPolyline:
      // The elevation comes first, then the x, y pairs. With elevation 2 and points (5,6), (7,8)
      // the array holds 2 5 6 7 8, and i = 1 reads d[3] = 7 and d[4] = 8 with z = 2.
      for (std::uint32_t i = 0; i < count; ++i) box.add(d[1 + 2 * i], d[2 + 2 * i], d[0]);
      break;
    case EntKind::kPolyline3d:
      for (std::uint32_t i = 0; i < count; ++i) box.add(d[3 * i], d[3 * i + 1], d[3 * i + 2]);
      break;
    case EntKind::kFace:
      for (int i = 0; i < 3; ++i) box.add(d[3 * i], d[3 * i + 1], d[3 * i + 2]);
      break;
    case EntKind::kLine:
      box.add(d[0], d[1], d[2]);
      box.add(d[3], d[4], d[5]);
      break;
    case EntKind::kArc:
    case EntKind::kCircle:
      // d[3] is the radius. An arc counts with its full circle: radius 5 about (0,0) gives -5 to 5
      // both ways, even for a quarter arc.
      box.add(d[0] - d[3], d[1] - d[3], d[2]);
      box.add(d[0] + d[3], d[1] + d[3], d[2]);
      break;
    case EntKind::kInsert:
      // The extent of an insert depends on its block, which may still receive entities, so own_box
      // leaves it out.
      break;
  }
  box.add_to(sp.own_box);
}

bool DocumentImpl::reaches(std::uint32_t from, std::uint32_t target) const {
  // This also catches a block that is inserted into itself.
  if (from == target) return true;
  std::vector<std::uint32_t> stack{from};
  // Marks spaces already put on the stack, so a block reached by several ways is searched once.
  std::vector<bool> seen(spaces_.size(), false);
  seen[from] = true;
  while (!stack.empty()) {
    const std::uint32_t s = stack.back();
    stack.pop_back();
    for (std::uint32_t c : spaces_[s]->children) {
      if (c == target) return true;
      if (!seen[c]) {
        seen[c] = true;
        stack.push_back(c);
      }
    }
  }
  return false;
}

void DocumentImpl::add_insert(size_t space_idx, std::string_view block, const Vec3& at, const Attribs& a) {
  const std::int64_t b = find_space(block);
  if (b < 0) throw DxfError("Không có khối " + in_quotes(block) + " trong bản vẽ để chèn");
  const auto bi = static_cast<std::uint32_t>(b);
  // If A holds B, inserting A into B asks whether A reaches B; it does, so the insert is refused.
  // The model space needs no test, as no block can hold it.
  if (space_idx != 0 && reaches(bi, static_cast<std::uint32_t>(space_idx))) {
    // A block that holds itself, directly or through other blocks, has no
    // finite drawing: CAD programs refuse such a file.
    throw DxfError("Khối " + in_quotes(spaces_[bi]->name) + " không thể chèn vào khối " +
                   in_quotes(spaces_[space_idx]->name) + " vì sẽ tạo vòng lặp khối lồng nhau");
  }
  // For an insert the count field carries the index of the block, not a number of points. The
  // block must therefore keep its place in spaces_.
  add_entity(space_idx, EntKind::kInsert, a, false, bi, {at.x, at.y, at.z}, nullptr, 0, 1);
  auto& ch = spaces_[space_idx]->children;
  // Recorded only once the entity is in, and once per block: a thousand inserts of one block give
  // a single edge for reaches to follow.
  if (std::find(ch.begin(), ch.end(), bi) == ch.end()) ch.push_back(bi);
}

// ---------------------------------------------------------------------------
// EntitySpace

const std::string& EntitySpace::name() const { return doc_->space(index_).name; }

// Counts entities as they were added: a 3D polyline is one here, though with 4 points it adds 6 to
// handle_count.
size_t EntitySpace::entity_count() const { return doc_->space(index_).ents.size(); }

void EntitySpace::add_lwpolyline(std::span<const Vec2> pts, const Attribs& a, bool closed, double elevation) {
  if (pts.empty()) throw DxfError("Đường LWPOLYLINE cần ít nhất một đỉnh");
  // The points are handed over as one run of doubles, so Vec2 must hold nothing but its two
  // numbers; padding or a new member would shift every vertex.
  static_assert(sizeof(Vec2) == 2 * sizeof(double));
  doc_->add_entity(index_, EntKind::kLwPolyline, a, closed, static_cast<std::uint32_t>(pts.size()), {elevation},
                   reinterpret_cast<const double*>(pts.data()), pts.size() * 2, 1);
}

void EntitySpace::add_polyline3d(std::span<const Vec3> pts, const Attribs& a, bool closed) {
  if (pts.empty()) throw DxfError("Đường POLYLINE 3D cần ít nhất một đỉnh");
  static_assert(sizeof(Vec3) == 3 * sizeof(double));
  // POLYLINE, one VERTEX per point, SEQEND.
  doc_->add_entity(index_, EntKind::kPolyline3d, a, closed, static_cast<std::uint32_t>(pts.size()), {},
                   reinterpret_cast<const double*>(pts.data()), pts.size() * 3, pts.size() + 2);
}

void EntitySpace::add_3dface(const Vec3& p, const Vec3& q, const Vec3& r, const Attribs& at) {
  doc_->add_entity(index_, EntKind::kFace, at, false, 0, {p.x, p.y, p.z, q.x, q.y, q.z, r.x, r.y, r.z}, nullptr,
                   0, 1);
}

void EntitySpace::add_line(const Vec3& p, const Vec3& q, const Attribs& at) {
  doc_->add_entity(index_, EntKind::kLine, at, false, 0, {p.x, p.y, p.z, q.x, q.y, q.z}, nullptr, 0, 1);
}

void EntitySpace::add_arc(const Vec3& c, double radius, double start_deg, double end_deg, const Attribs& at) {
  // Written with a negation so that NaN is refused too; an infinite radius passes here and is
  // stopped by all_finite. The angles are stored as given, in degrees, without being brought into
  // a range.
  if (!(radius > 0)) throw DxfError("Bán kính cung tròn phải lớn hơn 0");
  doc_->add_entity(index_, EntKind::kArc, at, false, 0, {c.x, c.y, c.z, radius, start_deg, end_deg}, nullptr, 0,
                   1);
}

void EntitySpace::add_circle(const Vec3& c, double radius, const Attribs& at) {
  if (!(radius > 0)) throw DxfError("Bán kính đường tròn phải lớn hơn 0");
  doc_->add_entity(index_, EntKind::kCircle, at, false, 0, {c.x, c.y, c.z, radius}, nullptr, 0, 1);
}

void EntitySpace::add_insert(std::string_view block_name, const Vec3& at, const Attribs& a) {
  doc_->add_insert(index_, block_name, at, a);
}

// ---------------------------------------------------------------------------
// Document

Document::Document() : impl_(std::make_unique<DocumentImpl>()) {}
Document::~Document() = default;
// The move hands over the pointer and leaves the DocumentImpl where it is, so the EntitySpace
// objects, which point back to it, stay usable. The source may afterwards only be destroyed or
// assigned to.
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

EntitySpace& Document::modelspace() { return *impl_->space(0).api; }

bool Document::has_layer(std::string_view name) const { return impl_->find_layer(name) != nullptr; }

void Document::add_layer(std::string_view name, int color, std::string_view linetype, int lineweight) {
  impl_->define_layer(name, color, linetype, lineweight, true);
}

// The arguments are checked even when the layer is already defined, so a bad colour throws in that
// case too.
void Document::ensure_layer(std::string_view name, int color, std::string_view linetype, int lineweight) {
  impl_->define_layer(name, color, linetype, lineweight, false);
}

std::optional<LayerInfo> Document::layer(std::string_view name) const {
  const LayerRec* r = impl_->find_layer(name);
  if (!r) return std::nullopt;
  return LayerInfo{r->name, r->color, r->linetype == LineType::kDashed ? "DASHED" : "Continuous", r->lineweight};
}

std::vector<std::string> Document::layer_names() const {
  std::vector<std::string> out;
  // The order is that of first mention: a layer that entities used before it was defined keeps its
  // earlier place.
  for (const LayerRec& r : impl_->layers()) {
    if (r.defined) out.push_back(r.name);
  }
  return out;
}

bool Document::has_block(std::string_view name) const { return impl_->find_space(name) >= 0; }

EntitySpace& Document::new_block(std::string_view name) { return impl_->add_block(name); }

EntitySpace* Document::find_block(std::string_view name) {
  const std::int64_t i = impl_->find_space(name);
  // Null when there is no such block. The document owns the space; the caller must not delete it.
  return i < 0 ? nullptr : impl_->space(static_cast<size_t>(i)).api.get();
}

std::vector<std::string> Document::block_names() const {
  std::vector<std::string> out;
  for (size_t i = 1; i < impl_->space_count(); ++i) out.push_back(impl_->space(i).name);
  return out;
}

namespace {

class StringSink : public DxfSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  void write(std::string_view piece) override { out_.append(piece); }

 private:
  std::string& out_;
};

class FileSink : public DxfSink {
 public:
  explicit FileSink(base::AtomicFileWriter& file) : file_(file) {}
  void write(std::string_view piece) override { file_.write(piece); }

 private:
  base::AtomicFileWriter& file_;
};

}  // namespace

// Holds for the whole document and for every later to_dxf or save.
void Document::keep_every_digit() { impl_->round_reals = false; }

std::string Document::to_dxf() const {
  std::string out;
  StringSink sink(out);
  impl_->serialize(sink);
  return out;
}

void Document::save(const std::filesystem::path& path) const {
  namespace fs = std::filesystem;
  const std::string shown = base::path_to_utf8(path);
  // A bare file name has no parent path and is looked for in the current directory.
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::error_code ec;
  // With ec a failing query reads as "not a directory" and does not throw, so the caller gets a
  // DxfError in this case as well.
  if (!fs::is_directory(dir, ec)) {
    throw DxfError("Không ghi được bản vẽ DXF " + in_quotes(shown) + ": thư mục " + in_quotes(base::path_to_utf8(dir)) +
                   " không tồn tại");
  }
  if (fs::is_directory(path, ec)) {
    throw DxfError("Không ghi được bản vẽ DXF " + in_quotes(shown) + ": đường dẫn này là một thư mục");
  }
  // The text goes to the file as it is made, a chunk at a time: a drawing of
  // hundreds of megabytes never sits in memory whole. Until commit() the
  // target is untouched; any failure on the way removes the partial file.
  try {
    base::AtomicFileWriter file(path);
    FileSink sink(file);
    impl_->serialize(sink);
    file.commit();
  } catch (const std::exception& e) {
    // Whatever went wrong in opening, serializing or committing reaches the caller as one DxfError
    // that names the target. The writer is already destroyed here, as the try block has been left.
    throw DxfError("Không ghi được bản vẽ DXF " + in_quotes(shown) + ": " + e.what());
  }
}

}  // namespace rc::cad
