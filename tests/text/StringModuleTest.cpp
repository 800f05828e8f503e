/*
 * Tests the six search-key conversions of StringModule, the zero format from
 * mStrMod_GetFormatOfNumber, and how mStrMod_OpenThisModule builds the shared Grep engine. Each
 * conversion is checked three ways: worked examples, a per-character comparison against an oracle
 * built from Unicode rules, and an idempotence run over one text holding every character. The
 * per-character run feeds each character alone, so a stray mapping anywhere fails, and it also
 * checks the oracle's own count of changed characters against a fixed number. The opening tests
 * swap the engine maker through SetGrepFactory and record message boxes with ScriptedDialogs
 * instead of showing them.
 */
#include "text/StringModule.h"

#include "platform/PlatformErrors.h"
#include "support/ScriptedDialogs.h"
#include "text/CharacterTestHelpers.h"

#include <gtest/gtest.h>
#include <QChar>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

// Search-key conversions, set-up and number formats. The regular-expression
// replace-all is tested in RegExTest.cpp, the Greek routines in GreekTest.cpp.

namespace {

using namespace StringModule;
using Conversion = QString (*)(const QString&);

using namespace character_tests;

// Fixes the helper's argument to true, so every test in this file walks the same character set.
std::vector<char32_t> AllCharacters() {
    return character_tests::AllCharacters(true);
}

// The oracle gives the expected text for one character, or a null QString when the character must stay.
using Oracle = std::function<QString(char32_t)>;

// Runs the conversion over every character on its own, compares with the oracle (written from the documented
// rule, not from the code's tables), and checks how many characters the table converts (its step count).
void ExpectCharacterMap(Conversion convert, const Oracle& oracle, int expectedConverted) {
    // Counts the characters the oracle says must change. Comparing this with expectedConverted
    // checks the oracle itself: an oracle that drifts from the documented count fails even when
    // the conversion agrees with it.
    int converted = 0;
    std::vector<std::string> mismatches;
    for (char32_t c : AllCharacters()) {
        const QString in = Cp(c);
        const QString expected = oracle(c);
        if (!expected.isNull()) {
            ++converted;
        }
        const QString got = convert(in);
        // A null oracle result means the character must pass through unchanged, so the expected
        // text is then the input itself.
        const QString want = expected.isNull() ? in : expected;
        // Only the first 20 mismatches are kept, so a broken table still gives a readable failure;
        // any mismatch at all leaves the list non-empty and fails the test below.
        if (got != want && mismatches.size() < 20) {
            mismatches.push_back(Hex(c) + ": got \"" + U8(got) + "\", want \"" + U8(want) + "\"");
        }
    }
    EXPECT_EQ(converted, expectedConverted) << "the oracle itself does not match the documented step count";
    EXPECT_TRUE(mismatches.empty()) << ::testing::PrintToString(mismatches);
}

// Every character at once, in one text: the conversion applied twice gives the same as once.
void ExpectIdempotent(Conversion convert) {
    QString all;
    for (char32_t c : AllCharacters()) {
        all += Cp(c);
    }
    // Runs the conversion on one long text rather than on single characters.
    const QString once = convert(all);
    // Guards against a conversion that does nothing, which would otherwise pass the idempotence
    // check trivially.
    EXPECT_NE(once, all);
    EXPECT_EQ(convert(once), once);
}

// ---------------------------------------------------------------- oracles, from the documented rules

QString AlphOracle(char32_t c) {
    // Full-width Latin capitals U+FF21 to U+FF3A and small letters U+FF41 to U+FF5A sit 0xFEE0
    // above ASCII; for example, U+FF21 minus 0xFEE0 is U+0041, 'A'. That is 26 + 26 = 52
    // characters, the count the test expects.
    if ((c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A)) {
        return Cp(c - 0xFEE0);
    }
    return {};
}

QString MarkOracle(char32_t c) {
    // There are thirty entries. Not every source is a full-width form: U+201D, U+2019, U+2212 and
    // U+301C also map. U+FF02 and U+FF0D are absent, and the worked examples keep them. U+FF0C and
    // U+FF0E appear in NumOracle as well, so both conversions give ',' and '.'.
    static const std::map<char32_t, char32_t> table = {
        {0xFF01, '!'},  {0x201D, '"'}, {0xFF03, '#'}, {0xFF04, '$'},  {0xFF05, '%'}, {0xFF06, '&'},
        {0x2019, '\''}, {0xFF08, '('}, {0xFF09, ')'}, {0xFF1D, '='},  {0xFF3E, '^'}, {0xFF0B, '+'},
        {0x2212, '-'},  {0x301C, '~'}, {0xFF5C, '|'}, {0xFF3C, '\\'}, {0xFF5B, '{'}, {0xFF5D, '}'},
        {0xFF3B, '['},  {0xFF3D, ']'}, {0xFF0A, '*'}, {0xFF1C, '<'},  {0xFF1E, '>'}, {0xFF0F, '/'},
        {0xFF3F, '_'},  {0xFF1F, '?'}, {0xFF1A, ':'}, {0xFF1B, ';'},  {0xFF0E, '.'}, {0xFF0C, ','},
    };
    auto it = table.find(c);
    return it == table.end() ? QString() : Cp(it->second);
}

QString NumOracle(char32_t c) {
    // The ten full-width digits U+FF10 to U+FF19 use the same 0xFEE0 offset (U+FF11 becomes '1').
    // Adding the comma and the full stop gives 12.
    if (c >= 0xFF10 && c <= 0xFF19) {
        return Cp(c - 0xFEE0);
    }
    if (c == 0xFF0C) {
        return QStringLiteral(",");
    }
    if (c == 0xFF0E) {
        return QStringLiteral(".");
    }
    return {};
}

QString SpaceOracle(char32_t c) {
    // Only U+3000 becomes a space. U+00A0 and every other space stay, as a worked example shows.
    return c == 0x3000 ? QStringLiteral(" ") : QString();
}

QString KataOracle(char32_t c) {
    // Katakana U+30A1 to U+30F4 sit 0x60 above the matching hiragana; for example, U+30AC minus
    // 0x60 is U+304C. The range holds 84 code points, and leaving out U+30EE gives the expected
    // 83. U+30F5 and U+30F6 lie outside the range and stay.
    if (c >= 0x30A1 && c <= 0x30F4 && c != 0x30EE) {
        return Cp(c - 0x60);
    }
    return {};
}

// The 70 vowels are found through Unicode's canonical decomposition: an ASCII vowel and one of the seven
// marks of the table. The 11 more are listed.
QString AccentOracle(char32_t c) {
    // This table is checked before the decomposition, so these eleven never reach the vowel test.
    // U+00DF and the ligatures turn into two letters, which a one-letter decomposition could not
    // give.
    static const std::map<char32_t, const char*> more = {
        {0x00FF, "y"},  {0x0178, "Y"},  {0x00E7, "c"},  {0x00C7, "C"},  {0x00F1, "n"},  {0x00D1, "N"},
        {0x00DF, "ss"}, {0x00E6, "ae"}, {0x00C6, "AE"}, {0x0153, "oe"}, {0x0152, "OE"},
    };
    if (auto it = more.find(c); it != more.end()) {
        return QString::fromLatin1(it->second);
    }
    // Only characters up to U+FFFF that have a canonical decomposition go further; compatibility
    // forms, such as full-width letters, return null here.
    if (c > 0xFFFF || QChar::decompositionTag(c) != QChar::Canonical) {
        return {};
    }
    const QString d = QChar::decomposition(c);
    static const QString vowels = QStringLiteral("aeiouAEIOU");
    static const QList<char16_t> marks = {0x0300, 0x0301, 0x0302, 0x0308, 0x0304, 0x0306, 0x0303};
    // The decomposition must be exactly an ASCII vowel plus one of the seven marks. U+00E9
    // decomposes to 'e' + U+0301 and gives "e". U+00E5 decomposes to 'a' + U+030A, a mark not in
    // the list, so it stays, as the worked examples expect.
    if (d.size() == 2 && vowels.contains(d.at(0)) && marks.contains(d.at(1).unicode())) {
        return d.left(1);
    }
    return {};
}

// ---------------------------------------------------------------- search-key conversions

struct ConversionCase {
    const char* name;
    Conversion convert;
    const char* in;
    const char* want;
};

// Rows cover a mapped case, untouched ASCII, characters owned by a different conversion, and the
// empty string, which must give the empty string.
const ConversionCase kConversionCases[] = {
    // mStrMod_ZenToHan_Alph
    {"Alph", mStrMod_ZenToHan_Alph, "ＡＢｃｄ", "ABcd"},
    {"Alph", mStrMod_ZenToHan_Alph, "Hello, world 42!", "Hello, world 42!"},
    {"Alph", mStrMod_ZenToHan_Alph, "ｗｏｒｄ ＷＯＲＤ", "word WORD"},
    {"Alph", mStrMod_ZenToHan_Alph, "１２（Ａ）", "１２（A）"},
    {"Alph", mStrMod_ZenToHan_Alph, "", ""},
    // mStrMod_ZenToHan_Mark
    {"Mark", mStrMod_ZenToHan_Mark, "（１）", "(１)"},
    {"Mark", mStrMod_ZenToHan_Mark, "\uFF02", "\uFF02"},  // the full-width quotation mark stays
    {"Mark", mStrMod_ZenToHan_Mark, "\u201D", "\""},      // the right double quotation mark
    {"Mark", mStrMod_ZenToHan_Mark, "\u201Cquoted\u201D", "\u201Cquoted\""},
    {"Mark", mStrMod_ZenToHan_Mark, "\u2018it\u2019s", "\u2018it's"},
    {"Mark", mStrMod_ZenToHan_Mark, "a\u2212b \uFF0D c", "a-b \uFF0D c"},
    {"Mark", mStrMod_ZenToHan_Mark, "\u301C\uFF5E", "~\uFF5E"},
    {"Mark", mStrMod_ZenToHan_Mark, "！＃＄％＆＝＾＋｜＼｛｝［］＊＜＞／＿？：；．，", "!#$%&=^+|\\{}[]*<>/_?:;.,"},
    {"Mark", mStrMod_ZenToHan_Mark, "＠｀、。・「」", "＠｀、。・「」"},
    {"Mark", mStrMod_ZenToHan_Mark, "ＡＢ", "ＡＢ"},
    {"Mark", mStrMod_ZenToHan_Mark, "", ""},
    // mStrMod_ZenToHan_Num
    {"Num", mStrMod_ZenToHan_Num, "１，０００．５", "1,000.5"},
    {"Num", mStrMod_ZenToHan_Num, "０１２３４５６７８９", "0123456789"},
    {"Num", mStrMod_ZenToHan_Num, "（１）", "（1）"},
    {"Num", mStrMod_ZenToHan_Num, "p. 12", "p. 12"},
    {"Num", mStrMod_ZenToHan_Num, "", ""},
    // mStrMod_ZenToHan_Space
    {"Space", mStrMod_ZenToHan_Space, "a\u3000\u3000b", "a  b"},
    {"Space", mStrMod_ZenToHan_Space, "\u3000", " "},
    {"Space", mStrMod_ZenToHan_Space, "a \u00A0b", "a \u00A0b"},
    {"Space", mStrMod_ZenToHan_Space, "", ""},
    // mStrMod_ConvertKataToHira
    {"Kata", mStrMod_ConvertKataToHira, "ガッコウ", "がっこう"},
    {"Kata", mStrMod_ConvertKataToHira, "セカイ", "せかい"},
    {"Kata", mStrMod_ConvertKataToHira, "コーヒー", "こーひー"},
    {"Kata", mStrMod_ConvertKataToHira, "ヴァイオリン", "ゔぁいおりん"},
    {"Kata", mStrMod_ConvertKataToHira, "ヶヵヮｱ", "ヶヵヮｱ"},
    {"Kata", mStrMod_ConvertKataToHira, "ヷヸヹヺ・ヽヾㇰ", "ヷヸヹヺ・ヽヾㇰ"},
    {"Kata", mStrMod_ConvertKataToHira, "ひらがな and Latin", "ひらがな and Latin"},
    {"Kata", mStrMod_ConvertKataToHira, "", ""},
    // mStrMod_RemoveAccentFromLetters
    {"Accent", mStrMod_RemoveAccentFromLetters, "Œuvre", "OEuvre"},
    {"Accent", mStrMod_RemoveAccentFromLetters, "Straße", "Strasse"},
    {"Accent", mStrMod_RemoveAccentFromLetters, "ÉTÉ", "ETE"},
    {"Accent", mStrMod_RemoveAccentFromLetters, "été", "ete"},
    {"Accent", mStrMod_RemoveAccentFromLetters, "Ærø", "AErø"},
    {"Accent", mStrMod_RemoveAccentFromLetters, "åøýśłčıżąę", "åøýśłčıżąę"},
    {"Accent", mStrMod_RemoveAccentFromLetters, "e\u0301", "e\u0301"},  // a combining accent stays
    {"Accent", mStrMod_RemoveAccentFromLetters, "niño Ñandú", "nino Nandu"},
    {"Accent", mStrMod_RemoveAccentFromLetters, "ÿŸçÇ", "yYcC"},
    {"Accent", mStrMod_RemoveAccentFromLetters, "ẽẼĕĔ", "eEeE"},
    {"Accent", mStrMod_RemoveAccentFromLetters, "", ""},
};

TEST(SearchKeyConversions, WorkedExamples) {
    for (const ConversionCase& c : kConversionCases) {
        // Inputs are UTF-8 literals. Comparing the UTF-8 text through U8 makes a failure print
        // readable characters.
        const QString in = QString::fromUtf8(c.in);
        EXPECT_EQ(U8(c.convert(in)), std::string(c.want)) << c.name << " on \"" << c.in << "\"";
    }
}

TEST(SearchKeyConversions, ZenToHanAlphMapsExactlyTheFullWidthLetters) {
    ExpectCharacterMap(mStrMod_ZenToHan_Alph, AlphOracle, 52);
}

TEST(SearchKeyConversions, ZenToHanMarkMapsExactlyTheThirtyMarks) {
    ExpectCharacterMap(mStrMod_ZenToHan_Mark, MarkOracle, 30);
}

TEST(SearchKeyConversions, ZenToHanNumMapsExactlyDigitsCommaAndFullStop) {
    ExpectCharacterMap(mStrMod_ZenToHan_Num, NumOracle, 12);
}

TEST(SearchKeyConversions, ZenToHanSpaceMapsOnlyTheIdeographicSpace) {
    ExpectCharacterMap(mStrMod_ZenToHan_Space, SpaceOracle, 1);
}

TEST(SearchKeyConversions, KataToHiraMapsExactlyTheEightyThreeLetters) {
    ExpectCharacterMap(mStrMod_ConvertKataToHira, KataOracle, 83);
}

TEST(SearchKeyConversions, RemoveAccentMapsExactlyTheEightyOneLetters) {
    ExpectCharacterMap(mStrMod_RemoveAccentFromLetters, AccentOracle, 81);
}

TEST(SearchKeyConversions, EachIsIdempotent) {
    for (Conversion convert : {mStrMod_ZenToHan_Alph, mStrMod_ZenToHan_Mark, mStrMod_ZenToHan_Num,
                               mStrMod_ZenToHan_Space, mStrMod_ConvertKataToHira, mStrMod_RemoveAccentFromLetters}) {
        ExpectIdempotent(convert);
    }
}

TEST(SearchKeyConversions, NeedNoOpenedModule) {
    // Grep starts null. It is still null after two conversions, so these conversions neither need
    // nor create the engine and can run before mStrMod_OpenThisModule.
    Grep.reset();
    EXPECT_EQ(U8(mStrMod_ZenToHan_Alph(QStringLiteral(u"Ａ"))), "A");
    EXPECT_EQ(U8(mStrMod_RemoveAccentFromLetters(QStringLiteral(u"é"))), "e");
    EXPECT_EQ(Grep, nullptr);
}

TEST(SearchKeyConversions, OneTextThroughAllSix) {
    // Traced step by step: Alph gives "Caf"; Mark turns the brackets, the full-width comma and
    // U+201D into ASCII; Num turns the digits; Space turns U+3000; Kata turns ガッコウ into がっこう;
    // Accent turns é into e.
    QString text = QStringLiteral(u"Ｃａｆé\u3000（１，５）ガッコウ”");
    for (Conversion convert : {mStrMod_ZenToHan_Alph, mStrMod_ZenToHan_Mark, mStrMod_ZenToHan_Num,
                               mStrMod_ZenToHan_Space, mStrMod_ConvertKataToHira, mStrMod_RemoveAccentFromLetters}) {
        text = convert(text);
    }
    EXPECT_EQ(U8(text), "Cafe (1,5)がっこう\"");
}

// ---------------------------------------------------------------- number format

struct FormatCase {
    qint64 n;
    int zeros;
};

// Each zero count is the length of the decimal text, sign included. For example, -5 is "-5", two
// characters, and qint64's minimum has 19 digits plus '-', so 20.
const FormatCase kFormatCases[] = {
    {7, 1},
    {10, 2},
    {2041, 4},
    {0, 1},
    {-5, 2},
    {250, 3},
    {9, 1},
    {99, 2},
    {100, 3},
    {-1, 2},
    {-10, 3},
    {1000000000000000000LL, 19},
    {999999999999999999LL, 18},
    {std::numeric_limits<qint64>::max(), 19},  // 9223372036854775807
    {std::numeric_limits<qint64>::max() - 1, 19},
    {std::numeric_limits<qint64>::min(), 20},  // -9223372036854775808
    {std::numeric_limits<qint64>::min() + 1, 20},
};

TEST(GetFormatOfNumber, ZeroPerCharacterOfTheDecimalText) {
    for (const FormatCase& c : kFormatCases) {
        EXPECT_EQ(U8(mStrMod_GetFormatOfNumber(c.n)), std::string(c.zeros, '0')) << c.n;
    }
}

TEST(GetFormatOfNumber, NumbersOneToTheCountGetTheSameWidth) {
    // 250 gives "000". Its width right-justifies 7 to "007", so every number from 1 to 250 gets
    // the same width.
    const QString format = mStrMod_GetFormatOfNumber(250);
    EXPECT_EQ(U8(QString::number(7).rightJustified(format.size(), u'0')), "007");
}

// ---------------------------------------------------------------- opening the module

class StringModuleOpen : public ::testing::Test {
  protected:
    void SetUp() override {
        // An empty factory selects the default engine maker, and Grep starts null, so each test
        // can see whether the open itself created the engine.
        SetGrepFactory({});
        Grep.reset();
    }
    void TearDown() override {
        // Restores the default maker and reopens the module, so whatever runs next finds a default
        // engine in Grep.
        SetGrepFactory({});
        mStrMod_OpenThisModule();
    }
    // Records every message text in dialogs.shown instead of displaying it.
    testing_support::ScriptedDialogs dialogs;
};

TEST_F(StringModuleOpen, MakesGrepWithItsSettings) {
    ASSERT_EQ(Grep, nullptr);
    mStrMod_OpenThisModule();
    ASSERT_NE(Grep, nullptr);
    EXPECT_TRUE(Grep->CompileOptionUTF8);
    EXPECT_FALSE(Grep->CompileOptionCaseLess);
    EXPECT_FALSE(Grep->CompileOptionDotAll);
    EXPECT_FALSE(Grep->CompileOptionUngreedy);
    EXPECT_TRUE(Grep->CompileOptionMultiline);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(StringModuleOpen, AgainReplacesGrepWithAFreshEngine) {
    mStrMod_OpenThisModule();
    RegExEngine* first = Grep.get();
    // Settings changed on the first engine must not survive. After the second open, the pointer
    // differs and both options are back to their defaults, so the open builds a new engine.
    Grep->CompileOptionCaseLess = true;
    Grep->CompileOptionMultiline = false;
    mStrMod_OpenThisModule();
    ASSERT_NE(Grep, nullptr);
    EXPECT_NE(Grep.get(), first);
    EXPECT_FALSE(Grep->CompileOptionCaseLess);
    EXPECT_TRUE(Grep->CompileOptionMultiline);
}

TEST_F(StringModuleOpen, MissingEngineShowsTheMessageAndGoesOn) {
    // A factory that returns null leads to one message and leaves Grep null, and nothing is
    // thrown.
    SetGrepFactory([] { return std::unique_ptr<RegExEngine>(); });
    EXPECT_NO_THROW(mStrMod_OpenThisModule());
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Error: mStrMod_OpenThisModule ")});
    EXPECT_EQ(Grep, nullptr);
}

TEST_F(StringModuleOpen, MissingObjectFailureWhileMakingShowsTheMessage) {
    // NilObjectException from the factory is caught and shown with the same message as a null
    // engine.
    SetGrepFactory([]() -> std::unique_ptr<RegExEngine> { throw platform::NilObjectException("no engine"); });
    EXPECT_NO_THROW(mStrMod_OpenThisModule());
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("Error: mStrMod_OpenThisModule ")});
}

TEST_F(StringModuleOpen, OtherFailuresReachTheCaller) {
    // Any other exception type, here IOException, leaves mStrMod_OpenThisModule and no message is
    // shown.
    SetGrepFactory([]() -> std::unique_ptr<RegExEngine> { throw platform::IOException("something else"); });
    EXPECT_THROW(mStrMod_OpenThisModule(), platform::IOException);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(StringModuleOpen, AnEmptyFactoryRestoresTheDefault) {
    SetGrepFactory([] { return std::unique_ptr<RegExEngine>(); });
    // An empty factory set after a null-returning one brings back a working engine.
    SetGrepFactory({});
    mStrMod_OpenThisModule();
    EXPECT_NE(Grep, nullptr);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

}  // namespace
