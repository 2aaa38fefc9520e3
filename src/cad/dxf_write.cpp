// DXF text of a Document: the sections a reader of R2018 (AC1032) expects,
// written with shortest round-trip numbers into a small buffer that is
// handed to the sink (a string, or the file being saved) whenever it fills.
//
// Handles are given out in one planning pass before anything is written, so
// that every owner reference (code 330), every pointer (340, 350, 390...) and
// $HANDSEED in the header are known when their line is written.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "base/shortest.h"
#include "cad/dxf_impl.h"

namespace rc::cad {

namespace {

// Room for one number line: a double in shortest form is at most 24
// characters ("-2.2250738585072014e-308"), plus ".0" and the line end; the
// formatter itself may use up to 32 bytes while it works.
constexpr size_t kNumMax = 32;
static_assert(base::kShortestMaxChars + 3 <= kNumMax && base::kShortestBufferSize <= kNumMax);
// A group code line with its line end, e.g. " 10\n" or "330\n".
constexpr size_t kCodeMax = 5;

// True when a finite v has no fractional part (zero included).
inline bool is_whole(double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  const int be = static_cast<int>((bits >> 52) & 0x7FF);
  if (be >= 1075) return true;               // 2^52 and above
  if (be < 1023) return (bits << 1) == 0;    // below 1: only zero
  return (bits << (12 + (be - 1023))) == 0;  // no fraction bits left
}

class Writer {
 public:
  explicit Writer(DxfSink& sink)
      : sink_(sink),
        buf_(std::make_unique_for_overwrite<char[]>(kDxfChunkBytes)),
        p_(buf_.get()),
        end_(p_ + kDxfChunkBytes) {}

  // Makes room for n more bytes; the put functions below write without checks.
  void ensure(size_t n) {
    if (static_cast<size_t>(end_ - p_) < n) make_room(n);
  }
  // Hands the rest of the text to the sink.
  void finish() { flush(); }

  template <size_t N>
  void lit(const char (&s)[N]) {
    std::memcpy(p_, s, N - 1);
    p_ += N - 1;
  }
  void str(std::string_view s) {
    std::memcpy(p_, s.data(), s.size());
    p_ += s.size();
  }
  void nl() { *p_++ = '\n'; }
  // n bytes from s (n <= N), copying N: s must have N readable bytes, and
  // the room ensured must cover N.
  template <size_t N>
  void fixed_copy(const char* s, size_t n) {
    std::memcpy(p_, s, N);
    p_ += n;
  }
  void real(double v) {
    char* start = p_;
    p_ = base::write_shortest(p_, v);
    // Integral values written without an exponent get ".0" so that every
    // real reads as a real. Only a whole number can lack a point, so the
    // text is searched only then (coordinates rarely are whole).
    if (is_whole(v)) {
      bool plain = true;
      for (char* q = start; q < p_; ++q) plain &= *q != 'e';
      if (plain) {
        p_[0] = '.';
        p_[1] = '0';
        p_ += 2;
      }
    }
    *p_++ = '\n';
  }
  void integer(long long v) {
    p_ = std::to_chars(p_, p_ + 24, v).ptr;
    *p_++ = '\n';
  }
  void hex(std::uint64_t h) {
    char tmp[16];
    int n = 0;
    do {
      tmp[n++] = "0123456789ABCDEF"[h & 15];
      h >>= 4;
    } while (h != 0);
    while (n > 0) *p_++ = tmp[--n];
    *p_++ = '\n';
  }

  // Group helpers: `code` is the code line with its line end, e.g. " 10\n".
  template <size_t N>
  void g_real(const char (&code)[N], double v) {
    lit(code);
    real(v);
  }
  // A point as the groups 1k, 2k and 3k (k: which point of the entity, 0 to 3).
  void g_point(int k, const double* p) {
    static constexpr char kCodes[4][3][5] = {{" 10\n", " 20\n", " 30\n"},
                                             {" 11\n", " 21\n", " 31\n"},
                                             {" 12\n", " 22\n", " 32\n"},
                                             {" 13\n", " 23\n", " 33\n"}};
    for (int c = 0; c < 3; ++c) {
      lit(kCodes[k][c]);
      real(p[c]);
    }
  }
  template <size_t N>
  void g_int(const char (&code)[N], long long v) {
    lit(code);
    integer(v);
  }
  template <size_t N>
  void g_hex(const char (&code)[N], std::uint64_t h) {
    lit(code);
    hex(h);
  }
  // A text value of any length (checks room itself).
  template <size_t N>
  void g_str(const char (&code)[N], std::string_view s) {
    ensure(N + s.size() + 1);
    lit(code);
    str(s);
    nl();
  }

 private:
  void flush() {
    if (p_ != buf_.get()) {
      sink_.write(std::string_view(buf_.get(), static_cast<size_t>(p_ - buf_.get())));
      p_ = buf_.get();
    }
  }
  void make_room(size_t n) {
    flush();
    if (static_cast<size_t>(end_ - p_) < n) {
      // One line longer than a chunk (a very long name): a buffer that fits it.
      buf_ = std::make_unique_for_overwrite<char[]>(n);
      p_ = buf_.get();
      end_ = p_ + n;
    }
  }

  DxfSink& sink_;
  std::unique_ptr<char[]> buf_;
  char* p_;
  char* end_;
};

// Every handle of the drawing, given out in the order below.
struct Plan {
  std::uint64_t next = 1;
  std::uint64_t take() { return next++; }

  // Tables and their fixed entries.
  std::uint64_t t_vport, t_ltype, t_layer, t_style, t_view, t_ucs, t_appid, t_dimstyle, t_brec;
  std::uint64_t vport, lt_byblock, lt_bylayer, lt_continuous, lt_dashed = 0, style, appid, dimstyle;
  std::vector<std::uint64_t> layer;
  // Objects.
  std::uint64_t root, d_color, d_group, d_layout, d_material, mat_byblock, mat_bylayer, mat_global, d_mleader,
      d_mline, mline_standard, d_plotsettings, d_plotstyle, ph_normal, d_scalelist, d_tablestyle, d_visualstyle,
      layout_model, layout_paper;
  // Block records with their BLOCK and ENDBLK; index 0 is the model space.
  std::uint64_t rec_paper, blk_paper, end_paper;
  std::vector<std::uint64_t> rec, blk, end, first_entity;
};

constexpr double kDashOn = 0.5;
constexpr double kDashOff = 0.25;

// Extents of space i with the blocks it inserts (recursively; inserts have no
// scale or rotation, so a block's box moves with its insertion point).
const Box& space_box(const DocumentImpl& doc, size_t i, std::vector<Box>& memo, std::vector<char>& done) {
  if (done[i]) return memo[i];
  const SpaceRec& sp = doc.space(i);
  Box b = sp.own_box;
  for (const Ent& e : sp.ents) {
    if (e.kind != EntKind::kInsert) continue;
    const double* d = sp.nums.data() + e.off;
    b.add(space_box(doc, e.count, memo, done), d[0], d[1], d[2]);
  }
  memo[i] = b;
  done[i] = 1;
  return memo[i];
}

// The lines every entity on a layer carries, "100\nAcDbEntity\n  8\n" and
// the layer's name, made once per drawing. They are kept with 64 bytes of
// slack, so that a short one is copied with one fixed-size copy (a call to
// memcpy for a few dozen bytes costs more than the copy).
struct LayerLines {
  std::string bytes;          // every layer's lines, each followed by slack
  std::vector<size_t> start;  // where each layer's lines begin
  std::vector<size_t> size;

  static constexpr size_t kSlack = 64;

  explicit LayerLines(const std::vector<LayerRec>& layers) {
    for (const LayerRec& l : layers) {
      start.push_back(bytes.size());
      const std::string text = "100\nAcDbEntity\n  8\n" + l.name + "\n";
      size.push_back(text.size());
      bytes += text;
      bytes.append(kSlack, '\0');
    }
  }
};

// Handle, owner, the common subclass, layer and colour of an entity. Needs
// room for LayerLines::kSlack bytes beyond the layer's lines.
void write_entity_head(Writer& w, std::uint64_t handle, std::uint64_t owner, const LayerLines& lines,
                       std::uint32_t layer, std::int16_t color) {
  w.g_hex("  5\n", handle);
  w.g_hex("330\n", owner);
  const char* text = lines.bytes.data() + lines.start[layer];
  const size_t n = lines.size[layer];
  if (n <= LayerLines::kSlack) {
    w.fixed_copy<LayerLines::kSlack>(text, n);
  } else {
    w.str(std::string_view(text, n));
  }
  if (color >= 0) w.g_int(" 62\n", color);
}

}  // namespace

void DocumentImpl::serialize(DxfSink& out) const {
  // ---- Layers written: every created layer and every layer entities name.
  bool dashed_used = false;
  size_t longest_layer = 1;
  for (const LayerRec& l : layers_) {
    if (l.linetype == LineType::kDashed) dashed_used = true;
    longest_layer = std::max(longest_layer, l.name.size());
  }

  // ---- Handles.
  Plan h;
  h.t_vport = h.take();
  h.t_ltype = h.take();
  h.t_layer = h.take();
  h.t_style = h.take();
  h.t_view = h.take();
  h.t_ucs = h.take();
  h.t_appid = h.take();
  h.t_dimstyle = h.take();
  h.t_brec = h.take();
  h.vport = h.take();
  h.lt_byblock = h.take();
  h.lt_bylayer = h.take();
  h.lt_continuous = h.take();
  if (dashed_used) h.lt_dashed = h.take();
  h.style = h.take();
  h.appid = h.take();
  h.dimstyle = h.take();
  h.root = h.take();
  h.d_color = h.take();
  h.d_group = h.take();
  h.d_layout = h.take();
  h.d_material = h.take();
  h.mat_byblock = h.take();
  h.mat_bylayer = h.take();
  h.mat_global = h.take();
  h.d_mleader = h.take();
  h.d_mline = h.take();
  h.mline_standard = h.take();
  h.d_plotsettings = h.take();
  h.d_plotstyle = h.take();
  h.ph_normal = h.take();
  h.d_scalelist = h.take();
  h.d_tablestyle = h.take();
  h.d_visualstyle = h.take();
  h.layout_model = h.take();
  h.layout_paper = h.take();
  for (size_t i = 0; i < layers_.size(); ++i) h.layer.push_back(h.take());
  const size_t n_spaces = spaces_.size();
  h.rec.resize(n_spaces);
  h.blk.resize(n_spaces);
  h.end.resize(n_spaces);
  h.first_entity.resize(n_spaces);
  h.rec[0] = h.take();
  h.rec_paper = h.take();
  for (size_t i = 1; i < n_spaces; ++i) h.rec[i] = h.take();
  h.blk[0] = h.take();
  h.end[0] = h.take();
  h.blk_paper = h.take();
  h.end_paper = h.take();
  // Block definitions in the BLOCKS section, then the model space entities.
  for (size_t i = 1; i < n_spaces; ++i) {
    h.blk[i] = h.take();
    h.first_entity[i] = h.next;
    h.next += spaces_[i]->handle_count;
    h.end[i] = h.take();
  }
  h.first_entity[0] = h.next;
  h.next += spaces_[0]->handle_count;
  const std::uint64_t handseed = h.next;

  // ---- Extents of the model space, for the header, the layout and the view.
  std::vector<Box> memo(n_spaces);
  std::vector<char> done(n_spaces, 0);
  const Box model_box = space_box(*this, 0, memo, done);

  Writer w(out);

  // ================================ HEADER
  w.ensure(4096);
  w.lit("  0\nSECTION\n  2\nHEADER\n");
  w.lit("  9\n$ACADVER\n  1\nAC1032\n");
  w.lit("  9\n$DWGCODEPAGE\n  3\nANSI_1252\n");
  w.lit("  9\n$INSBASE\n 10\n0.0\n 20\n0.0\n 30\n0.0\n");
  if (model_box.empty()) {
    w.lit("  9\n$EXTMIN\n 10\n1e+20\n 20\n1e+20\n 30\n1e+20\n");
    w.lit("  9\n$EXTMAX\n 10\n-1e+20\n 20\n-1e+20\n 30\n-1e+20\n");
  } else {
    w.lit("  9\n$EXTMIN\n");
    w.g_point(0, model_box.min);
    w.lit("  9\n$EXTMAX\n");
    w.g_point(0, model_box.max);
  }
  w.lit("  9\n$LIMMIN\n 10\n0.0\n 20\n0.0\n");
  w.lit("  9\n$LIMMAX\n 10\n420.0\n 20\n297.0\n");
  w.lit("  9\n$LTSCALE\n 40\n1.0\n");
  w.lit("  9\n$TEXTSTYLE\n  7\nStandard\n");
  w.lit("  9\n$CLAYER\n  8\n0\n");
  w.lit("  9\n$CELTYPE\n  6\nByLayer\n");
  w.lit("  9\n$CECOLOR\n 62\n256\n");
  w.lit("  9\n$DIMSTYLE\n  2\nStandard\n");
  w.lit("  9\n$HANDSEED\n");
  w.g_hex("  5\n", handseed);
  w.lit("  9\n$TILEMODE\n 70\n1\n");
  w.lit("  9\n$MEASUREMENT\n 70\n1\n");
  w.lit("  9\n$LWDISPLAY\n290\n0\n");
  w.lit("  9\n$INSUNITS\n 70\n6\n");
  w.lit("  9\n$PSTYLEMODE\n290\n1\n");
  w.lit("  0\nENDSEC\n");

  // ================================ CLASSES
  w.ensure(2048);
  w.lit("  0\nSECTION\n  2\nCLASSES\n");
  w.lit("  0\nCLASS\n  1\nACDBDICTIONARYWDFLT\n  2\nAcDbDictionaryWithDefault\n  3\nObjectDBX Classes\n"
        " 90\n0\n 91\n1\n280\n0\n281\n0\n");
  w.lit("  0\nCLASS\n  1\nMATERIAL\n  2\nAcDbMaterial\n  3\nObjectDBX Classes\n"
        " 90\n1153\n 91\n3\n280\n0\n281\n0\n");
  w.lit("  0\nCLASS\n  1\nACDBPLACEHOLDER\n  2\nAcDbPlaceHolder\n  3\nObjectDBX Classes\n"
        " 90\n0\n 91\n1\n280\n0\n281\n0\n");
  w.lit("  0\nCLASS\n  1\nLAYOUT\n  2\nAcDbLayout\n  3\nObjectDBX Classes\n"
        " 90\n0\n 91\n2\n280\n0\n281\n0\n");
  w.lit("  0\nENDSEC\n");

  // ================================ TABLES
  auto table_head = [&](const char* name_line, std::uint64_t handle, long long count) {
    w.ensure(256);
    w.lit("  0\nTABLE\n");
    w.str(name_line);
    w.g_hex("  5\n", handle);
    w.lit("330\n0\n100\nAcDbSymbolTable\n");
    w.g_int(" 70\n", count);
  };
  auto record_head = [&](const char* type_line, std::uint64_t handle, std::uint64_t table, const char* subclass) {
    w.ensure(256);
    w.str(type_line);
    w.g_hex("  5\n", handle);
    w.g_hex("330\n", table);
    w.lit("100\nAcDbSymbolTableRecord\n");
    w.str(subclass);
  };

  w.ensure(256);
  w.lit("  0\nSECTION\n  2\nTABLES\n");

  // VPORT: the active view looks at the drawing's extents.
  table_head("  2\nVPORT\n", h.t_vport, 1);
  record_head("  0\nVPORT\n", h.vport, h.t_vport, "100\nAcDbViewportTableRecord\n");
  {
    const double aspect = 1.6;
    double cx = 0, cy = 0, height = 100;
    if (!model_box.empty()) {
      // Halves first: coordinates near the largest double must not overflow.
      cx = model_box.min[0] / 2 + model_box.max[0] / 2;
      cy = model_box.min[1] / 2 + model_box.max[1] / 2;
      const double dx = model_box.max[0] / 2 - model_box.min[0] / 2;
      const double dy = model_box.max[1] / 2 - model_box.min[1] / 2;
      height = std::max(dy, dx / aspect) * 2.2;
      if (!std::isfinite(height)) height = std::numeric_limits<double>::max();
      if (!(height > 0)) height = 100;
    }
    w.ensure(1024);
    w.lit("  2\n*Active\n 70\n0\n 10\n0.0\n 20\n0.0\n 11\n1.0\n 21\n1.0\n");
    w.g_real(" 12\n", cx);
    w.g_real(" 22\n", cy);
    w.lit(" 13\n0.0\n 23\n0.0\n 14\n1.0\n 24\n1.0\n 15\n10.0\n 25\n10.0\n"
          " 16\n0.0\n 26\n0.0\n 36\n1.0\n 17\n0.0\n 27\n0.0\n 37\n0.0\n");
    w.g_real(" 40\n", height);
    w.g_real(" 41\n", aspect);
    w.lit(" 42\n50.0\n 43\n0.0\n 44\n0.0\n 50\n0.0\n 51\n0.0\n 71\n0\n 72\n1000\n 73\n1\n 74\n3\n"
          " 75\n0\n 76\n0\n 77\n0\n 78\n0\n281\n0\n 65\n1\n146\n0.0\n");
  }
  w.lit("  0\nENDTAB\n");

  // LTYPE
  table_head("  2\nLTYPE\n", h.t_ltype, dashed_used ? 4 : 3);
  auto solid_ltype = [&](std::uint64_t handle, const char* name_line) {
    record_head("  0\nLTYPE\n", handle, h.t_ltype, "100\nAcDbLinetypeTableRecord\n");
    w.str(name_line);
    w.lit(" 70\n0\n  3\n\n 72\n65\n 73\n0\n 40\n0.0\n");
  };
  solid_ltype(h.lt_byblock, "  2\nByBlock\n");
  solid_ltype(h.lt_bylayer, "  2\nByLayer\n");
  record_head("  0\nLTYPE\n", h.lt_continuous, h.t_ltype, "100\nAcDbLinetypeTableRecord\n");
  w.lit("  2\nContinuous\n 70\n0\n  3\nSolid line\n 72\n65\n 73\n0\n 40\n0.0\n");
  if (dashed_used) {
    record_head("  0\nLTYPE\n", h.lt_dashed, h.t_ltype, "100\nAcDbLinetypeTableRecord\n");
    w.lit("  2\nDASHED\n 70\n0\n  3\nDashed __ __ __ __ __ __ __ __ __ __ __ __ __ _\n 72\n65\n 73\n2\n");
    w.g_real(" 40\n", kDashOn + kDashOff);
    w.g_real(" 49\n", kDashOn);
    w.lit(" 74\n0\n");
    w.g_real(" 49\n", -kDashOff);
    w.lit(" 74\n0\n");
  }
  w.lit("  0\nENDTAB\n");

  // LAYER
  table_head("  2\nLAYER\n", h.t_layer, static_cast<long long>(layers_.size()));
  for (size_t i = 0; i < layers_.size(); ++i) {
    const LayerRec& l = layers_[i];
    record_head("  0\nLAYER\n", h.layer[i], h.t_layer, "100\nAcDbLayerTableRecord\n");
    w.g_str("  2\n", l.name);
    w.ensure(256);
    w.lit(" 70\n0\n");
    w.g_int(" 62\n", l.defined ? l.color : 7);
    if (l.defined && l.linetype == LineType::kDashed) {
      w.lit("  6\nDASHED\n");
    } else {
      w.lit("  6\nContinuous\n");
    }
    w.g_int("370\n", l.defined ? l.lineweight : kLineweightDefault);
    w.g_hex("390\n", h.ph_normal);
    w.g_hex("347\n", h.mat_global);
  }
  w.lit("  0\nENDTAB\n");

  // STYLE
  table_head("  2\nSTYLE\n", h.t_style, 1);
  record_head("  0\nSTYLE\n", h.style, h.t_style, "100\nAcDbTextStyleTableRecord\n");
  w.lit("  2\nStandard\n 70\n0\n 40\n0.0\n 41\n1.0\n 50\n0.0\n 71\n0\n 42\n2.5\n  3\ntxt\n  4\n\n");
  w.lit("  0\nENDTAB\n");

  // VIEW, UCS: empty.
  table_head("  2\nVIEW\n", h.t_view, 0);
  w.lit("  0\nENDTAB\n");
  table_head("  2\nUCS\n", h.t_ucs, 0);
  w.lit("  0\nENDTAB\n");

  // APPID
  table_head("  2\nAPPID\n", h.t_appid, 1);
  record_head("  0\nAPPID\n", h.appid, h.t_appid, "100\nAcDbRegAppTableRecord\n");
  w.lit("  2\nACAD\n 70\n0\n");
  w.lit("  0\nENDTAB\n");

  // DIMSTYLE: the table has its own subclass; its records carry the handle
  // under code 105.
  table_head("  2\nDIMSTYLE\n", h.t_dimstyle, 1);
  w.lit("100\nAcDbDimStyleTable\n 71\n1\n");
  w.g_hex("340\n", h.dimstyle);
  w.ensure(256);
  w.lit("  0\nDIMSTYLE\n");
  w.g_hex("105\n", h.dimstyle);
  w.g_hex("330\n", h.t_dimstyle);
  w.lit("100\nAcDbSymbolTableRecord\n100\nAcDbDimStyleTableRecord\n  2\nStandard\n 70\n0\n");
  w.g_hex("340\n", h.style);
  w.lit("  0\nENDTAB\n");

  // BLOCK_RECORD
  table_head("  2\nBLOCK_RECORD\n", h.t_brec, static_cast<long long>(n_spaces + 1));
  record_head("  0\nBLOCK_RECORD\n", h.rec[0], h.t_brec, "100\nAcDbBlockTableRecord\n");
  w.lit("  2\n*Model_Space\n");
  w.g_hex("340\n", h.layout_model);
  w.lit(" 70\n0\n280\n1\n281\n0\n");
  record_head("  0\nBLOCK_RECORD\n", h.rec_paper, h.t_brec, "100\nAcDbBlockTableRecord\n");
  w.lit("  2\n*Paper_Space\n");
  w.g_hex("340\n", h.layout_paper);
  w.lit(" 70\n0\n280\n1\n281\n0\n");
  for (size_t i = 1; i < n_spaces; ++i) {
    record_head("  0\nBLOCK_RECORD\n", h.rec[i], h.t_brec, "100\nAcDbBlockTableRecord\n");
    w.g_str("  2\n", spaces_[i]->name);
    w.ensure(64);
    w.lit("340\n0\n 70\n0\n280\n1\n281\n0\n");
  }
  w.lit("  0\nENDTAB\n");
  w.lit("  0\nENDSEC\n");

  // ================================ entities of one space
  const LayerLines layer_lines(layers_);
  auto write_entities = [&](size_t si) {
    const SpaceRec& sp = *spaces_[si];
    const std::uint64_t owner = h.rec[si];
    std::uint64_t next = h.first_entity[si];
    const double* nums = sp.nums.data();
    const size_t per_ent = 200 + longest_layer + LayerLines::kSlack;
    for (const Ent& e : sp.ents) {
      const double* d = nums + e.off;
      switch (e.kind) {
        case EntKind::kLwPolyline: {
          w.ensure(per_ent + kNumMax + kCodeMax);
          w.lit("  0\nLWPOLYLINE\n");
          write_entity_head(w, next++, owner, layer_lines, e.layer, e.color);
          w.lit("100\nAcDbPolyline\n");
          w.g_int(" 90\n", e.count);
          w.g_int(" 70\n", e.closed ? 1 : 0);
          if (d[0] != 0.0) w.g_real(" 38\n", d[0]);
          for (std::uint32_t i = 0; i < e.count; ++i) {
            w.ensure(2 * (kNumMax + kCodeMax));
            w.g_real(" 10\n", d[1 + 2 * i]);
            w.g_real(" 20\n", d[2 + 2 * i]);
          }
          break;
        }
        case EntKind::kPolyline3d: {
          const std::uint64_t poly = next++;
          w.ensure(per_ent + 64);
          w.lit("  0\nPOLYLINE\n");
          write_entity_head(w, poly, owner, layer_lines, e.layer, e.color);
          w.lit("100\nAcDb3dPolyline\n 66\n1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n");
          w.g_int(" 70\n", e.closed ? 9 : 8);
          for (std::uint32_t i = 0; i < e.count; ++i) {
            w.ensure(per_ent + 3 * (kNumMax + kCodeMax));
            w.lit("  0\nVERTEX\n");
            write_entity_head(w, next++, poly, layer_lines, e.layer, e.color);
            w.lit("100\nAcDbVertex\n100\nAcDb3dPolylineVertex\n");
            w.g_real(" 10\n", d[3 * i]);
            w.g_real(" 20\n", d[3 * i + 1]);
            w.g_real(" 30\n", d[3 * i + 2]);
            w.lit(" 70\n32\n");
          }
          w.ensure(per_ent);
          w.lit("  0\nSEQEND\n");
          write_entity_head(w, next++, poly, layer_lines, e.layer, e.color);
          break;
        }
        case EntKind::kFace: {
          w.ensure(per_ent + 12 * (kNumMax + kCodeMax));
          w.lit("  0\n3DFACE\n");
          write_entity_head(w, next++, owner, layer_lines, e.layer, e.color);
          w.lit("100\nAcDbFace\n");
          w.g_point(0, d);
          w.g_point(1, d + 3);
          w.g_point(2, d + 6);
          w.g_point(3, d + 6);
          break;
        }
        case EntKind::kLine: {
          w.ensure(per_ent + 6 * (kNumMax + kCodeMax));
          w.lit("  0\nLINE\n");
          write_entity_head(w, next++, owner, layer_lines, e.layer, e.color);
          w.lit("100\nAcDbLine\n");
          w.g_point(0, d);
          w.g_point(1, d + 3);
          break;
        }
        case EntKind::kArc:
        case EntKind::kCircle: {
          w.ensure(per_ent + 6 * (kNumMax + kCodeMax));
          if (e.kind == EntKind::kArc) {
            w.lit("  0\nARC\n");
          } else {
            w.lit("  0\nCIRCLE\n");
          }
          write_entity_head(w, next++, owner, layer_lines, e.layer, e.color);
          w.lit("100\nAcDbCircle\n");
          w.g_point(0, d);
          w.g_real(" 40\n", d[3]);
          if (e.kind == EntKind::kArc) {
            w.lit("100\nAcDbArc\n");
            w.g_real(" 50\n", d[4]);
            w.g_real(" 51\n", d[5]);
          }
          break;
        }
        case EntKind::kInsert: {
          const std::string& block = spaces_[e.count]->name;
          w.ensure(per_ent + block.size() + 3 * (kNumMax + kCodeMax));
          w.lit("  0\nINSERT\n");
          write_entity_head(w, next++, owner, layer_lines, e.layer, e.color);
          w.lit("100\nAcDbBlockReference\n  2\n");
          w.str(block);
          w.nl();
          w.g_point(0, d);
          break;
        }
      }
    }
  };

  auto block_begin = [&](std::uint64_t handle, std::uint64_t record, std::string_view name, bool paper) {
    w.ensure(256 + 2 * name.size());
    w.lit("  0\nBLOCK\n");
    w.g_hex("  5\n", handle);
    w.g_hex("330\n", record);
    w.lit("100\nAcDbEntity\n");
    if (paper) w.lit(" 67\n1\n");
    w.lit("  8\n0\n100\nAcDbBlockBegin\n  2\n");
    w.str(name);
    w.lit("\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  3\n");
    w.str(name);
    w.lit("\n  1\n\n");
  };
  auto block_end = [&](std::uint64_t handle, std::uint64_t record, bool paper) {
    w.ensure(128);
    w.lit("  0\nENDBLK\n");
    w.g_hex("  5\n", handle);
    w.g_hex("330\n", record);
    w.lit("100\nAcDbEntity\n");
    if (paper) w.lit(" 67\n1\n");
    w.lit("  8\n0\n100\nAcDbBlockEnd\n");
  };

  // ================================ BLOCKS
  w.ensure(64);
  w.lit("  0\nSECTION\n  2\nBLOCKS\n");
  block_begin(h.blk[0], h.rec[0], "*Model_Space", false);
  block_end(h.end[0], h.rec[0], false);
  block_begin(h.blk_paper, h.rec_paper, "*Paper_Space", true);
  block_end(h.end_paper, h.rec_paper, true);
  for (size_t i = 1; i < n_spaces; ++i) {
    block_begin(h.blk[i], h.rec[i], spaces_[i]->name, false);
    write_entities(i);
    block_end(h.end[i], h.rec[i], false);
  }
  w.ensure(64);
  w.lit("  0\nENDSEC\n");

  // ================================ ENTITIES
  w.ensure(64);
  w.lit("  0\nSECTION\n  2\nENTITIES\n");
  write_entities(0);
  w.ensure(64);
  w.lit("  0\nENDSEC\n");

  // ================================ OBJECTS
  auto reactors = [&](std::uint64_t owner) {
    w.lit("102\n{ACAD_REACTORS\n");
    w.g_hex("330\n", owner);
    w.lit("102\n}\n");
    w.g_hex("330\n", owner);
  };
  auto dict_head = [&](std::uint64_t handle, std::uint64_t owner) {
    w.ensure(512);
    w.lit("  0\nDICTIONARY\n");
    w.g_hex("  5\n", handle);
    reactors(owner);
    w.lit("100\nAcDbDictionary\n281\n1\n");
  };
  auto entry = [&](const char* name_line, std::uint64_t handle) {
    w.ensure(128);
    w.str(name_line);
    w.g_hex("350\n", handle);
  };

  w.ensure(2048);
  w.lit("  0\nSECTION\n  2\nOBJECTS\n");
  // Root dictionary, entries in name order.
  w.lit("  0\nDICTIONARY\n");
  w.g_hex("  5\n", h.root);
  w.lit("330\n0\n100\nAcDbDictionary\n281\n1\n");
  entry("  3\nACAD_COLOR\n", h.d_color);
  entry("  3\nACAD_GROUP\n", h.d_group);
  entry("  3\nACAD_LAYOUT\n", h.d_layout);
  entry("  3\nACAD_MATERIAL\n", h.d_material);
  entry("  3\nACAD_MLEADERSTYLE\n", h.d_mleader);
  entry("  3\nACAD_MLINESTYLE\n", h.d_mline);
  entry("  3\nACAD_PLOTSETTINGS\n", h.d_plotsettings);
  entry("  3\nACAD_PLOTSTYLENAME\n", h.d_plotstyle);
  entry("  3\nACAD_SCALELIST\n", h.d_scalelist);
  entry("  3\nACAD_TABLESTYLE\n", h.d_tablestyle);
  entry("  3\nACAD_VISUALSTYLE\n", h.d_visualstyle);

  dict_head(h.d_color, h.root);
  dict_head(h.d_group, h.root);
  dict_head(h.d_layout, h.root);
  entry("  3\nLayout1\n", h.layout_paper);
  entry("  3\nModel\n", h.layout_model);
  dict_head(h.d_material, h.root);
  entry("  3\nByBlock\n", h.mat_byblock);
  entry("  3\nByLayer\n", h.mat_bylayer);
  entry("  3\nGlobal\n", h.mat_global);
  dict_head(h.d_mleader, h.root);
  dict_head(h.d_mline, h.root);
  entry("  3\nStandard\n", h.mline_standard);
  dict_head(h.d_plotsettings, h.root);

  // Plot style names: a dictionary with a default entry "Normal".
  w.ensure(512);
  w.lit("  0\nACDBDICTIONARYWDFLT\n");
  w.g_hex("  5\n", h.d_plotstyle);
  reactors(h.root);
  w.lit("100\nAcDbDictionary\n281\n1\n  3\nNormal\n");
  w.g_hex("350\n", h.ph_normal);
  w.lit("100\nAcDbDictionaryWithDefault\n");
  w.g_hex("340\n", h.ph_normal);
  w.lit("  0\nACDBPLACEHOLDER\n");
  w.g_hex("  5\n", h.ph_normal);
  reactors(h.d_plotstyle);

  dict_head(h.d_scalelist, h.root);
  dict_head(h.d_tablestyle, h.root);
  dict_head(h.d_visualstyle, h.root);

  // Materials every drawing has.
  auto material = [&](std::uint64_t handle, const char* name_line) {
    w.ensure(256);
    w.lit("  0\nMATERIAL\n");
    w.g_hex("  5\n", handle);
    reactors(h.d_material);
    w.lit("100\nAcDbMaterial\n");
    w.str(name_line);
    w.lit("  2\n\n");
  };
  material(h.mat_byblock, "  1\nByBlock\n");
  material(h.mat_bylayer, "  1\nByLayer\n");
  material(h.mat_global, "  1\nGlobal\n");

  // The standard multiline style: two lines half a unit either side.
  w.ensure(512);
  w.lit("  0\nMLINESTYLE\n");
  w.g_hex("  5\n", h.mline_standard);
  reactors(h.d_mline);
  w.lit("100\nAcDbMlineStyle\n  2\nStandard\n 70\n0\n  3\n\n 62\n256\n 51\n90.0\n 52\n90.0\n 71\n2\n"
        " 49\n0.5\n 62\n256\n  6\nBYLAYER\n 49\n-0.5\n 62\n256\n  6\nBYLAYER\n");

  // Layouts: the model layout and one paper layout.
  auto layout = [&](std::uint64_t handle, const char* name_line, bool model, const Box& box, std::uint64_t record) {
    w.ensure(2048);
    w.lit("  0\nLAYOUT\n");
    w.g_hex("  5\n", handle);
    reactors(h.d_layout);
    w.lit("100\nAcDbPlotSettings\n  1\n\n  2\nnone_device\n  4\n\n  6\n\n"
          " 40\n0.0\n 41\n0.0\n 42\n0.0\n 43\n0.0\n 44\n0.0\n 45\n0.0\n 46\n0.0\n 47\n0.0\n 48\n0.0\n 49\n0.0\n"
          "140\n0.0\n141\n0.0\n142\n1.0\n143\n1.0\n");
    w.g_int(" 70\n", model ? 1024 : 0);
    w.lit(" 72\n1\n 73\n0\n 74\n5\n  7\n\n 75\n16\n 76\n0\n 77\n2\n 78\n300\n147\n1.0\n148\n0.0\n149\n0.0\n");
    w.lit("100\nAcDbLayout\n");
    w.str(name_line);
    w.lit(" 70\n1\n");
    w.g_int(" 71\n", model ? 0 : 1);
    w.lit(" 10\n0.0\n 20\n0.0\n 11\n420.0\n 21\n297.0\n 12\n0.0\n 22\n0.0\n 32\n0.0\n");
    if (box.empty()) {
      w.lit(" 14\n1e+20\n 24\n1e+20\n 34\n1e+20\n 15\n-1e+20\n 25\n-1e+20\n 35\n-1e+20\n");
    } else {
      w.g_real(" 14\n", box.min[0]);
      w.g_real(" 24\n", box.min[1]);
      w.g_real(" 34\n", box.min[2]);
      w.g_real(" 15\n", box.max[0]);
      w.g_real(" 25\n", box.max[1]);
      w.g_real(" 35\n", box.max[2]);
    }
    w.lit("146\n0.0\n 13\n0.0\n 23\n0.0\n 33\n0.0\n 16\n1.0\n 26\n0.0\n 36\n0.0\n 17\n0.0\n 27\n1.0\n 37\n0.0\n"
          " 76\n1\n");
    w.g_hex("330\n", record);
  };
  layout(h.layout_model, "  1\nModel\n", true, model_box, h.rec[0]);
  layout(h.layout_paper, "  1\nLayout1\n", false, Box{}, h.rec_paper);

  w.ensure(64);
  w.lit("  0\nENDSEC\n  0\nEOF\n");
  w.finish();
}

}  // namespace rc::cad
