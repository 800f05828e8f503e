#include "text/ConversionSteps.h"
#include "text/RegExEngine.h"
#include "text/StringModule.h"

#include <iterator>

// Greek transliteration and case. Each routine is an ordered list of exact replace-all
// steps, written out below as a table of {sought, replacement} pairs in their order, plus the two
// final-sigma steps. ϛ (U+03DB, stigma) is the final sigma of stored headwords and search keys; ς (U+03C2)
// is the one of mStrMod_GreekLowercase.

namespace StringModule {

namespace {

using detail::Matching;
using detail::Step;

// The step tables keep their one-step-a-pair layout.
// clang-format off

// mStrMod_ConvertGreek_LtToGr, phase 1: the digraphs that begin with a capital, then the small letters.
// 35 steps; a digraph comes before its single letters, and h comes last.
constexpr Step kLtToGrSmallSteps[] = {
    {u"Th", u"Θ"},  // 1
    {u"Ph", u"Φ"},  // 2
    {u"Kh", u"Χ"},  // 3
    {u"Ps", u"Ψ"},  // 4
    {u"th", u"θ"},  // 5
    {u"ph", u"φ"},  // 6
    {u"f", u"φ"},   // 7
    {u"kh", u"χ"},  // 8
    {u"ps", u"ψ"},  // 9
    {u"a", u"α"},   // 10
    {u"b", u"β"},   // 11
    {u"g", u"γ"},   // 12
    {u"d", u"δ"},   // 13
    {u"e", u"ε"},   // 14
    {u"z", u"ζ"},   // 15
    {u"ê", u"η"},   // 16 U+00EA
    {u"ē", u"η"},   // 17 U+0113
    {u"i", u"ι"},   // 18
    {u"k", u"κ"},   // 19
    {u"l", u"λ"},   // 20
    {u"m", u"μ"},   // 21
    {u"n", u"ν"},   // 22
    {u"x", u"ξ"},   // 23
    {u"o", u"ο"},   // 24
    {u"p", u"π"},   // 25
    {u"r", u"ρ"},   // 26
    {u"s", u"σ"},   // 27
    {u"t", u"τ"},   // 28
    {u"y", u"υ"},   // 29
    {u"ô", u"ω"},   // 30 U+00F4
    {u"ō", u"ω"},   // 31 U+014D
    {u"u", u"υ"},   // 32
    {u"v", u"ν"},   // 33
    {u"w", u"ω"},   // 34
    {u"h", u"η"},   // 35
};
static_assert(std::size(kLtToGrSmallSteps) == 35);

// mStrMod_ConvertGreek_LtToGr, phase 3 (after the final sigma, so a capital S never becomes ϛ): the capitals.
// 28 steps.
constexpr Step kLtToGrCapitalSteps[] = {
    {u"TH", u"Θ"},  // 1
    {u"PH", u"Φ"},  // 2
    {u"F", u"Φ"},   // 3
    {u"KH", u"Χ"},  // 4
    {u"PS", u"Ψ"},  // 5
    {u"A", u"Α"},   // 6
    {u"B", u"Β"},   // 7
    {u"G", u"Γ"},   // 8
    {u"D", u"Δ"},   // 9
    {u"E", u"Ε"},   // 10
    {u"Z", u"Ζ"},   // 11
    {u"Ê", u"Η"},   // 12 U+00CA
    {u"Ē", u"Η"},   // 13 U+0112
    {u"I", u"Ι"},   // 14
    {u"K", u"Κ"},   // 15
    {u"L", u"Λ"},   // 16
    {u"M", u"Μ"},   // 17
    {u"N", u"Ν"},   // 18
    {u"X", u"Ξ"},   // 19
    {u"O", u"Ο"},   // 20
    {u"P", u"Π"},   // 21
    {u"R", u"Ρ"},   // 22
    {u"S", u"Σ"},   // 23
    {u"T", u"Τ"},   // 24
    {u"Y", u"Υ"},   // 25
    {u"Ô", u"Ω"},   // 26 U+00D4
    {u"Ō", u"Ω"},   // 27 U+014C
    {u"H", u"Η"},   // 28
};
static_assert(std::size(kLtToGrCapitalSteps) == 28);

// mStrMod_GreekUppercase: ι first, then ς (U+03C2) to Σ, then α to ω without ι. 25 steps; ϛ stays.
constexpr Step kGreekUppercaseSteps[] = {
    {u"ι", u"Ι"}, {u"ς", u"Σ"},
    {u"α", u"Α"}, {u"β", u"Β"}, {u"γ", u"Γ"}, {u"δ", u"Δ"}, {u"ε", u"Ε"}, {u"ζ", u"Ζ"}, {u"η", u"Η"},
    {u"θ", u"Θ"}, {u"κ", u"Κ"}, {u"λ", u"Λ"}, {u"μ", u"Μ"}, {u"ν", u"Ν"}, {u"ξ", u"Ξ"}, {u"ο", u"Ο"},
    {u"π", u"Π"}, {u"ρ", u"Ρ"}, {u"σ", u"Σ"}, {u"τ", u"Τ"}, {u"υ", u"Υ"}, {u"φ", u"Φ"}, {u"χ", u"Χ"},
    {u"ψ", u"Ψ"}, {u"ω", u"Ω"},
};
static_assert(std::size(kGreekUppercaseSteps) == 25);

// mStrMod_ConvertGreek_GrToLt: each letter, small then capital, in the order of the alphabet, then ϛ.
// 49 steps; ς (U+03C2) is not converted.
constexpr Step kGrToLtSteps[] = {
    {u"α", u"a"},  {u"Α", u"A"},
    {u"β", u"b"},  {u"Β", u"B"},
    {u"γ", u"g"},  {u"Γ", u"G"},
    {u"δ", u"d"},  {u"Δ", u"D"},
    {u"ε", u"e"},  {u"Ε", u"E"},
    {u"ζ", u"z"},  {u"Ζ", u"Z"},
    {u"η", u"ê"},  {u"Η", u"Ê"},  // U+00EA, U+00CA
    {u"θ", u"th"}, {u"Θ", u"TH"},
    {u"ι", u"i"},  {u"Ι", u"I"},
    {u"κ", u"k"},  {u"Κ", u"K"},
    {u"λ", u"l"},  {u"Λ", u"L"},
    {u"μ", u"m"},  {u"Μ", u"M"},
    {u"ν", u"n"},  {u"Ν", u"N"},
    {u"ξ", u"x"},  {u"Ξ", u"X"},
    {u"ο", u"o"},  {u"Ο", u"O"},
    {u"π", u"p"},  {u"Π", u"P"},
    {u"ρ", u"r"},  {u"Ρ", u"R"},
    {u"σ", u"s"},  {u"Σ", u"S"},
    {u"τ", u"t"},  {u"Τ", u"T"},
    {u"υ", u"y"},  {u"Υ", u"Y"},
    {u"φ", u"ph"}, {u"Φ", u"PH"},
    {u"χ", u"kh"}, {u"Χ", u"KH"},
    {u"ψ", u"ps"}, {u"Ψ", u"PS"},
    {u"ω", u"ô"},  {u"Ω", u"Ô"},  // U+00F4, U+00D4
    {u"ϛ", u"s"},                 // U+03DB
};
static_assert(std::size(kGrToLtSteps) == 49);

// mStrMod_GreekLowercase, after its final-sigma step: Α to Ω without Ι, then Ι last. 24 steps.
constexpr Step kGreekLowercaseSteps[] = {
    {u"Α", u"α"}, {u"Β", u"β"}, {u"Γ", u"γ"}, {u"Δ", u"δ"}, {u"Ε", u"ε"}, {u"Ζ", u"ζ"}, {u"Η", u"η"},
    {u"Θ", u"θ"}, {u"Κ", u"κ"}, {u"Λ", u"λ"}, {u"Μ", u"μ"}, {u"Ν", u"ν"}, {u"Ξ", u"ξ"}, {u"Ο", u"ο"},
    {u"Π", u"π"}, {u"Ρ", u"ρ"}, {u"Σ", u"σ"}, {u"Τ", u"τ"}, {u"Υ", u"υ"}, {u"Φ", u"φ"}, {u"Χ", u"χ"},
    {u"Ψ", u"ψ"}, {u"Ω", u"ω"},
    {u"Ι", u"ι"},
};
static_assert(std::size(kGreekLowercaseSteps) == 24);
// clang-format on

constexpr char16_t kSmallSigma = u'σ';  // U+03C3
constexpr char16_t kStigma = u'ϛ';      // U+03DB

// mStrMod_ConvertGreek_LtToGr, phase 2. A new engine per call, with the platform RegEx's default options
// (not case-sensitive, "^"/"$" at every line) apart from replacing every match, which ReplaceAll does. Not
// being case-sensitive, it also turns a typed Σ or ς before a blank or a mark into ϛ, as the end-of-text
// test (without regard to case) does for a last Σ or ς.
QString ApplyFinalSigma(const QString& text) {
    RegExEngine finalSigma;
    finalSigma.CompileOptionCaseLess = true;
    finalSigma.CompileOptionMultiline = true;
    finalSigma.Compile(QStringLiteral(u"σ([ \\.,\\?\\!;:])"));
    QString result = finalSigma.ReplaceAll(text, QStringLiteral(u"ϛ\\1"));

    // Then a σ that is the last character of the text (σ, Σ and ς all fold to σ).
    if (!result.isEmpty() && result.back().toCaseFolded() == QChar(kSmallSigma)) {
        result.chop(1);
        result.append(QChar(kStigma));
    }
    return result;
}

}  // namespace

QString mStrMod_ConvertGreek_LtToGr(const QString& text) {
    QString result = detail::ApplySteps(text, kLtToGrSmallSteps, Matching::Exact);
    result = ApplyFinalSigma(result);
    return detail::ApplySteps(result, kLtToGrCapitalSteps, Matching::Exact);
}

QString mStrMod_GreekUppercase(const QString& text) {
    return detail::ApplySteps(text, kGreekUppercaseSteps, Matching::Exact);
}

QString mStrMod_ConvertGreek_GrToLt(const QString& text) {
    return detail::ApplySteps(text, kGrToLtSteps, Matching::Exact);
}

QString mStrMod_GreekLowercase(const QString& text) {
    if (text.isEmpty()) {
        return QString();
    }
    const QString finalSigma = mStrMod_GrepMBS_ReplaceAll(text, QStringLiteral(u"Σ\\b"), QStringLiteral(u"ς"));
    return detail::ApplySteps(finalSigma, kGreekLowercaseSteps, Matching::Exact);
}

}  // namespace StringModule
