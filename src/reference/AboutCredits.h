#pragma once

#include <QString>

/// The about box's credits page: one HTML 4.01 Strict document in UTF-8, with no links, pictures or
/// scripts.
QString AboutCreditsPage();
