#pragma once

#include "text/RegExEngine.h"

#include <QString>
#include <QtGlobal>
#include <memory>

/// Text conversions that bring typed words and stored headwords to one form, and the shared
/// regular-expression engine. Every conversion is a fixed, ordered list of replace-all steps.
namespace StringModule {

/// The shared regular-expression engine: empty until mStrMod_OpenThisModule makes it.
extern std::unique_ptr<RegExEngine> Grep;

/// Makes Grep with its settings (UTF-8, case-sensitive, dot not matching a line end, greedy, multi-line).
void mStrMod_OpenThisModule();

/// Every match of the pattern in the text replaced, with line ends made LF; the text as passed when the
/// pattern does not compile. Throws platform::NilObjectException for a non-empty text before the module is opened.
QString mStrMod_GrepMBS_ReplaceAll(const QString& text, const QString& pattern, const QString& replacement);

/// "0" repeated as many times as the decimal text of n has characters (a minus sign counts): 250 gives "000".
QString mStrMod_GetFormatOfNumber(qint64 n);

QString mStrMod_ZenToHan_Alph(const QString& text);
QString mStrMod_ZenToHan_Mark(const QString& text);
QString mStrMod_ZenToHan_Num(const QString& text);
QString mStrMod_ZenToHan_Space(const QString& text);
QString mStrMod_ConvertKataToHira(const QString& text);
QString mStrMod_RemoveAccentFromLetters(const QString& text);

QString mStrMod_ConvertGreek_LtToGr(const QString& text);
QString mStrMod_GreekUppercase(const QString& text);
QString mStrMod_ConvertGreek_GrToLt(const QString& text);
/// Needs the module opened for a non-empty text (it uses Grep).
QString mStrMod_GreekLowercase(const QString& text);

}  // namespace StringModule
