#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <utility>
#include <vector>

namespace display_testing {

/// Writes a zip archive holding the given entries (a name ending in "/" is a folder entry).
bool WriteZip(const QString& path, const std::vector<std::pair<QString, QByteArray>>& entries);

/// A picture of one colour, encoded in the format its name's extension gives (png, jpg, bmp ...).
QByteArray EncodedPicture(int width, int height, const QColor& color, const char* format = "PNG");

/// Colour of the pixel of an image, as 0xRRGGBB.
inline unsigned Rgb(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFFu;
}

/// True when two colours differ by at most tolerance in every channel.
bool Near(QRgb a, QRgb b, int tolerance = 24);

}  // namespace display_testing
