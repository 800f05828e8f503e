#pragma once

#include <QRegularExpression>
#include <QString>

/// The regular-expression engine behind StringModule::Grep (PCRE2 through QRegularExpression). Word
/// characters are those of every script (Unicode properties), so "Σ\b" ends Greek words.
///
/// The options are read by Compile, as with PCRE: changing one afterwards affects the next Compile only.
/// A new engine has UTF-8 on and every other option off.
class RegExEngine {
  public:
    /// On: a character is a code point, and "\w", "\b", "\d" and the POSIX classes follow Unicode (letters
    /// and digits of every script, and the underscore). Off: the pattern and the text are matched as their
    /// UTF-8 bytes ("." matches one byte, word characters are ASCII); the result is read back as UTF-8.
    bool CompileOptionUTF8 = true;
    /// On: letters match without regard to case.
    bool CompileOptionCaseLess = false;
    /// On: "." matches a line end too.
    bool CompileOptionDotAll = false;
    /// On: repetitions are lazy by default and "?" makes them greedy.
    bool CompileOptionUngreedy = false;
    /// On: "^" and "$" match at the start and end of every line (a line ends at LF), not only of the text.
    bool CompileOptionMultiline = false;

    /// Compiles the pattern with the current options; false when it is not valid, and then there is no
    /// compiled pattern until the next successful Compile.
    bool Compile(const QString& pattern);
    /// Whether the last Compile succeeded.
    bool HasPattern() const { return hasPattern_; }
    /// Why the last Compile failed; empty after a success.
    QString ErrorString() const { return errorString_; }

    /// The target with every non-overlapping match of the last compiled pattern replaced, scanning from the
    /// start (an empty match next to a non-empty one counts too: "x*" over "ab" gives "-a-b-" with "-").
    /// The replacement is inserted literally except for \1 … \9, which insert that captured group (nothing
    /// for a group the pattern lacks or that took no part in the match); a backslash before anything else
    /// is literal. The target unchanged when there is no compiled pattern.
    /// Example: pattern "σ([ .])", replacement "ϛ\1": "λογοσ και" gives "λογοϛ και".
    QString ReplaceAll(const QString& target, const QString& replacement) const;

  private:
    QRegularExpression compiled_;
    bool hasPattern_ = false;
    bool compiledAsUtf8_ = true;  // CompileOptionUTF8 as it was when the pattern was compiled
    QString errorString_;
};
