// The defect-map picture: outlines first and defects over them, so no outline hides a defect;
// each defect marks the picture pixel holding it, so none vanishes when scaled down.
#include "app/map_picture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImageWriter>
#include <QPainter>
#include <QStringList>
#include <algorithm>

#include "base/console_text.h"
#include "defectmap/file_access.h"
#include "serial/error_text.h"

namespace tarnel {

namespace dm = defectmap;

namespace {

constexpr int kOutlineGap = 2;  // picture pixels between a defect and its outline
// Lone defects and changes get dots where a picture pixel holds this many sensor pixels a side or
// more.
constexpr int kDotFrom = 3;

// One legend entry: a swatch (filled, outlined, a tick or none) and its text.
struct LegendItem {
    enum Swatch { Filled, Outlined, Tick, None } swatch;
    QRgb colour;
    QString text;
};

QString Counted(qsizetype n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

std::vector<LegendItem> LegendItems(const dm::MapStats& stats, const dm::MapDiff* compare,
                                    int size) {
    using namespace map_colours;
    std::vector<LegendItem> items;
    if (compare) {
        items.push_back(
            {LegendItem::Filled, kAdded, QStringLiteral("%1 added").arg(compare->added.size())});
        items.push_back({LegendItem::Filled, kRemoved,
                         QStringLiteral("%1 removed").arg(compare->removed.size())});
        items.push_back({LegendItem::Filled, kUnchanged,
                         QStringLiteral("%1 unchanged").arg(compare->unchanged)});
    } else {
        items.push_back(
            {LegendItem::Filled, kDefect, Counted(stats.distinct, "defect", "defects")});
    }
    items.push_back({LegendItem::Outlined, kCluster,
                     Counted(qsizetype(stats.clusters.size()), "cluster", "clusters")});
    // Marked in the strips beside the sensor; where they run, told for the largest.
    const qsizetype lines = qsizetype(stats.columns.size() + stats.rows.size());
    QString lineText = Counted(lines, "line defect (edge mark)", "line defects (edge marks)");
    if (const dm::LineDefect* largest = stats.LargestLineDefect())
        lineText += (lines == 1 ? QStringLiteral(": %1") : QStringLiteral(", the largest %1"))
                        .arg(LineDefectPlace(*largest));
    items.push_back({LegendItem::Tick, kLineDefect, lineText});
    // In the C locale, as every number the tool writes.
    const QString scale = QString::number(double(dm::kSensorSize) / size, 'g', 3);
    items.push_back({LegendItem::None, kText,
                     size < dm::kSensorSize
                         ? QStringLiteral("1 px = %1 x %1 sensor px, grid 512 px").arg(scale)
                         : QStringLiteral("grid 512 px")});
    return items;
}

// The legend's items placed left to right, wrapping at the picture's width; an item's text wraps
// too where the picture is narrower than it.
struct LegendLayout {
    QFont font;
    int swatch = 0;
    std::vector<QRect> places;  // each item's, from the legend's top left
    int height = 0;
};

int SwatchWidth(const LegendItem& item, const LegendLayout& layout) {
    return item.swatch == LegendItem::None ? 0 : layout.swatch + 4;
}

LegendLayout PlaceLegend(const std::vector<LegendItem>& items, int size, int width) {
    LegendLayout layout;
    layout.font.setPixelSize(std::clamp(size / 48, 10, 18));
    const QFontMetrics metrics(layout.font);
    layout.swatch = metrics.ascent() * 3 / 4;
    const int margin = metrics.height() / 2;
    const int spacing = metrics.horizontalAdvance(QStringLiteral("MM"));
    int x = margin;
    int y = margin;
    int rowHeight = 0;
    for (const LegendItem& item : items) {
        const int swatch = SwatchWidth(item, layout);
        const QRect text =
            metrics.boundingRect(QRect(0, 0, std::max(width - 2 * margin - swatch, 1), 1 << 16),
                                 Qt::TextWordWrap, item.text);
        const int itemWidth = swatch + text.width();
        if (x > margin && x + itemWidth > width - margin) {
            x = margin;
            y += rowHeight;
            rowHeight = 0;
        }
        layout.places.emplace_back(x, y, itemWidth, text.height());
        rowHeight = std::max(rowHeight, text.height() + metrics.height() / 3);
        x += itemWidth + spacing;
    }
    layout.height = y + rowHeight + margin;
    return layout;
}

void DrawLegend(QPainter& painter, const std::vector<LegendItem>& items, const LegendLayout& layout,
                int top) {
    painter.setFont(layout.font);
    const QFontMetrics metrics(layout.font);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const LegendItem& item = items[i];
        QRect place = layout.places[i].translated(0, top);
        if (item.swatch != LegendItem::None) {
            // Level with the text's first line.
            const int baseline = place.top() + metrics.ascent();
            const QRect box(place.left(), baseline - layout.swatch, layout.swatch, layout.swatch);
            if (item.swatch == LegendItem::Filled) {
                painter.fillRect(box, QColor(item.colour));
            } else if (item.swatch == LegendItem::Tick) {
                painter.fillRect(box.adjusted(box.width() / 2 - 1, 0, -(box.width() / 2 - 1), 0),
                                 QColor(item.colour));
            } else {
                painter.setPen(QPen(QColor(item.colour), 2));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(box.adjusted(1, 1, -1, -1));
            }
            place.setLeft(place.left() + SwatchWidth(item, layout));
        }
        painter.setPen(QColor(map_colours::kText));
        painter.drawText(place, Qt::TextWordWrap, item.text);
    }
}

// A rectangle of 1-pixel lines around the picture pixels from (left, top) to (right, bottom),
// kOutlineGap pixels clear of them; the parts outside the sensor are left out.
void Outline(QImage& image, int size, int left, int top, int right, int bottom, QRgb colour) {
    const auto set = [&](int x, int y) {
        if (x >= 0 && x < size && y >= 0 && y < size)
            reinterpret_cast<QRgb*>(image.scanLine(y))[x] = colour;
    };
    left -= kOutlineGap;
    top -= kOutlineGap;
    right += kOutlineGap;
    bottom += kOutlineGap;
    for (int x = std::max(left, 0); x <= std::min(right, size - 1); ++x) {
        set(x, top);
        set(x, bottom);
    }
    for (int y = std::max(top, 0); y <= std::min(bottom, size - 1); ++y) {
        set(left, y);
        set(right, y);
    }
}

// Each defect's picture pixel, and with `halo` the pixels around it within the sensor.
void Mark(QImage& image, int size, const std::vector<std::uint32_t>& entries, QRgb colour,
          int halo = 0) {
    for (const std::uint32_t e : entries) {
        const int x = PictureCoordinate(static_cast<int>(e >> 16), size);
        const int y = PictureCoordinate(static_cast<int>(e & 0xFFFF), size);
        for (int row = std::max(y - halo, 0); row <= std::min(y + halo, size - 1); ++row) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(row));
            std::fill(line + std::max(x - halo, 0), line + std::min(x + halo, size - 1) + 1,
                      colour);
        }
    }
}

void DrawSensor(QImage& image, const dm::MapStats& stats, const std::vector<std::uint32_t>& entries,
                int size, const dm::MapDiff* compare) {
    using namespace map_colours;
    for (int y = 0; y < size; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(line, line + size, kSensor);
    }
    for (int k = 1; k < dm::kTilesPerSide; ++k) {
        const int p = PictureCoordinate(k * dm::kTileSize, size);
        for (int i = 0; i < size; ++i) {
            reinterpret_cast<QRgb*>(image.scanLine(p))[i] = kTileGrid;
            reinterpret_cast<QRgb*>(image.scanLine(i))[p] = kTileGrid;
        }
    }
    for (const dm::Cluster& c : stats.clusters)
        Outline(image, size, PictureCoordinate(c.left, size), PictureCoordinate(c.top, size),
                PictureCoordinate(c.right, size), PictureCoordinate(c.bottom, size), kCluster);
    const int halo = PictureCoordinate(kDotFrom, size) == 0 ? 1 : 0;
    if (!compare) {
        Mark(image, size, entries, kDefect);
        // A cluster's defects have their outline; a lone one has only its dot.
        if (halo > 0) Mark(image, size, dm::LoneDefects(entries), kDefect, halo);
        return;
    }
    // What changed is drawn last, so it shows where a picture pixel holds more than one kind.
    // Scaled down, a change is a dot: one pixel of colour is hard to see among grey ones.
    Mark(image, size, entries, kUnchanged);
    Mark(image, size, compare->removed, kRemoved, halo);
    Mark(image, size, compare->added, kAdded, halo);
}

// Each line defect as a tick across the strip beside the sensor, level with its line.
void MarkLines(QImage& image, const dm::MapStats& stats, int size) {
    using namespace map_colours;
    const int strip = LineMarkStrip(size);
    for (int y = 0; y < size + strip; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(line + (y < size ? size : 0), line + size + strip, kLegend);
    }
    for (const dm::LineDefect& column : stats.columns) {
        const int x = PictureCoordinate(column.index, size);
        for (int y = size + 1; y < size + strip; ++y)
            reinterpret_cast<QRgb*>(image.scanLine(y))[x] = kLineDefect;
    }
    for (const dm::LineDefect& row : stats.rows) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(PictureCoordinate(row.index, size)));
        std::fill(line + size + 1, line + size + strip, kLineDefect);
    }
}

}  // namespace

int PictureCoordinate(int sensor, int size) {
    return static_cast<int>(static_cast<long long>(sensor) * size / dm::kSensorSize);
}

int SensorCoordinate(int picture, int size) {
    return static_cast<int>((static_cast<long long>(picture) * dm::kSensorSize + size - 1) / size);
}

QImage RenderMap(const dm::MapStats& stats, const std::vector<std::uint32_t>& entries, int size,
                 const dm::MapDiff* compare, bool withLegend) {
    size = std::clamp(size, kMinPictureSize, kMaxPictureSize);
    std::vector<LegendItem> items;
    LegendLayout layout;
    if (withLegend) {
        items = LegendItems(stats, compare, size);
        layout = PlaceLegend(items, size, size + LineMarkStrip(size));
    }
    const int strip = LineMarkStrip(size);
    QImage image(size + strip, size + strip + layout.height, QImage::Format_RGB32);
    if (image.isNull()) return image;
    DrawSensor(image, stats, entries, size, compare);
    MarkLines(image, stats, size);
    if (withLegend) {
        QPainter painter(&image);
        painter.fillRect(0, size + strip, size + strip, layout.height,
                         QColor(map_colours::kLegend));
        painter.setRenderHint(QPainter::TextAntialiasing);
        DrawLegend(painter, items, layout, size + strip);
    }
    return image;
}

QString LineDefectPlace(const dm::LineDefect& line) {
    const bool column = line.axis == dm::LineDefect::Axis::Column;
    return QStringLiteral("%1 %2, %3 %4\u2013%5")
        .arg(QLatin1Char(column ? 'x' : 'y'))
        .arg(line.index)
        .arg(QLatin1Char(column ? 'y' : 'x'))
        .arg(line.start)
        .arg(line.End());
}

QByteArray PictureFormat(const QString& path) {
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toUtf8();
    if (suffix.isEmpty()) return QByteArrayLiteral("png");
    return QImageWriter::supportedImageFormats().contains(suffix) ? suffix : QByteArray();
}

QString NoPictureFormat(const QString& path) {
    QStringList formats;
    for (const QByteArray& f : QImageWriter::supportedImageFormats())
        formats << QString::fromLatin1(f).toLower();
    formats.sort();
    formats.removeDuplicates();
    return QStringLiteral("no picture format for the suffix \".%1\"; one of %2, or none for PNG")
        .arg(QFileInfo(path).suffix(), formats.join(QStringLiteral(", ")));
}

QString SaveMapPicture(const QImage& image, const QString& path) {
    const QByteArray format = PictureFormat(path);
    if (format.isEmpty()) return NoPictureFormat(path);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (image.isNull() || !writer.write(image))
        return QStringLiteral("cannot make a %1 image").arg(QString::fromLatin1(format.toUpper()));
    if (const int error = dm::WriteOperatorFile(path, data); error != 0)
        return dm::WriteFailureReason(error);
    return {};
}

}  // namespace tarnel
