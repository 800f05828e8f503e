/*
 * Tests RegExEngine's compile options and ReplaceAll, then mStrMod_GrepMBS_ReplaceAll, which works
 * through the module's shared Grep engine. Table-driven cases each give a target, a pattern, a
 * replacement and the expected result. The engine's options take effect at Compile, not at
 * ReplaceAll. mStrMod_GrepMBS_ReplaceAll turns every CR LF and lone CR into LF, forces multiline
 * on and ungreedy off, and returns the text as passed when the pattern does not compile. The
 * unopened tests clear Grep and open the module again at the end, so later tests still find an
 * engine.
 */
#include "text/RegExEngine.h"
#include "text/StringModule.h"

#include "platform/PlatformErrors.h"

#include <gtest/gtest.h>
#include <QChar>
#include <string>

// The engine behind StringModule::Grep and mStrMod_GrepMBS_ReplaceAll.

namespace {

using namespace StringModule;

// Converts to std::string so that gtest prints readable text on a failure.
std::string U8(const QString& text) {
    return text.toStdString();
}
// The literals hold Greek, Cyrillic and emoji, so they are read as UTF-8.
QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// ---------------------------------------------------------------- RegExEngine

struct EngineOptions {
    // On by default, as a new engine is (see below).
    bool utf8 = true;
    bool caseLess = false;
    bool dotAll = false;
    bool ungreedy = false;
    bool multiline = false;
};

struct EngineCase {
    const char* what;
    EngineOptions options;
    const char* target;
    const char* pattern;
    const char* replacement;
    const char* want;
};

// Each preset changes exactly one flag from the defaults. kBytes turns UTF-8 off, so ".", "\w" and
// "^...$" work on bytes.
constexpr EngineOptions kDefault{};
constexpr EngineOptions kCaseLess{.caseLess = true};
constexpr EngineOptions kDotAll{.dotAll = true};
constexpr EngineOptions kUngreedy{.ungreedy = true};
constexpr EngineOptions kMultiline{.multiline = true};
constexpr EngineOptions kBytes{.utf8 = false};

// Empty matches count between characters: "x*" on "ab" matches at offsets 0, 1 and 2, giving
// "-a-b-". In a replacement only \1 to \9 refer to groups, and a missing or unused group inserts
// nothing. \0, other backslashes and $1 are copied as written. In byte mode "é" is two bytes, so
// "^..$" matches it and "^.$" does not.
const EngineCase kEngineCases[] = {
    {"every match replaced", kDefault, "a-b-c", "-", "+", "a+b+c"},
    {"matches do not overlap", kDefault, "aaaa", "aa", "b", "bb"},
    {"no match gives the target", kDefault, "abc", "x", "y", "abc"},
    {"empty matches between characters", kDefault, "ab", "x*", "-", "-a-b-"},
    {"empty pattern", kDefault, "abc", "", "-", "-a-b-c-"},
    {"empty match at the start", kDefault, "abc", "^", ">", ">abc"},
    {"greedy by default", kDefault, "aaa", "a+", "X", "X"},
    {"case counts by default", kDefault, "ABC abc", "abc", "x", "ABC x"},
    {"dot stops at a line end", kDefault, "a\nb", "a.b", "X", "a\nb"},
    {"^ only at the start without multi-line", kDefault, "ab\nab", "^a", "X", "Xb\nab"},
    {"$ only at the end without multi-line", kDefault, "ab\nab", "b$", "X", "ab\naX"},
    {"case-less", kCaseLess, "ABC abc", "abc", "x", "x x"},
    {"case-less Greek", kCaseLess, "ΛΟΓΟΣ λογος", "λογοσ", "x", "x x"},
    {"dot-all", kDotAll, "a\nb", "a.b", "X", "X"},
    {"ungreedy", kUngreedy, "aaa", "a+", "X", "XXX"},
    {"ungreedy, ? makes greedy", kUngreedy, "aaa", "a+?", "X", "X"},
    {"multi-line ^", kMultiline, "ab\nab\nb", "^a", "X", "Xb\nXb\nb"},
    {"multi-line $", kMultiline, "ab\nab", "b$", "X", "aX\naX"},
    {"a character is a code point", kDefault, "é", "^.$", "X", "X"},
    {"beyond the BMP too", kDefault, "😀", "^.$", "X", "X"},
    {"\\w takes Greek letters", kDefault, "λόγος", "\\w+", "X", "X"},
    {"\\w takes Cyrillic and CJK", kDefault, "жук 漢字", "\\w+", "X", "X X"},
    {"\\d takes other digits", kDefault, "٣", "\\d", "X", "X"},
    {"\\b ends a Greek word", kDefault, "ΛΟΓΟΣ ΚΑΙ", "Σ\\b", "ς", "ΛΟΓΟς ΚΑΙ"},
    {"\\b not inside a Greek word", kDefault, "ΣΟΦΙΑ", "Σ\\b", "ς", "ΣΟΦΙΑ"},
    {"group reference", kDefault, "abc", "(b)", "[\\1]", "a[b]c"},
    {"groups one to nine", kDefault, "abcdefghi", "(a)(b)(c)(d)(e)(f)(g)(h)(i)", "\\9\\8\\7\\6\\5\\4\\3\\2\\1",
     "ihgfedcba"},
    {"\\0 is literal", kDefault, "abc", "b", "\\0", "a\\0c"},
    {"a lone backslash is literal", kDefault, "abc", "b", "x\\", "ax\\c"},
    {"backslash before a letter is literal", kDefault, "abc", "b", "\\n\\t", "a\\n\\tc"},
    {"$1 is literal", kDefault, "abc", "(b)", "$1&", "a$1&c"},
    {"a missing group inserts nothing", kDefault, "abc", "(b)", "<\\2>", "a<>c"},
    {"a group that took no part inserts nothing", kDefault, "b", "(a)|(b)", "[\\1|\\2]", "[|b]"},
    {"the final-sigma pattern", kDefault, "λογοσ και. οσ,", "σ([ \\.,\\?\\!;:])", "ϛ\\1", "λογοϛ και. οϛ,"},
    {"bytes: dot is one byte", kBytes, "é", "^..$", "X", "X"},
    {"bytes: one dot is not enough", kBytes, "é", "^.$", "X", "é"},
    {"bytes: result read back as UTF-8", kBytes, "aéb", "a", "X", "Xéb"},
    {"bytes: \\w is ASCII", kBytes, "λ", "\\w", "X", "λ"},
    {"bytes: UTF-8 replacement", kBytes, "a", "a", "λ", "λ"},
};

TEST(RegExEngine, ReplaceAllCases) {
    // A fresh engine for every case keeps options and patterns from carrying over.
    for (const EngineCase& c : kEngineCases) {
        RegExEngine engine;
        engine.CompileOptionUTF8 = c.options.utf8;
        engine.CompileOptionCaseLess = c.options.caseLess;
        engine.CompileOptionDotAll = c.options.dotAll;
        engine.CompileOptionUngreedy = c.options.ungreedy;
        engine.CompileOptionMultiline = c.options.multiline;
        // ASSERT stops at the first pattern that fails to compile and prints the engine's error.
        ASSERT_TRUE(engine.Compile(Q(c.pattern))) << c.what << ": " << U8(engine.ErrorString());
        EXPECT_EQ(U8(engine.ReplaceAll(Q(c.target), Q(c.replacement))), std::string(c.want)) << c.what;
    }
}

TEST(RegExEngine, NewEngineHasUtf8OnAndTheRestOff) {
    RegExEngine engine;
    EXPECT_TRUE(engine.CompileOptionUTF8);
    EXPECT_FALSE(engine.CompileOptionCaseLess);
    EXPECT_FALSE(engine.CompileOptionDotAll);
    EXPECT_FALSE(engine.CompileOptionUngreedy);
    EXPECT_FALSE(engine.CompileOptionMultiline);
    EXPECT_FALSE(engine.HasPattern());
    // Without a pattern, ReplaceAll returns the target unchanged.
    EXPECT_EQ(U8(engine.ReplaceAll(Q("abc"), Q("x"))), "abc");
}

TEST(RegExEngine, CompileReturnsFalseForABadPattern) {
    // For every bad pattern, Compile returns false, no pattern is kept, the error string is set,
    // and ReplaceAll returns its input unchanged.
    for (const char* bad : {"(", "[abc", "a)", "*a", "a{2,1}", "\\", "(?<n>a)(?<n>b)", "\\p{NoSuchScript}"}) {
        RegExEngine engine;
        EXPECT_FALSE(engine.Compile(Q(bad))) << bad;
        EXPECT_FALSE(engine.HasPattern()) << bad;
        EXPECT_FALSE(engine.ErrorString().isEmpty()) << bad;
        EXPECT_EQ(U8(engine.ReplaceAll(Q("a(b[c"), Q("x"))), "a(b[c") << bad;
    }
}

TEST(RegExEngine, AFailedCompileDropsTheEarlierPattern) {
    RegExEngine engine;
    ASSERT_TRUE(engine.Compile(Q("b")));
    EXPECT_TRUE(engine.ErrorString().isEmpty());
    ASSERT_FALSE(engine.Compile(Q("(")));
    // The failed Compile also dropped "b": the result is "abc", not "axc".
    EXPECT_EQ(U8(engine.ReplaceAll(Q("abc"), Q("x"))), "abc");
    ASSERT_TRUE(engine.Compile(Q("c")));
    // A successful Compile clears the earlier error.
    EXPECT_TRUE(engine.ErrorString().isEmpty());
    EXPECT_EQ(U8(engine.ReplaceAll(Q("abc"), Q("x"))), "abx");
}

// Options are read only when Compile runs.
TEST(RegExEngine, OptionsAreReadWhenCompiling) {
    RegExEngine engine;
    ASSERT_TRUE(engine.Compile(Q("abc")));
    engine.CompileOptionCaseLess = true;  // after Compile: no effect until the next Compile
    EXPECT_EQ(U8(engine.ReplaceAll(Q("ABC"), Q("x"))), "ABC");
    ASSERT_TRUE(engine.Compile(Q("abc")));
    EXPECT_EQ(U8(engine.ReplaceAll(Q("ABC"), Q("x"))), "x");
}

TEST(RegExEngine, ReplaceAllKeepsThePatternForTheNextCall) {
    RegExEngine engine;
    ASSERT_TRUE(engine.Compile(Q("o")));
    // The pattern stays in place, so a second call needs no new Compile.
    EXPECT_EQ(U8(engine.ReplaceAll(Q("foo"), Q("0"))), "f00");
    EXPECT_EQ(U8(engine.ReplaceAll(Q("boo"), Q("0"))), "b00");
}

// ---------------------------------------------------------------- mStrMod_GrepMBS_ReplaceAll

class GrepReplaceAll : public ::testing::Test {
  protected:
    void SetUp() override {
        // An empty factory is set before opening the module, and the module must then provide a
        // Grep.
        SetGrepFactory({});
        mStrMod_OpenThisModule();
        ASSERT_NE(Grep, nullptr);
    }
};

struct GrepCase {
    const char* what;
    const char* text;
    const char* pattern;
    const char* replacement;
    const char* want;
};

// "zzz" never matches, so those cases test the line-end conversion alone. "a\r\r\nb" is a lone CR
// followed by a CR LF, which gives two LFs. A bad pattern returns the text with its CRs kept. ^
// and $ match at every line. \b counts letters of any script, digits and underscore as word
// characters, so "ΛΟΓΟΣ1" and "ΣΆ" stay as they are.
const GrepCase kGrepCases[] = {
    {"CR LF becomes LF", "one\r\ntwo", "zzz", "X", "one\ntwo"},
    {"a lone CR becomes LF", "one\rtwo", "zzz", "X", "one\ntwo"},
    {"LF stays", "one\ntwo", "zzz", "X", "one\ntwo"},
    {"mixed line ends", "a\r\nb\rc\nd\r\n\r\ne\n\r", "zzz", "X", "a\nb\nc\nd\n\ne\n\n"},
    {"CR CR LF is two line ends", "a\r\r\nb", "zzz", "X", "a\n\nb"},
    {"unbalanced bracket: text as passed", "one\r\ntwo", "(", "X", "one\r\ntwo"},
    {"unbalanced square bracket: text as passed", "one\rtwo [", "[", "X", "one\rtwo ["},
    {"^ at every line", "apple\nant\nbee", "^a", "A", "Apple\nAnt\nbee"},
    {"^ at every line after CR LF", "apple\r\nant\rbee", "^a", "A", "Apple\nAnt\nbee"},
    {"$ at every line", "ab\r\nab", "b$", "B", "aB\naB"},
    {"case counts", "ABC abc", "abc", "x", "ABC x"},
    {"small letters do not match capitals", "LOGOS", "logos", "x", "LOGOS"},
    {"dot does not match a line end", "a\nb", "a.b", "X", "a\nb"},
    {"dot does not match a converted CR", "a\rb", "a.b", "X", "a\nb"},
    {"greedy", "aaa", "a+", "X", "X"},
    {"a character is a code point", "é", "^.$", "X", "X"},
    {"every match", "ΣΑΣ ΣΑΣ", "Σ\\b", "ς", "ΣΑς ΣΑς"},
    {"Σ at the end of the text", "ΛΟΓΟΣ", "Σ\\b", "ς", "ΛΟΓΟς"},
    {"Σ before a blank", "ΛΟΓΟΣ ΚΑΙ", "Σ\\b", "ς", "ΛΟΓΟς ΚΑΙ"},
    {"Σ before a line end", "ΛΟΓΟΣ\r\nΚΑΙ", "Σ\\b", "ς", "ΛΟΓΟς\nΚΑΙ"},
    {"Σ before a hyphen", "ΛΟΓΟΣ-ΚΑΙ", "Σ\\b", "ς", "ΛΟΓΟς-ΚΑΙ"},
    {"Σ before a full stop", "ΛΟΓΟΣ.", "Σ\\b", "ς", "ΛΟΓΟς."},
    {"Σ before a Greek letter", "ΣΟΦΙΑ", "Σ\\b", "ς", "ΣΟΦΙΑ"},
    {"Σ before a Latin letter", "ΣA", "Σ\\b", "ς", "ΣA"},
    {"Σ before a Cyrillic letter", "ΣЖ", "Σ\\b", "ς", "ΣЖ"},
    {"Σ before a digit", "ΛΟΓΟΣ1", "Σ\\b", "ς", "ΛΟΓΟΣ1"},
    {"Σ before an underscore", "ΛΟΓΟΣ_", "Σ\\b", "ς", "ΛΟΓΟΣ_"},
    {"Σ before an accented Greek letter", "ΣΆ", "Σ\\b", "ς", "ΣΆ"},
    {"Σ alone", "Σ", "Σ\\b", "ς", "ς"},
    {"Σ Σ", "ΣΣ", "Σ\\b", "ς", "Σς"},
};

TEST_F(GrepReplaceAll, Cases) {
    for (const GrepCase& c : kGrepCases) {
        EXPECT_EQ(U8(mStrMod_GrepMBS_ReplaceAll(Q(c.text), Q(c.pattern), Q(c.replacement))), std::string(c.want))
            << c.what;
    }
}

TEST_F(GrepReplaceAll, EmptyTextGivesEmptyText) {
    EXPECT_EQ(mStrMod_GrepMBS_ReplaceAll(QString(), Q("^"), Q("X")), QString());
    // Empty text gives empty text even with the bad pattern "(".
    EXPECT_EQ(mStrMod_GrepMBS_ReplaceAll(Q(""), Q("("), Q("X")), QString());
}

// For empty text the function returns before it touches Grep: the options keep the values set
// here, and "b" is still the compiled pattern.
TEST_F(GrepReplaceAll, EmptyTextDoesNotTouchTheEngine) {
    ASSERT_TRUE(Grep->Compile(Q("b")));
    Grep->CompileOptionMultiline = false;
    Grep->CompileOptionUngreedy = true;
    EXPECT_EQ(mStrMod_GrepMBS_ReplaceAll(QString(), Q("a"), Q("X")), QString());
    EXPECT_FALSE(Grep->CompileOptionMultiline);
    EXPECT_TRUE(Grep->CompileOptionUngreedy);
    EXPECT_EQ(U8(Grep->ReplaceAll(Q("abc"), Q("x"))), "axc");  // still the earlier pattern
}

TEST_F(GrepReplaceAll, SetsMultilineOnAndUngreedyOffBeforeCompiling) {
    Grep->CompileOptionMultiline = false;
    Grep->CompileOptionUngreedy = true;
    // "^a+" on "aaa\naaa" gives "X\nX" only with multiline on and greedy matching.
    EXPECT_EQ(U8(mStrMod_GrepMBS_ReplaceAll(Q("aaa\naaa"), Q("^a+"), Q("X"))), "X\nX");
    EXPECT_TRUE(Grep->CompileOptionMultiline);
    EXPECT_FALSE(Grep->CompileOptionUngreedy);
}

TEST_F(GrepReplaceAll, LeavesTheOtherOptionsAsTheyAre) {
    Grep->CompileOptionCaseLess = true;
    // The case-less flag set beforehand is left on and still takes effect.
    EXPECT_EQ(U8(mStrMod_GrepMBS_ReplaceAll(Q("ABC abc"), Q("abc"), Q("x"))), "x x");
    EXPECT_TRUE(Grep->CompileOptionCaseLess);
}

TEST_F(GrepReplaceAll, ABadPatternShowsNoMessageAndThrowsNothing) {
    QString result;
    // The pattern "a{2,1}" does not compile, so the text comes back as passed, its CR LF included.
    EXPECT_NO_THROW(result = mStrMod_GrepMBS_ReplaceAll(Q("a\r\nb"), Q("a{2,1}"), Q("X")));
    EXPECT_EQ(U8(result), "a\r\nb");
}

// A lone surrogate, high or low, comes back as U+FFFD, while a proper surrogate pair stays one
// character.
TEST_F(GrepReplaceAll, ALoneSurrogateComesBackAsTheReplacementCharacter) {
    const QString high = Q("a") + QChar(0xD800) + Q("b");
    EXPECT_EQ(U8(mStrMod_GrepMBS_ReplaceAll(high, Q("zzz"), Q("X"))), "a\uFFFDb");
    const QString low = QChar(0xDC00) + Q("b") + QChar(0xD800);
    EXPECT_EQ(U8(mStrMod_GrepMBS_ReplaceAll(low, Q("b"), Q("X"))), "\uFFFDX\uFFFD");
    EXPECT_EQ(U8(mStrMod_GrepMBS_ReplaceAll(Q("😀b"), Q("b"), Q("X"))), "😀X");  // a pair stays
}

TEST_F(GrepReplaceAll, GroupReferencesWorkThoughTheSystemNeverUsesThem) {
    EXPECT_EQ(U8(mStrMod_GrepMBS_ReplaceAll(Q("key=value"), Q("(\\w+)=(\\w+)"), Q("\\2=\\1"))), "value=key");
}

TEST(GrepReplaceAllUnopened, NonEmptyTextThrowsAMissingObjectError) {
    SetGrepFactory({});
    // With Grep gone, the module counts as unopened.
    Grep.reset();
    EXPECT_THROW(mStrMod_GrepMBS_ReplaceAll(Q("ΛΟΓΟΣ"), Q("Σ\\b"), Q("ς")), platform::NilObjectException);
    // Even a bad pattern: the engine is needed to find that out.
    EXPECT_THROW(mStrMod_GrepMBS_ReplaceAll(Q("x"), Q("("), Q("y")), platform::NilObjectException);
    // Opens the module again so later tests find Grep.
    mStrMod_OpenThisModule();
}

TEST(GrepReplaceAllUnopened, EmptyTextSucceeds) {
    SetGrepFactory({});
    Grep.reset();
    // Empty text needs no engine, and Grep stays null afterwards.
    EXPECT_EQ(mStrMod_GrepMBS_ReplaceAll(QString(), Q("Σ\\b"), Q("ς")), QString());
    EXPECT_EQ(Grep, nullptr);
    mStrMod_OpenThisModule();
}

}  // namespace
