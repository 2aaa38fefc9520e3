// Small GeoTIFFs made by the tests with GDAL's own API.
#pragma once

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rc::test {

// Writes a one-band GeoTIFF of width x height cells whose cell (row, col)
// holds value(row, col). srs "" writes no spatial reference; nodata, when
// given, is declared as the band's no-data value; with_geotransform false
// leaves the raster without georeference.
inline void make_geotiff(const std::filesystem::path& path, int width, int height, const std::array<double, 6>& gt,
                         const std::string& srs, const std::function<double(int, int)>& value,
                         GDALDataType type = GDT_Float64, std::optional<double> nodata = std::nullopt,
                         bool with_geotransform = true) {
  GDALAllRegister();
  GDALDriverH drv = GDALGetDriverByName("GTiff");
  if (!drv) throw std::runtime_error("no GTiff driver");
  GDALDatasetH ds = GDALCreate(drv, path.c_str(), width, height, 1, type, nullptr);
  if (!ds) throw std::runtime_error("cannot create " + path.string());
  std::array<double, 6> g = gt;
  if (with_geotransform) GDALSetGeoTransform(ds, g.data());
  if (nodata) GDALSetRasterNoDataValue(GDALGetRasterBand(ds, 1), *nodata);
  if (!srs.empty()) {
    OGRSpatialReferenceH s = OSRNewSpatialReference(nullptr);
    OSRSetFromUserInput(s, srs.c_str());
    char* wkt = nullptr;
    OSRExportToWkt(s, &wkt);
    GDALSetProjection(ds, wkt);
    CPLFree(wkt);
    OSRDestroySpatialReference(s);
  }
  std::vector<double> buf(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) buf[static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(c)] = value(r, c);
  }
  if (GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, width, height, buf.data(), width, height, GDT_Float64, 0,
                   0) != CE_None) {
    GDALClose(ds);
    throw std::runtime_error("cannot write " + path.string());
  }
  GDALClose(ds);
}

}  // namespace rc::test
