// A drawing with every entity kind, nested blocks, Vietnamese names and
// numbers of every magnitude, built the same way every time. Its text is kept
// in tests/data/cad/golden_every_kind.dxf as the writer produced it before
// numbers were formatted by our own shortest formatter; the writer must keep
// producing it byte for byte.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "cad/dxf.h"

namespace rc::test {

inline cad::Document golden_drawing() {
  std::mt19937_64 rng(20240517);
  // Numbers as a build makes them and the hard ones: any finite bit pattern
  // (subnormals, huge and tiny values), whole numbers, short decimals.
  auto number = [&rng](int i) {
    switch (i % 6) {
      case 0: {
        double v;
        do {
          v = std::bit_cast<double>(rng());
        } while (!std::isfinite(v));
        return v;
      }
      case 1: return static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000);
      case 2: return static_cast<double>(static_cast<std::int64_t>(rng() % 200001) - 100000) / 1000.0;
      case 3: return std::ldexp(static_cast<double>(rng() >> 11), -53) * 3000.0 - 1500.0;
      case 4: return std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 120) - 60);
      default: return std::bit_cast<double>(rng() & 0x000FFFFFFFFFFFFFu);  // subnormal or zero
    }
  };
  int n = 0;
  auto next = [&] { return number(n++); };
  auto vec3 = [&] { return cad::Vec3{next(), next(), next()}; };

  cad::Document doc;
  doc.add_layer("RANH_Đồi Chè", 3, "DASHED", 35);
  doc.add_layer("Mặt đất", 8);
  doc.ensure_layer("TEN", 2, "Continuous", 25);
  const cad::Attribs ranh{"RANH_Đồi Chè", std::nullopt};
  const cad::Attribs dat{"Mặt đất", 1};
  const cad::Attribs chi_dung{"lớp chỉ đối tượng dùng", std::nullopt};  // created by use
  const cad::Attribs khong{"0", 0};
  // A name longer than most, as a long parcel name with its prefix makes.
  const cad::Attribs dai{"V1_Lô đất trồng chè của hợp tác xã Đồi Chè số 12345 phía Đông_RANH", 5};

  cad::EntitySpace& inner = doc.new_block("Nhãn_Lô 1");
  for (int i = 0; i < 20; ++i) {
    std::vector<cad::Vec2> pts(static_cast<size_t>(2 + i % 7));
    for (auto& p : pts) p = {next(), next()};
    inner.add_lwpolyline(pts, cad::Attribs{"TEN", 7}, i % 2 == 0, i % 3 == 0 ? 0.0 : next());
  }
  cad::EntitySpace& outer = doc.new_block("TAG_Lô 1");
  outer.add_arc({0, 0, 0}, 4.2, 5, 355, khong);
  outer.add_insert("Nhãn_Lô 1", {next(), next(), 0.1}, cad::Attribs{});

  auto& ms = doc.modelspace();
  for (int i = 0; i < 60; ++i) {
    std::vector<cad::Vec2> pts(static_cast<size_t>(1 + i % 11));
    for (auto& p : pts) p = {next(), next()};
    ms.add_lwpolyline(pts, i % 2 ? ranh : chi_dung, i % 3 == 0, i % 4 == 0 ? 0.0 : next());
  }
  for (int i = 0; i < 15; ++i) {
    std::vector<cad::Vec3> pts(static_cast<size_t>(1 + i % 5));
    for (auto& p : pts) p = vec3();
    ms.add_polyline3d(pts, dat, i % 2 == 0);
  }
  for (int i = 0; i < 40; ++i) ms.add_3dface(vec3(), vec3(), vec3(), i % 2 ? dat : cad::Attribs{});
  for (int i = 0; i < 20; ++i) ms.add_line(vec3(), vec3(), i % 4 == 0 ? dai : chi_dung);
  for (int i = 0; i < 10; ++i) {
    ms.add_circle(vec3(), std::fabs(next()) + 1e-3, ranh);
    ms.add_arc(vec3(), std::fabs(next()) + 1e-3, next(), next(), cad::Attribs{"TEN", 256});
  }
  ms.add_insert("tag_lô 1", {12.5, -7.25, 0}, cad::Attribs{"TEN", std::nullopt});
  ms.add_insert("TAG_Lô 1", vec3(), ranh);
  return doc;
}

}  // namespace rc::test
