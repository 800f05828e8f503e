#pragma once

// Internal to StringModule: the ordered replace-all steps that every conversion is made of.

#include <QString>
#include <QStringView>
#include <span>

namespace StringModule::detail {

/// One replace-all step: every occurrence of `sought` replaced by `replacement`.
struct Step {
    QStringView sought;
    QStringView replacement;
};

/// How a conversion's steps compare: exact (code unit for code unit, so case counts) or ignoring case.
enum class Matching { Exact, IgnoringCase };

/// Runs the steps in order, each over the whole output of the one before: occurrences are found from the
/// start, do not overlap, and the inserted text is not searched again by the same step.
QString ApplySteps(QString text, std::span<const Step> steps, Matching matching);

}  // namespace StringModule::detail
