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
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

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

// Reals are written rounded to a millionth: a micrometre in a drawing of
// metres, far below anything a site measures, while the digits beyond it
// made a third of a drawing's size. A drawing in degrees keeps every digit
// (Document::keep_every_digit). For |v| < 2e9 (every coordinate of a
// site) the doubles are closer together than a millionth, so the shortest
// text of the double nearest to k / 10^6 is the digits of k themselves:
// they are written without any search. Adding and taking away 1.5 * 2^52
// rounds v * 10^6 to the nearest whole number (ties to even) in two
// additions: the sum then lies in [2^52, 2^53), where doubles are whole
// numbers, which needs |v * 10^6| < 2^51 (2.25e15). Larger values keep
// every digit.
constexpr double kMicrometreLimit = 2e9;
constexpr double kRoundShift = 6755399441055744.0;  // 1.5 * 2^52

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
  Writer(DxfSink& sink, bool round_reals)
      : round_reals_(round_reals),
        sink_(sink),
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
    if (round_reals_ && std::abs(v) < kMicrometreLimit) {
      const auto k = static_cast<long long>((v * 1e6 + kRoundShift) - kRoundShift);
      if (k % 1000000 == 0) {
        // A whole number (zero included, and never "-0"): its digits and ".0".
        p_ = std::to_chars(p_, p_ + 24, k / 1000000).ptr;
        lit(".0\n");
        return;
      }
      const auto digits = static_cast<std::uint64_t>(k < 0 ? -k : k);
      p_ = base::write_decimal(p_, {digits, -6, k < 0});
      *p_++ = '\n';
      return;
    }
    char* start = p_;
    p_ = base::write_shortest(p_, v);
    // Integral values written without an exponent get ".0" so that every
    // real reads as a real. Only a whole number can lack a point, so the
    // text is searched only then.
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

  bool round_reals_;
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
  // The first handle not given out ($HANDSEED).
  std::uint64_t handseed = 0;

  bool dashed_used() const { return lt_dashed != 0; }
};

// The tables, their fixed entries and the fixed objects. The DASHED linetype
// is defined only when a layer uses it.
void plan_fixed_handles(Plan& h, bool dashed_used) {
  for (std::uint64_t* t : {&h.t_vport, &h.t_ltype, &h.t_layer, &h.t_style, &h.t_view, &h.t_ucs, &h.t_appid,
                           &h.t_dimstyle, &h.t_brec, &h.vport, &h.lt_byblock, &h.lt_bylayer, &h.lt_continuous}) {
    *t = h.take();
  }
  if (dashed_used) h.lt_dashed = h.take();
  for (std::uint64_t* t :
       {&h.style, &h.appid, &h.dimstyle, &h.root, &h.d_color, &h.d_group, &h.d_layout, &h.d_material,
        &h.mat_byblock, &h.mat_bylayer, &h.mat_global, &h.d_mleader, &h.d_mline, &h.mline_standard,
        &h.d_plotsettings, &h.d_plotstyle, &h.ph_normal, &h.d_scalelist, &h.d_tablestyle, &h.d_visualstyle,
        &h.layout_model, &h.layout_paper}) {
    *t = h.take();
  }
}

// The layers, the block records, and every block with its entities: block
// definitions in the BLOCKS section, then the model space's entities.
void plan_space_handles(Plan& h, const DocumentImpl& doc) {
  for (size_t i = 0; i < doc.layers().size(); ++i) h.layer.push_back(h.take());
  const size_t n_spaces = doc.space_count();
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
  for (size_t i = 1; i < n_spaces; ++i) {
    h.blk[i] = h.take();
    h.first_entity[i] = h.next;
    h.next += doc.space(i).handle_count;
    h.end[i] = h.take();
  }
  h.first_entity[0] = h.next;
  h.next += doc.space(0).handle_count;
}

Plan plan_handles(const DocumentImpl& doc) {
  const auto& layers = doc.layers();
  const bool dashed_used =
      std::any_of(layers.begin(), layers.end(), [](const LayerRec& l) { return l.linetype == LineType::kDashed; });
  Plan h;
  plan_fixed_handles(h, dashed_used);
  plan_space_handles(h, doc);
  h.handseed = h.next;
  return h;
}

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
      const std::string text = "100\nAcDbEntity\n  8\n" + l.written + "\n";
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


// Extents of the model space with the blocks it inserts, for the header, the
// layout and the view.
Box model_extents(const DocumentImpl& doc) {
  std::vector<Box> memo(doc.space_count());
  std::vector<char> done(doc.space_count(), 0);
  return space_box(doc, 0, memo, done);
}

// ================================================================ HEADER

void write_header(Writer& w, const Plan& h, const Box& model_box) {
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
  w.g_hex("  5\n", h.handseed);
  w.lit("  9\n$TILEMODE\n 70\n1\n");
  w.lit("  9\n$MEASUREMENT\n 70\n1\n");
  w.lit("  9\n$LWDISPLAY\n290\n0\n");
  w.lit("  9\n$INSUNITS\n 70\n6\n");
  w.lit("  9\n$PSTYLEMODE\n290\n1\n");
  w.lit("  0\nENDSEC\n");
}

// ================================================================ CLASSES

void write_classes(Writer& w) {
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
}

// ================================================================ TABLES

void table_head(Writer& w, const char* name_line, std::uint64_t handle, long long count) {
  w.ensure(256);
  w.lit("  0\nTABLE\n");
  w.str(name_line);
  w.g_hex("  5\n", handle);
  w.lit("330\n0\n100\nAcDbSymbolTable\n");
  w.g_int(" 70\n", count);
}

void table_end(Writer& w) {
  w.ensure(16);
  w.lit("  0\nENDTAB\n");
}

void record_head(Writer& w, const char* type_line, std::uint64_t handle, std::uint64_t table,
                 const char* subclass) {
  w.ensure(256);
  w.str(type_line);
  w.g_hex("  5\n", handle);
  w.g_hex("330\n", table);
  w.lit("100\nAcDbSymbolTableRecord\n");
  w.str(subclass);
}

// The active view looks at the drawing's extents.
void write_vport_table(Writer& w, const Plan& h, const Box& model_box) {
  table_head(w, "  2\nVPORT\n", h.t_vport, 1);
  record_head(w, "  0\nVPORT\n", h.vport, h.t_vport, "100\nAcDbViewportTableRecord\n");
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
  table_end(w);
}

void write_ltype_table(Writer& w, const Plan& h) {
  table_head(w, "  2\nLTYPE\n", h.t_ltype, h.dashed_used() ? 4 : 3);
  for (const auto& [handle, name_line] : {std::pair{h.lt_byblock, "  2\nByBlock\n"},
                                          std::pair{h.lt_bylayer, "  2\nByLayer\n"}}) {
    record_head(w, "  0\nLTYPE\n", handle, h.t_ltype, "100\nAcDbLinetypeTableRecord\n");
    w.str(name_line);
    w.lit(" 70\n0\n  3\n\n 72\n65\n 73\n0\n 40\n0.0\n");
  }
  record_head(w, "  0\nLTYPE\n", h.lt_continuous, h.t_ltype, "100\nAcDbLinetypeTableRecord\n");
  w.lit("  2\nContinuous\n 70\n0\n  3\nSolid line\n 72\n65\n 73\n0\n 40\n0.0\n");
  if (h.dashed_used()) {
    record_head(w, "  0\nLTYPE\n", h.lt_dashed, h.t_ltype, "100\nAcDbLinetypeTableRecord\n");
    w.lit("  2\nDASHED\n 70\n0\n  3\nDashed __ __ __ __ __ __ __ __ __ __ __ __ __ _\n 72\n65\n 73\n2\n");
    w.g_real(" 40\n", kDashOn + kDashOff);
    w.g_real(" 49\n", kDashOn);
    w.lit(" 74\n0\n");
    w.g_real(" 49\n", -kDashOff);
    w.lit(" 74\n0\n");
  }
  table_end(w);
}

// Every created layer and every layer entities name; a layer nobody created
// gets colour 7, Continuous and the default lineweight.
void write_layer_table(Writer& w, const Plan& h, const std::vector<LayerRec>& layers) {
  table_head(w, "  2\nLAYER\n", h.t_layer, static_cast<long long>(layers.size()));
  for (size_t i = 0; i < layers.size(); ++i) {
    const LayerRec& l = layers[i];
    record_head(w, "  0\nLAYER\n", h.layer[i], h.t_layer, "100\nAcDbLayerTableRecord\n");
    w.g_str("  2\n", l.written);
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
  table_end(w);
}

void write_style_table(Writer& w, const Plan& h) {
  table_head(w, "  2\nSTYLE\n", h.t_style, 1);
  record_head(w, "  0\nSTYLE\n", h.style, h.t_style, "100\nAcDbTextStyleTableRecord\n");
  w.lit("  2\nStandard\n 70\n0\n 40\n0.0\n 41\n1.0\n 50\n0.0\n 71\n0\n 42\n2.5\n  3\ntxt\n  4\n\n");
  table_end(w);
}

void write_appid_table(Writer& w, const Plan& h) {
  table_head(w, "  2\nAPPID\n", h.t_appid, 1);
  record_head(w, "  0\nAPPID\n", h.appid, h.t_appid, "100\nAcDbRegAppTableRecord\n");
  w.lit("  2\nACAD\n 70\n0\n");
  table_end(w);
}

// The table has its own subclass; its records carry the handle under code 105.
void write_dimstyle_table(Writer& w, const Plan& h) {
  table_head(w, "  2\nDIMSTYLE\n", h.t_dimstyle, 1);
  w.lit("100\nAcDbDimStyleTable\n 71\n1\n");
  w.g_hex("340\n", h.dimstyle);
  w.ensure(256);
  w.lit("  0\nDIMSTYLE\n");
  w.g_hex("105\n", h.dimstyle);
  w.g_hex("330\n", h.t_dimstyle);
  w.lit("100\nAcDbSymbolTableRecord\n100\nAcDbDimStyleTableRecord\n  2\nStandard\n 70\n0\n");
  w.g_hex("340\n", h.style);
  table_end(w);
}

// The model and paper spaces, then one record per block definition.
void write_block_record_table(Writer& w, const Plan& h, const DocumentImpl& doc) {
  const size_t n_spaces = doc.space_count();
  table_head(w, "  2\nBLOCK_RECORD\n", h.t_brec, static_cast<long long>(n_spaces + 1));
  for (const auto& [record, name_line, layout] : {std::tuple{h.rec[0], "  2\n*Model_Space\n", h.layout_model},
                                                  std::tuple{h.rec_paper, "  2\n*Paper_Space\n", h.layout_paper}}) {
    record_head(w, "  0\nBLOCK_RECORD\n", record, h.t_brec, "100\nAcDbBlockTableRecord\n");
    w.str(name_line);
    w.g_hex("340\n", layout);
    w.lit(" 70\n0\n280\n1\n281\n0\n");
  }
  for (size_t i = 1; i < n_spaces; ++i) {
    record_head(w, "  0\nBLOCK_RECORD\n", h.rec[i], h.t_brec, "100\nAcDbBlockTableRecord\n");
    w.g_str("  2\n", doc.space(i).written);
    w.ensure(64);
    w.lit("340\n0\n 70\n0\n280\n1\n281\n0\n");
  }
  table_end(w);
}

void write_tables(Writer& w, const Plan& h, const DocumentImpl& doc, const Box& model_box) {
  w.ensure(256);
  w.lit("  0\nSECTION\n  2\nTABLES\n");
  write_vport_table(w, h, model_box);
  write_ltype_table(w, h);
  write_layer_table(w, h, doc.layers());
  write_style_table(w, h);
  table_head(w, "  2\nVIEW\n", h.t_view, 0);
  table_end(w);
  table_head(w, "  2\nUCS\n", h.t_ucs, 0);
  table_end(w);
  write_appid_table(w, h);
  write_dimstyle_table(w, h);
  write_block_record_table(w, h, doc);
  w.ensure(16);
  w.lit("  0\nENDSEC\n");
}

// ================================================================ entities

// Writes the entities of one space at a time, each with the handle planned
// for it: entity i of a space takes the handles from first_entity on, one
// each, and a 3D polyline one more per vertex and one for its SEQEND.
class EntityWriter {
 public:
  EntityWriter(Writer& w, const DocumentImpl& doc, const Plan& h)
      : w_(w),
        doc_(doc),
        h_(h),
        lines_(doc.layers()),
        per_ent_(200 + longest_name(doc.layers()) + LayerLines::kSlack) {}

  // Throws std::logic_error when the handles written are not those planned
  // (the drawing's pointers would then be wrong).
  void write_space(size_t si) {
    const SpaceRec& sp = doc_.space(si);
    owner_ = h_.rec[si];
    next_ = h_.first_entity[si];
    for (const Ent& e : sp.ents) write(e, sp.nums.data() + e.off);
    if (next_ != h_.first_entity[si] + sp.handle_count) {
      throw std::logic_error("DXF writer: the handles written in \"" + sp.name + "\" are not those planned");
    }
  }

 private:
  static size_t longest_name(const std::vector<LayerRec>& layers) {
    size_t n = 1;
    for (const LayerRec& l : layers) n = std::max(n, l.written.size());
    return n;
  }

  void write(const Ent& e, const double* d) {
    switch (e.kind) {
      case EntKind::kLwPolyline: return lwpolyline(e, d);
      case EntKind::kPolyline3d: return polyline3d(e, d);
      case EntKind::kFace: return face(e, d);
      case EntKind::kLine: return line(e, d);
      case EntKind::kArc: return arc(e, d);
      case EntKind::kCircle: return circle(e, d);
      case EntKind::kInsert: return insert(e, d);
    }
  }

  // Room for the entity's head and `body` more bytes, then its type line and
  // head, with a handle of its own and `owner`.
  template <size_t N>
  std::uint64_t head(size_t body, const char (&type_line)[N], const Ent& e, std::uint64_t owner) {
    w_.ensure(per_ent_ + body);
    w_.lit(type_line);
    const std::uint64_t handle = next_++;
    write_entity_head(w_, handle, owner, lines_, e.layer, e.color);
    return handle;
  }

  // LWPOLYLINE: elevation, then x,y per vertex.
  void lwpolyline(const Ent& e, const double* d) {
    head(kNumMax + kCodeMax, "  0\nLWPOLYLINE\n", e, owner_);
    w_.lit("100\nAcDbPolyline\n");
    w_.g_int(" 90\n", e.count);
    w_.g_int(" 70\n", e.closed ? 1 : 0);
    if (d[0] != 0.0) w_.g_real(" 38\n", d[0]);
    for (std::uint32_t i = 0; i < e.count; ++i) {
      w_.ensure(2 * (kNumMax + kCodeMax));
      w_.g_real(" 10\n", d[1 + 2 * i]);
      w_.g_real(" 20\n", d[2 + 2 * i]);
    }
  }

  // POLYLINE with one VERTEX per point and a SEQEND, both owned by it.
  void polyline3d(const Ent& e, const double* d) {
    const std::uint64_t poly = head(64, "  0\nPOLYLINE\n", e, owner_);
    w_.lit("100\nAcDb3dPolyline\n 66\n1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n");
    w_.g_int(" 70\n", e.closed ? 9 : 8);
    for (std::uint32_t i = 0; i < e.count; ++i) {
      head(3 * (kNumMax + kCodeMax), "  0\nVERTEX\n", e, poly);
      w_.lit("100\nAcDbVertex\n100\nAcDb3dPolylineVertex\n");
      w_.g_real(" 10\n", d[3 * i]);
      w_.g_real(" 20\n", d[3 * i + 1]);
      w_.g_real(" 30\n", d[3 * i + 2]);
      w_.lit(" 70\n32\n");
    }
    head(0, "  0\nSEQEND\n", e, poly);
  }

  // 3DFACE of a triangle: the fourth corner repeats the third.
  void face(const Ent& e, const double* d) {
    head(12 * (kNumMax + kCodeMax), "  0\n3DFACE\n", e, owner_);
    w_.lit("100\nAcDbFace\n");
    w_.g_point(0, d);
    w_.g_point(1, d + 3);
    w_.g_point(2, d + 6);
    w_.g_point(3, d + 6);
  }

  void line(const Ent& e, const double* d) {
    head(6 * (kNumMax + kCodeMax), "  0\nLINE\n", e, owner_);
    w_.lit("100\nAcDbLine\n");
    w_.g_point(0, d);
    w_.g_point(1, d + 3);
  }

  // The centre and radius that circles and arcs share.
  void circle_body(const double* d) {
    w_.lit("100\nAcDbCircle\n");
    w_.g_point(0, d);
    w_.g_real(" 40\n", d[3]);
  }

  void circle(const Ent& e, const double* d) {
    head(6 * (kNumMax + kCodeMax), "  0\nCIRCLE\n", e, owner_);
    circle_body(d);
  }

  void arc(const Ent& e, const double* d) {
    head(6 * (kNumMax + kCodeMax), "  0\nARC\n", e, owner_);
    circle_body(d);
    w_.lit("100\nAcDbArc\n");
    w_.g_real(" 50\n", d[4]);
    w_.g_real(" 51\n", d[5]);
  }

  // INSERT of block space e.count.
  void insert(const Ent& e, const double* d) {
    const std::string& block = doc_.space(e.count).written;
    head(block.size() + 3 * (kNumMax + kCodeMax), "  0\nINSERT\n", e, owner_);
    w_.lit("100\nAcDbBlockReference\n  2\n");
    w_.str(block);
    w_.nl();
    w_.g_point(0, d);
  }

  Writer& w_;
  const DocumentImpl& doc_;
  const Plan& h_;
  const LayerLines lines_;
  const size_t per_ent_;  // room for an entity's head and a few short lines
  std::uint64_t owner_ = 0;
  std::uint64_t next_ = 0;
};

// ================================================================ BLOCKS

// What BLOCK and ENDBLK both carry: handle, block record, layer "0", and the
// paper space flag for the paper space's block.
template <size_t N>
void block_marker(Writer& w, size_t room, const char (&type_line)[N], std::uint64_t handle, std::uint64_t record,
                  bool paper) {
  w.ensure(room);
  w.lit(type_line);
  w.g_hex("  5\n", handle);
  w.g_hex("330\n", record);
  w.lit("100\nAcDbEntity\n");
  if (paper) w.lit(" 67\n1\n");
  w.lit("  8\n0\n");
}

void block_begin(Writer& w, std::uint64_t handle, std::uint64_t record, std::string_view name, bool paper) {
  block_marker(w, 256 + 2 * name.size(), "  0\nBLOCK\n", handle, record, paper);
  w.lit("100\nAcDbBlockBegin\n  2\n");
  w.str(name);
  w.lit("\n 70\n0\n 10\n0.0\n 20\n0.0\n 30\n0.0\n  3\n");
  w.str(name);
  w.lit("\n  1\n\n");
}

void block_end(Writer& w, std::uint64_t handle, std::uint64_t record, bool paper) {
  block_marker(w, 128, "  0\nENDBLK\n", handle, record, paper);
  w.lit("100\nAcDbBlockEnd\n");
}

// The model and paper spaces' empty blocks, then each block definition with
// its entities.
void write_blocks(Writer& w, const Plan& h, const DocumentImpl& doc, EntityWriter& entities) {
  w.ensure(64);
  w.lit("  0\nSECTION\n  2\nBLOCKS\n");
  block_begin(w, h.blk[0], h.rec[0], "*Model_Space", false);
  block_end(w, h.end[0], h.rec[0], false);
  block_begin(w, h.blk_paper, h.rec_paper, "*Paper_Space", true);
  block_end(w, h.end_paper, h.rec_paper, true);
  for (size_t i = 1; i < doc.space_count(); ++i) {
    block_begin(w, h.blk[i], h.rec[i], doc.space(i).written, false);
    entities.write_space(i);
    block_end(w, h.end[i], h.rec[i], false);
  }
  w.ensure(64);
  w.lit("  0\nENDSEC\n");
}

// ================================================================ ENTITIES

void write_entities(Writer& w, EntityWriter& entities) {
  w.ensure(64);
  w.lit("  0\nSECTION\n  2\nENTITIES\n");
  entities.write_space(0);
  w.ensure(64);
  w.lit("  0\nENDSEC\n");
}

// ================================================================ OBJECTS

void reactors(Writer& w, std::uint64_t owner) {
  w.lit("102\n{ACAD_REACTORS\n");
  w.g_hex("330\n", owner);
  w.lit("102\n}\n");
  w.g_hex("330\n", owner);
}

void dict_head(Writer& w, std::uint64_t handle, std::uint64_t owner) {
  w.ensure(512);
  w.lit("  0\nDICTIONARY\n");
  w.g_hex("  5\n", handle);
  reactors(w, owner);
  w.lit("100\nAcDbDictionary\n281\n1\n");
}

void dict_entry(Writer& w, const char* name_line, std::uint64_t handle) {
  w.ensure(128);
  w.str(name_line);
  w.g_hex("350\n", handle);
}

// The root dictionary, its entries in name order.
void write_root_dictionary(Writer& w, const Plan& h) {
  w.ensure(2048);
  w.lit("  0\nDICTIONARY\n");
  w.g_hex("  5\n", h.root);
  w.lit("330\n0\n100\nAcDbDictionary\n281\n1\n");
  dict_entry(w, "  3\nACAD_COLOR\n", h.d_color);
  dict_entry(w, "  3\nACAD_GROUP\n", h.d_group);
  dict_entry(w, "  3\nACAD_LAYOUT\n", h.d_layout);
  dict_entry(w, "  3\nACAD_MATERIAL\n", h.d_material);
  dict_entry(w, "  3\nACAD_MLEADERSTYLE\n", h.d_mleader);
  dict_entry(w, "  3\nACAD_MLINESTYLE\n", h.d_mline);
  dict_entry(w, "  3\nACAD_PLOTSETTINGS\n", h.d_plotsettings);
  dict_entry(w, "  3\nACAD_PLOTSTYLENAME\n", h.d_plotstyle);
  dict_entry(w, "  3\nACAD_SCALELIST\n", h.d_scalelist);
  dict_entry(w, "  3\nACAD_TABLESTYLE\n", h.d_tablestyle);
  dict_entry(w, "  3\nACAD_VISUALSTYLE\n", h.d_visualstyle);
}

// Plot style names: a dictionary with a default entry "Normal".
void write_plot_style_names(Writer& w, const Plan& h) {
  w.ensure(512);
  w.lit("  0\nACDBDICTIONARYWDFLT\n");
  w.g_hex("  5\n", h.d_plotstyle);
  reactors(w, h.root);
  w.lit("100\nAcDbDictionary\n281\n1\n  3\nNormal\n");
  w.g_hex("350\n", h.ph_normal);
  w.lit("100\nAcDbDictionaryWithDefault\n");
  w.g_hex("340\n", h.ph_normal);
  w.lit("  0\nACDBPLACEHOLDER\n");
  w.g_hex("  5\n", h.ph_normal);
  reactors(w, h.d_plotstyle);
}

// The dictionaries the root names, in its order.
void write_dictionaries(Writer& w, const Plan& h) {
  dict_head(w, h.d_color, h.root);
  dict_head(w, h.d_group, h.root);
  dict_head(w, h.d_layout, h.root);
  dict_entry(w, "  3\nLayout1\n", h.layout_paper);
  dict_entry(w, "  3\nModel\n", h.layout_model);
  dict_head(w, h.d_material, h.root);
  dict_entry(w, "  3\nByBlock\n", h.mat_byblock);
  dict_entry(w, "  3\nByLayer\n", h.mat_bylayer);
  dict_entry(w, "  3\nGlobal\n", h.mat_global);
  dict_head(w, h.d_mleader, h.root);
  dict_head(w, h.d_mline, h.root);
  dict_entry(w, "  3\nStandard\n", h.mline_standard);
  dict_head(w, h.d_plotsettings, h.root);
  write_plot_style_names(w, h);
  dict_head(w, h.d_scalelist, h.root);
  dict_head(w, h.d_tablestyle, h.root);
  dict_head(w, h.d_visualstyle, h.root);
}

// The materials every drawing has.
void write_materials(Writer& w, const Plan& h) {
  for (const auto& [handle, name_line] : {std::pair{h.mat_byblock, "  1\nByBlock\n"},
                                          std::pair{h.mat_bylayer, "  1\nByLayer\n"},
                                          std::pair{h.mat_global, "  1\nGlobal\n"}}) {
    w.ensure(256);
    w.lit("  0\nMATERIAL\n");
    w.g_hex("  5\n", handle);
    reactors(w, h.d_material);
    w.lit("100\nAcDbMaterial\n");
    w.str(name_line);
    w.lit("  2\n\n");
  }
}

// The standard multiline style: two lines half a unit either side.
void write_mline_style(Writer& w, const Plan& h) {
  w.ensure(512);
  w.lit("  0\nMLINESTYLE\n");
  w.g_hex("  5\n", h.mline_standard);
  reactors(w, h.d_mline);
  w.lit("100\nAcDbMlineStyle\n  2\nStandard\n 70\n0\n  3\n\n 62\n256\n 51\n90.0\n 52\n90.0\n 71\n2\n"
        " 49\n0.5\n 62\n256\n  6\nBYLAYER\n 49\n-0.5\n 62\n256\n  6\nBYLAYER\n");
}

// A layout (the model's or the paper's) with its plot settings; the model's
// carries the drawing's extents.
void write_layout(Writer& w, const Plan& h, std::uint64_t handle, const char* name_line, bool model,
                  const Box& box, std::uint64_t record) {
  w.ensure(2048);
  w.lit("  0\nLAYOUT\n");
  w.g_hex("  5\n", handle);
  reactors(w, h.d_layout);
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
}

void write_objects(Writer& w, const Plan& h, const Box& model_box) {
  w.ensure(64);
  w.lit("  0\nSECTION\n  2\nOBJECTS\n");
  write_root_dictionary(w, h);
  write_dictionaries(w, h);
  write_materials(w, h);
  write_mline_style(w, h);
  write_layout(w, h, h.layout_model, "  1\nModel\n", true, model_box, h.rec[0]);
  write_layout(w, h, h.layout_paper, "  1\nLayout1\n", false, Box{}, h.rec_paper);
  w.ensure(64);
  w.lit("  0\nENDSEC\n  0\nEOF\n");
}

}  // namespace

void DocumentImpl::serialize(DxfSink& out) const {
  const Plan h = plan_handles(*this);
  const Box model_box = model_extents(*this);
  Writer w(out, round_reals);
  write_header(w, h, model_box);
  write_classes(w);
  write_tables(w, h, *this, model_box);
  EntityWriter entities(w, *this, h);
  write_blocks(w, h, *this, entities);
  write_entities(w, entities);
  write_objects(w, h, model_box);
  w.finish();
}

}  // namespace rc::cad
