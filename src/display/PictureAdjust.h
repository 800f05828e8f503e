#pragma once

#include <QImage>

/// The three colour adjustments the picture canvas runs on every paint. Each gives a new picture and
/// leaves the one it is given alone; with every value 0 the picture comes back unchanged (the same
/// picture, not even copied).
namespace PictureAdjust {

/// Adds a value to each colour channel (red, green, blue; -255 to 255), held to 0..255.
QImage ChangeBrightnessLinear(const QImage& picture, double red, double green, double blue);
/// Stretches each channel around its middle value 128 by (100 + value) percent: -100 makes it flat
/// grey, 100 doubles the contrast.
QImage ChangeContrast(const QImage& picture, double red, double green, double blue);
/// Moves each pixel away from its grey (amount above 0) or towards it (below 0, -100 is grey), in percent.
QImage ChangeSaturation(const QImage& picture, int amount);

}  // namespace PictureAdjust
