#include "text/StringModule.h"

#include "platform/Dialogs.h"
#include "platform/PlatformErrors.h"
#include "text/ConversionSteps.h"

// The module's set-up, the shared engine Grep, the regular-expression replace-all and the
// number format. The conversions are in SearchKeyConversions.cpp and
// GreekConversions.cpp.

namespace StringModule {

std::unique_ptr<RegExEngine> Grep;

namespace {

GrepFactory& Factory() {
    static GrepFactory factory;
    return factory;
}

std::unique_ptr<RegExEngine> MakeEngine() {
    if (const GrepFactory& factory = Factory()) {
        return factory();
    }
    return std::make_unique<RegExEngine>();
}

// The text as UTF-8 carries it: a lone surrogate, which UTF-8 cannot hold, becomes U+FFFD (the replacement
// character). Every other text is UTF-8 already and comes back as it is.
QString ThroughUtf8(const QString& text) {
    QString result = text;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result.at(i);
        if (c.isHighSurrogate() && i + 1 < result.size() && result.at(i + 1).isLowSurrogate()) {
            ++i;  // a pair: one code point beyond the BMP
        } else if (c.isSurrogate()) {
            result[i] = QChar(QChar::ReplacementCharacter);
        }
    }
    return result;
}

// CR LF, a lone CR and a lone LF each become one LF.
QString WithLineFeeds(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

}  // namespace

void SetGrepFactory(GrepFactory factory) {
    Factory() = std::move(factory);
}

void mStrMod_OpenThisModule() {
    try {
        Grep = MakeEngine();  // an earlier engine, if any, is released
        if (!Grep) {
            throw platform::NilObjectException(QStringLiteral("StringModule.Grep could not be made"));
        }
        Grep->CompileOptionUTF8 = true;
        Grep->CompileOptionCaseLess = false;
        Grep->CompileOptionDotAll = false;
        Grep->CompileOptionUngreedy = false;
        Grep->CompileOptionMultiline = true;
    } catch (const platform::NilObjectException&) {
        platform::MsgBox(QStringLiteral("Error: mStrMod_OpenThisModule "));
    }
}

QString mStrMod_GrepMBS_ReplaceAll(const QString& text, const QString& pattern, const QString& replacement) {
    if (text.isEmpty()) {
        return QString();
    }
    const QString utf8Pattern = ThroughUtf8(pattern);
    const QString utf8Replacement = ThroughUtf8(replacement);
    const QString target = WithLineFeeds(ThroughUtf8(text));

    if (!Grep) {
        throw platform::NilObjectException(
            QStringLiteral("StringModule.Grep is missing: mStrMod_OpenThisModule has not made it"));
    }
    Grep->CompileOptionMultiline = true;
    Grep->CompileOptionUngreedy = false;
    if (!Grep->Compile(utf8Pattern)) {
        return text;  // exactly as passed: line ends not changed either
    }
    return Grep->ReplaceAll(target, utf8Replacement);
}

QString mStrMod_GetFormatOfNumber(qint64 n) {
    return QString(QString::number(n).size(), u'0');
}

namespace detail {

QString ApplySteps(QString text, std::span<const Step> steps, Matching matching) {
    const Qt::CaseSensitivity cs = matching == Matching::Exact ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (const Step& step : steps) {
        text.replace(step.sought.data(), step.sought.size(), step.replacement.data(), step.replacement.size(), cs);
    }
    return text;
}

}  // namespace detail

}  // namespace StringModule
