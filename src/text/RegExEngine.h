#pragma once

#include <QRegularExpression>
#include <QString>

/// The regular-expression engine behind StringModule::Grep (PCRE2 through QRegularExpression).
/// Word characters are those of every script (Unicode properties), so "Σ\b" ends Greek words.
class RegExEngine {
public:
    bool CompileOptionUTF8 = true;
    bool CompileOptionCaseLess = false;
    bool CompileOptionDotAll = false;
    bool CompileOptionUngreedy = false;
    bool CompileOptionMultiline = false;

    /// Compiles the pattern with the current options; false when it is not valid.
    bool Compile(const QString& pattern);
    /// The target with every non-overlapping match of the last compiled pattern replaced. The
    /// replacement is inserted literally except for \1 … \9 (captured groups).
    QString ReplaceAll(const QString& target, const QString& replacement) const;

private:
    QRegularExpression compiled_;
};
