// The picture of a defect map: the sensor at size x size pixels with every defect visible however
// far it is scaled down, clusters outlined, line defects marked in a strip beside the sensor (a
// line across the whole sensor would hide the defects along it), and a legend below. One drawing
// for `tarnel dpm render` and the viewer window. Drawing text needs a QGuiApplication.
#pragma once

#include <QImage>
#include <QRgb>
#include <QString>
#include <cstdint>
#include <vector>

#include "defectmap/map_stats.h"

namespace tarnel {

constexpr int kDefaultPictureSize = 1024;
constexpr int kMinPictureSize = 64;
constexpr int kMaxPictureSize = 5120;  // one picture pixel per sensor pixel

// Colours told apart with any kind of colour vision (blue/orange, never red/green).
namespace map_colours {
constexpr QRgb kSensor = qRgb(0xFF, 0xFF, 0xFF);      // the sensor without defects
constexpr QRgb kTileGrid = qRgb(0xE4, 0xE4, 0xE4);    // the 512 x 512 tile lines
constexpr QRgb kDefect = qRgb(0x00, 0x00, 0x00);      // a defect, one map alone
constexpr QRgb kUnchanged = qRgb(0xA0, 0xA0, 0xA0);   // in both maps compared
constexpr QRgb kAdded = qRgb(0xE6, 0x61, 0x00);       // only in the newer map (orange)
constexpr QRgb kRemoved = qRgb(0x00, 0x72, 0xB2);     // only in the older map (blue)
constexpr QRgb kCluster = qRgb(0xCC, 0x33, 0x99);     // cluster outline (reddish purple)
constexpr QRgb kLineDefect = qRgb(0x00, 0x9E, 0x73);  // line defect mark (bluish green)
constexpr QRgb kLegend = qRgb(0xF2, 0xF2, 0xF2);      // the legend strip
constexpr QRgb kText = qRgb(0x20, 0x20, 0x20);
}  // namespace map_colours

// Where sensor coordinate `sensor` (0..5119) lands in a picture of `size`, and back: the first
// sensor coordinate that picture pixel `picture` holds.
int PictureCoordinate(int sensor, int size);
int SensorCoordinate(int picture, int size);

// The width of the strips right of the sensor (marking rows) and below it (marking columns).
constexpr int LineMarkStrip(int size) {
    return size / 80 > 6 ? size / 80 : 6;
}

// The map `entries` with its `stats` at size x size pixels (size within kMinPictureSize ..
// kMaxPictureSize): the sensor at the top left, the line-defect strips right of and below it,
// and with `withLegend` a legend below them.
// Scaled down by 3 or more, a lone defect (no defective neighbour, so no cluster outline around
// it) is a 3 x 3 dot centred on its pixel: one pixel alone is easily missed, and on the tile grid
// it is lost. With `compare` (whose `after` is `stats` and whose newer map is `entries`) the
// defects are coloured as added, removed or unchanged; scaled down so, every change is such a
// dot, drawn over the unchanged, and an added one over a removed one.
QImage RenderMap(const defectmap::MapStats& stats, const std::vector<std::uint32_t>& entries,
                 int size, const defectmap::MapDiff* compare = nullptr, bool withLegend = true);

// Where a line defect lies, as the legend and the viewer name it: "x 3700, y 800–839" for a
// column's, "y 7, x 0–30" for a row's.
QString LineDefectPlace(const defectmap::LineDefect& line);

// The image format a picture file's name asks for: its suffix in lower case where Qt writes that
// format ("jpg", "bmp"), "png" for a name without one (/dev/stdout); empty for a suffix that
// names no format Qt writes.
QByteArray PictureFormat(const QString& path);
// Why no picture is written to `path` when PictureFormat has none: the suffix and the formats
// there are.
QString NoPictureFormat(const QString& path);

// Writes `image` to `path` in the format its name asks for (PictureFormat) the way the CSV
// export writes its file (a failure leaves any previous file as it was). Empty on success, else
// why not.
QString SaveMapPicture(const QImage& image, const QString& path);

}  // namespace tarnel
