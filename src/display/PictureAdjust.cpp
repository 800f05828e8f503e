/*
 * Brightness and contrast build one 256-entry lookup table per channel and map every pixel of a
 * converted copy through them, while saturation computes each pixel from its own grey. The copy is
 * first made 32-bit RGB, or ARGB when there is alpha, so each scan line can be walked as an array
 * of QRgb, and alpha passes through untouched. When every amount is zero the given picture is
 * returned as it is.
 */
#include "display/PictureAdjust.h"

#include <QColor>
#include <algorithm>
#include <array>
#include <cmath>

namespace PictureAdjust {

namespace {

using Table = std::array<uchar, 256>;

// Rounds to the nearest value, with halves going away from zero, then holds the result to 0..255:
// 300.4 gives 255, -3 gives 0 and 127.5 gives 128.
uchar Clamp(double value) {
    return static_cast<uchar>(std::clamp(std::lround(value), 0L, 255L));
}

template <typename Function>
Table MakeTable(Function function) {
    Table table{};
    for (int v = 0; v < 256; ++v) {
        table[v] = Clamp(function(v));
    }
    return table;
}

// QImage data stays shared until it is written, so writing through scanLine on the result leaves
// the given picture unchanged.
QImage ApplyTables(const QImage& picture, const Table& red, const Table& green, const Table& blue) {
    QImage result = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            QRgb p = line[x];
            line[x] = qRgba(red[qRed(p)], green[qGreen(p)], blue[qBlue(p)], qAlpha(p));
        }
    }
    return result;
}

}  // namespace

QImage ChangeBrightnessLinear(const QImage& picture, double red, double green, double blue) {
    if (picture.isNull() || (red == 0 && green == 0 && blue == 0)) {
        return picture;
    }
    auto add = [](double amount) { return MakeTable([amount](int v) { return v + amount; }); };
    return ApplyTables(picture, add(red), add(green), add(blue));
}

QImage ChangeContrast(const QImage& picture, double red, double green, double blue) {
    if (picture.isNull() || (red == 0 && green == 0 && blue == 0)) {
        return picture;
    }
    auto stretch = [](double amount) {
        // With amount -100 the factor is 0 and every value becomes 128. With amount 100 the factor
        // is 2, so 200 maps to 272, which clamps to 255. Any amount below -100 also gives a factor
        // of 0.
        double factor = std::max(0.0, (100.0 + amount) / 100.0);
        return MakeTable([factor](int v) { return (v - 128) * factor + 128; });
    };
    return ApplyTables(picture, stretch(red), stretch(green), stretch(blue));
}

QImage ChangeSaturation(const QImage& picture, int amount) {
    if (picture.isNull() || amount == 0) {
        return picture;
    }
    double factor = std::max(0.0, (100.0 + amount) / 100.0);
    QImage result = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            QRgb p = line[x];
            // The grey uses luma weights. A factor of 0 sets all three channels to that grey, and
            // a factor of 2 doubles each channel's distance from it.
            double grey = 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p);
            line[x] = qRgba(Clamp(grey + (qRed(p) - grey) * factor), Clamp(grey + (qGreen(p) - grey) * factor),
                            Clamp(grey + (qBlue(p) - grey) * factor), qAlpha(p));
        }
    }
    return result;
}

}  // namespace PictureAdjust
