#pragma once

#include "text/RegExEngine.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

/// Text conversions that bring typed words and stored headwords to one form, and the shared
/// regular-expression engine. Every conversion is a fixed, ordered list of replace-all steps.
/// The conversions keep no state and may run before the module is opened,
/// except mStrMod_GreekLowercase on a non-empty text.
namespace StringModule {

// ---- set-up, regular-expression replace-all, number formats ----

/// The shared regular-expression engine: empty until mStrMod_OpenThisModule makes it.
extern std::unique_ptr<RegExEngine> Grep;

/// Makes Grep with its settings (UTF-8, case-sensitive, dot not matching a line end, greedy, multi-line);
/// an earlier engine is released. A missing-object failure (platform::NilObjectException) while making or
/// setting it up shows "Error: mStrMod_OpenThisModule " and returns (Grep may then be missing); any other
/// failure reaches the caller.
void mStrMod_OpenThisModule();

/// How mStrMod_OpenThisModule makes the engine: a function returning a new RegExEngine (nullptr counts as a
/// missing object). Tests replace it to reach the failure path; an empty function restores the default.
using GrepFactory = std::function<std::unique_ptr<RegExEngine>()>;
void SetGrepFactory(GrepFactory factory);

/// Every match of the pattern in the text replaced, with line ends (CR LF, CR, LF) made LF first; the text
/// exactly as passed when the pattern does not compile. The empty text gives the empty text without touching
/// Grep; a non-empty text before the module is opened throws platform::NilObjectException.
/// Example: "ΛΟΓΟΣ ΚΑΙ", "Σ\b", "ς" gives "ΛΟΓΟς ΚΑΙ".
QString mStrMod_GrepMBS_ReplaceAll(const QString& text, const QString& pattern, const QString& replacement);

/// "0" repeated as many times as the decimal text of n has characters (a minus sign counts): 250 gives "000",
/// -5 gives "00"; never empty.
QString mStrMod_GetFormatOfNumber(qint64 n);

// ---- search-key conversions ----

/// Full-width Ａ–Ｚ, ａ–ｚ to ASCII, case kept: "ＡＢｃｄ" gives "ABcd".
QString mStrMod_ZenToHan_Alph(const QString& text);
/// The 30 full-width and typographic marks of the table to ASCII: "（１）" gives "(１)".
QString mStrMod_ZenToHan_Mark(const QString& text);
/// Full-width digits, comma and full stop to ASCII: "１，０００．５" gives "1,000.5".
QString mStrMod_ZenToHan_Num(const QString& text);
/// Each ideographic space (U+3000) to one blank.
QString mStrMod_ZenToHan_Space(const QString& text);
/// Katakana ァ (U+30A1) to ヴ (U+30F4), except ヮ, to hiragana: "ガッコウ" gives "がっこう".
QString mStrMod_ConvertKataToHira(const QString& text);
/// The 81 accented letters and ligatures of the table to ASCII letters: "Straße" gives "Strasse".
QString mStrMod_RemoveAccentFromLetters(const QString& text);

// ---- Greek transliteration and case ----

/// Latin transliteration to Greek, a sigma that ends a word written ϛ (U+03DB): "logos kai" gives
/// "λογοϛ και", "THEOS" gives "ΘΕΟΣ".
QString mStrMod_ConvertGreek_LtToGr(const QString& text);
/// Greek small letters to capitals, ς to Σ; ϛ stays: "λογοϛ" gives "ΛΟΓΟϛ".
QString mStrMod_GreekUppercase(const QString& text);
/// Greek letters back to the Latin transliteration, ϛ to s; ς stays: "ΘΕΟϛ" gives "THEOs".
QString mStrMod_ConvertGreek_GrToLt(const QString& text);
/// Greek capitals to small letters, a Σ that ends a word to ς: "ΛΟΓΟΣ ΚΑΙ" gives "λογος και". Line ends come
/// back as LF. Needs the module opened for a non-empty text (it uses Grep).
QString mStrMod_GreekLowercase(const QString& text);

}  // namespace StringModule
