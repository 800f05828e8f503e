/*
 * Tests four Greek conversions from StringModule: LtToGr transliteration from Latin letters,
 * GrToLt back to Latin, and Greek upper- and lowercasing. ExpectCases checks tables of worked
 * examples. ExpectCharacterMap runs a conversion on every character from
 * character_tests::AllCharacters and compares each result with a small oracle. Lowercasing needs
 * the shared Grep object that mStrMod_OpenThisModule makes, so the Greek fixture opens the module
 * in SetUp. The GreekUnopened tests reset Grep to show which conversions work without it, then
 * reopen the module so later tests find Grep again. Round-trip and idempotence tests chain the
 * conversions the way a stored headword is built.
 */
#include "text/StringModule.h"

#include "platform/PlatformErrors.h"
#include "text/CharacterTestHelpers.h"

#include <gtest/gtest.h>
#include <QChar>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

// Greek transliteration and case.

namespace {

using namespace StringModule;
using Conversion = QString (*)(const QString&);

using namespace character_tests;

// Calls the shared helper with its flag false; every character-map test walks this same set.
std::vector<char32_t> AllCharacters() {
    return character_tests::AllCharacters(false);
}

// Both fields are UTF-8 text: the input and the wanted output.
struct Case {
    const char* in;
    const char* want;
};

// Runs a conversion over a table of cases.
void ExpectCases(const char* name, Conversion convert, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        // Comparing as UTF-8 std::string makes a failure print readable Greek rather than UTF-16
        // units.
        EXPECT_EQ(U8(convert(Q(c.in))), std::string(c.want)) << name << " on \"" << c.in << "\"";
    }
}

// Compares a conversion of each character on its own with an oracle (null: the character stays).
void ExpectCharacterMap(Conversion convert, const std::function<QString(char32_t)>& oracle, int expectedConverted) {
    // Counts only the characters the oracle really changes, and checks that count against
    // expectedConverted. This way an oracle that matches nothing cannot pass unnoticed.
    int converted = 0;
    std::vector<std::string> mismatches;
    for (char32_t c : AllCharacters()) {
        const QString in = Cp(c);
        const QString expected = oracle(c);
        if (!expected.isNull() && expected != in) {
            ++converted;
        }
        // A null oracle result means the character must come back unchanged.
        const QString want = expected.isNull() ? in : expected;
        const QString got = convert(in);
        // Only the first 20 mismatches are kept, so a wholesale failure still prints a readable
        // message.
        if (got != want && mismatches.size() < 20) {
            mismatches.push_back(Hex(c) + ": got \"" + U8(got) + "\", want \"" + U8(want) + "\"");
        }
    }
    EXPECT_EQ(converted, expectedConverted);
    EXPECT_TRUE(mismatches.empty()) << ::testing::PrintToString(mismatches);
}

class Greek : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every Greek test starts from SetGrepFactory({}) followed by opening the module, and
        // stops at once if Grep was not made.
        SetGrepFactory({});
        mStrMod_OpenThisModule();
        ASSERT_NE(Grep, nullptr);
    }
};

// ---------------------------------------------------------------- mStrMod_ConvertGreek_LtToGr

TEST_F(Greek, LtToGrWorkedExamples) {
    // A lowercase s that ends a word becomes ϛ, a capital S becomes Σ, h alone becomes η, ph
    // becomes φ, and ô becomes ω. Letters with no Greek counterpart, such as c, stay Latin.
    ExpectCases("LtToGr", mStrMod_ConvertGreek_LtToGr,
                {
                    {"logos", "λογοϛ"},
                    {"logos kai", "λογοϛ και"},
                    {"theos.", "θεοϛ."},
                    {"Theos", "Θεοϛ"},
                    {"THEOS", "ΘΕΟΣ"},
                    {"psykhe", "ψυχε"},
                    {"he", "ηε"},
                    {"aks", "ακϛ"},
                    {"cosmos", "cοσμοϛ"},
                    {"", ""},
                    {"LOGOS", "ΛΟΓΟΣ"},
                    {"LOGOS kai", "ΛΟΓΟΣ και"},
                    {"Logos", "Λογοϛ"},
                    {"anthrôpos", "ανθρωποϛ"},
                    {"philosophia", "φιλοσοφια"},
                });
}

TEST_F(Greek, LtToGrFinalSigma) {
    // ϛ appears only for a lowercase s followed by a space, one of . , ? ! ; :, or the end of the
    // text. Any other follower, including a newline, a tab or a no-break space, leaves σ.
    ExpectCases("LtToGr", mStrMod_ConvertGreek_LtToGr,
                {
                    // before a blank and the six marks, and at the end of the text: ϛ, the mark stays
                    {"s ", "ϛ "},
                    {"s.", "ϛ."},
                    {"s,", "ϛ,"},
                    {"s?", "ϛ?"},
                    {"s!", "ϛ!"},
                    {"s;", "ϛ;"},
                    {"s:", "ϛ:"},
                    {"s", "ϛ"},
                    {"s s", "ϛ ϛ"},
                    {"s.s.s", "ϛ.ϛ.ϛ"},
                    {"ss ", "σϛ "},
                    {"ss", "σϛ"},
                    {"logos, kai logos; kai logos!", "λογοϛ, και λογοϛ; και λογοϛ!"},
                    // before anything else: σ stays
                    {"logos\nkai", "λογοσ\nκαι"},
                    {"logos\r\nkai", "λογοσ\r\nκαι"},
                    {"logos\tkai", "λογοσ\tκαι"},
                    {"logos-kai", "λογοσ-και"},
                    {"logos1", "λογοσ1"},
                    {"logos\"", "λογοσ\""},
                    {"logos'", "λογοσ'"},
                    {"(logos)", "(λογοσ)"},
                    {"[logos]", "[λογοσ]"},
                    {"sa", "σα"},
                    {"logos\n", "λογοσ\n"},
                    {"logos\u00A0", "λογοσ\u00A0"},  // a no-break space is not a blank
                    {"logos\u3000", "λογοσ\u3000"},
                    // a capital S never becomes ϛ
                    {"S", "Σ"},
                    {"S kai", "Σ και"},
                    {"LOGOS.", "ΛΟΓΟΣ."},
                });
}

TEST_F(Greek, LtToGrStepOrder) {
    // A digraph converts only when written lower-lower, Upper-lower or UPPER-UPPER, so "tH" gives
    // two letters. Digraphs are matched before single letters, so "pph" becomes π then φ.
    ExpectCases("LtToGr", mStrMod_ConvertGreek_LtToGr,
                {
                    {"th ph kh ps", "θ φ χ ψ"},
                    {"Th Ph Kh Ps", "Θ Φ Χ Ψ"},
                    {"TH PH KH PS", "Θ Φ Χ Ψ"},
                    {"tH pH kH pS", "τΗ πΗ κΗ πΣ"},
                    {"f F", "φ Φ"},
                    {"h H", "η Η"},
                    {"he hê", "ηε ηη"},
                    {"ê ē ô ō", "η η ω ω"},
                    {"Ê Ē Ô Ō", "Η Η Ω Ω"},
                    {"y u Y", "υ υ Υ"},
                    {"n v N", "ν ν Ν"},
                    {"w", "ω"},
                    {"c j q C J Q U V W", "c j q C J Q U V W"},
                    {"0123456789 -'\"()", "0123456789 -'\"()"},
                    {"éàü", "éàü"},
                    {"pph", "πφ"},
                    {"tth", "τθ"},
                    {"pps", "πψ"},
                });
}

TEST_F(Greek, LtToGrEveryLetter) {
    // In lowercase, u, v and w convert, but capital U, V and W stay. Both cases of c, j and q
    // stay. Each s here precedes a space, so it becomes ϛ.
    ExpectCases("LtToGr", mStrMod_ConvertGreek_LtToGr,
                {
                    {"a b c d e f g h i j k l m n o p q r s t u v w x y z ",
                     "α β c δ ε φ γ η ι j κ λ μ ν ο π q ρ ϛ τ υ ν ω ξ υ ζ "},
                    {"A B C D E F G H I J K L M N O P Q R S T U V W X Y Z ",
                     "Α Β C Δ Ε Φ Γ Η Ι J Κ Λ Μ Ν Ο Π Q Ρ Σ Τ U V W Ξ Υ Ζ "},
                });
}

// The final-sigma search is not case-sensitive, so a typed Σ or ς before a blank or a mark, or at the end,
// also becomes ϛ.
TEST_F(Greek, LtToGrTypedGreekSigma) {
    // The last two rows show that ΣΟΦΙΑ keeps its opening Σ and that a σ before a hyphen stays,
    // because only the followers listed in LtToGrFinalSigma trigger ϛ.
    ExpectCases("LtToGr", mStrMod_ConvertGreek_LtToGr,
                {
                    {"λογοσ", "λογοϛ"},
                    {"λογοσ και", "λογοϛ και"},
                    {"λογος.", "λογοϛ."},
                    {"ΛΟΓΟΣ", "ΛΟΓΟϛ"},
                    {"ΛΟΓΟΣ ΚΑΙ", "ΛΟΓΟϛ ΚΑΙ"},
                    {"ΣΟΦΙΑ", "ΣΟΦΙΑ"},
                    {"λογοσ-και", "λογοσ-και"},
                });
}

// LtToGr works while Grep is null and does not create it.
TEST(GreekUnopened, LtToGrNeedsNoOpenedModuleAndLeavesGrepAlone) {
    SetGrepFactory({});
    Grep.reset();
    EXPECT_EQ(U8(mStrMod_ConvertGreek_LtToGr(Q("logos kai"))), "λογοϛ και");
    EXPECT_EQ(Grep, nullptr);

    // Once Grep holds a compiled pattern "b", LtToGr leaves the pattern and CompileOptionCaseLess
    // untouched, so ReplaceAll still replaces b.
    mStrMod_OpenThisModule();
    ASSERT_TRUE(Grep->Compile(Q("b")));
    EXPECT_EQ(U8(mStrMod_ConvertGreek_LtToGr(Q("logos kai"))), "λογοϛ και");
    EXPECT_FALSE(Grep->CompileOptionCaseLess);
    EXPECT_EQ(U8(Grep->ReplaceAll(Q("abc"), Q("x"))), "axc");  // Grep's pattern untouched
}

// ---------------------------------------------------------------- mStrMod_GreekUppercase

TEST_F(Greek, UppercaseWorkedExamples) {
    // ϛ stays ϛ, while both ς and σ become Σ. Latin letters and accented Greek letters are not
    // changed.
    ExpectCases("Uppercase", mStrMod_GreekUppercase,
                {
                    {"λογοϛ", "ΛΟΓΟϛ"},
                    {"λογος", "ΛΟΓΟΣ"},
                    {"λογοσ και", "ΛΟΓΟΣ ΚΑΙ"},
                    {"logos", "logos"},
                    {"ψυχη", "ΨΥΧΗ"},
                    {"άέΐ", "άέΐ"},  // accented letters pass through
                    {"", ""},
                });
}

// 0x03B1 to 0x03C9 span 25 code points, including ς, which the first branch maps to Σ. That makes
// 25 changed characters, and everything else, ϛ among them, stays.
TEST(GreekMaps, UppercaseRule) {
    ExpectCharacterMap(
        mStrMod_GreekUppercase,
        [](char32_t c) -> QString {
            if (c == 0x03C2) {
                return Cp(0x03A3);
            }
            if (c >= 0x03B1 && c <= 0x03C9) {
                return Cp(c - 0x20);
            }
            return {};
        },
        25);
}

// ---------------------------------------------------------------- mStrMod_ConvertGreek_GrToLt

TEST_F(Greek, GrToLtWorkedExamples) {
    // ϛ always becomes a lowercase s, even among capitals. ς has no entry and stays, η becomes ê,
    // and accented letters pass through.
    ExpectCases("GrToLt", mStrMod_ConvertGreek_GrToLt,
                {
                    {"ΛΟΓΟϛ", "LOGOs"},
                    {"ΘΕΟϛ", "THEOs"},
                    {"ψυχη", "psykhê"},
                    {"ς", "ς"},
                    {"λογος", "logoς"},
                    {"ΦΙΛΟΣΟΦΙΑ", "PHILOSOPHIA"},
                    {"ΑΝΘΡΩΠΟϛ", "ANTHRÔPOs"},
                    {"Ηώ", "Êώ"},
                    {"", ""},
                });
}

TEST(GreekMaps, GrToLtRule) {
    // 24 lowercase letters (all but ς), their 24 capitals and ϛ make 49 entries. Since ς is
    // absent, the oracle expects it to stay.
    static const std::map<char32_t, const char*> table = {
        {0x03B1, "a"},  {0x0391, "A"},  {0x03B2, "b"},  {0x0392, "B"},  {0x03B3, "g"}, {0x0393, "G"},  {0x03B4, "d"},
        {0x0394, "D"},  {0x03B5, "e"},  {0x0395, "E"},  {0x03B6, "z"},  {0x0396, "Z"}, {0x03B7, "ê"},  {0x0397, "Ê"},
        {0x03B8, "th"}, {0x0398, "TH"}, {0x03B9, "i"},  {0x0399, "I"},  {0x03BA, "k"}, {0x039A, "K"},  {0x03BB, "l"},
        {0x039B, "L"},  {0x03BC, "m"},  {0x039C, "M"},  {0x03BD, "n"},  {0x039D, "N"}, {0x03BE, "x"},  {0x039E, "X"},
        {0x03BF, "o"},  {0x039F, "O"},  {0x03C0, "p"},  {0x03A0, "P"},  {0x03C1, "r"}, {0x03A1, "R"},  {0x03C3, "s"},
        {0x03A3, "S"},  {0x03C4, "t"},  {0x03A4, "T"},  {0x03C5, "y"},  {0x03A5, "Y"}, {0x03C6, "ph"}, {0x03A6, "PH"},
        {0x03C7, "kh"}, {0x03A7, "KH"}, {0x03C8, "ps"}, {0x03A8, "PS"}, {0x03C9, "ô"}, {0x03A9, "Ô"},  {0x03DB, "s"},
    };
    // Checks the table's size before relying on it, so a lost entry fails here rather than showing
    // up only as a changed count.
    ASSERT_EQ(table.size(), 49u);
    ExpectCharacterMap(
        mStrMod_ConvertGreek_GrToLt,
        [](char32_t c) -> QString {
            auto it = table.find(c);
            return it == table.end() ? QString() : QString::fromUtf8(it->second);
        },
        49);
}

// ---------------------------------------------------------------- mStrMod_GreekLowercase

TEST_F(Greek, LowercaseWorkedExamples) {
    // Σ becomes ς before a space, a comma, a period or the end of the text, and σ before a hyphen,
    // a digit or another letter. Both CR LF and a lone CR become LF.
    ExpectCases("Lowercase", mStrMod_GreekLowercase,
                {
                    {"ΛΟΓΟΣ", "λογος"},
                    {"ΛΟΓΟΣ ΚΑΙ", "λογος και"},
                    {"ΣΟΦΙΑ", "σοφια"},
                    {"ΛΟΓΟϛ", "λογοϛ"},
                    {"ΛΟΓΟΣ\r\nΚΑΙ", "λογος\nκαι"},
                    {"ΛΟΓΟΣ\rΚΑΙ", "λογος\nκαι"},
                    {"ΛΟΓΟΣ, ΚΑΙ. ΘΕΟΣ", "λογος, και. θεος"},
                    {"ΛΟΓΟΣ-ΚΑΙ", "λογος-και"},
                    {"ΛΟΓΟΣ1", "λογοσ1"},
                    {"ΣΣ", "σς"},
                    {"Σ", "ς"},
                    {"ΣA", "σA"},
                    {"LOGOS", "LOGOS"},
                    {"ΆΈ", "ΆΈ"},  // accented capitals pass through
                    {"", ""},
                });
}

TEST(GreekMaps, LowercaseRule) {
    SetGrepFactory({});
    // GreekMaps does not use the fixture, so the module is opened here because lowercasing needs
    // Grep.
    mStrMod_OpenThisModule();
    ExpectCharacterMap(
        mStrMod_GreekLowercase,
        [](char32_t c) -> QString {
            // 0x0391 to 0x03A9 are 25 code points; leaving out 0x03A2 gives 24 capitals, and the
            // CR-to-LF rule adds one, for 25.
            if (c == 0x03A3) {
                return Cp(0x03C2);  // alone, Σ ends the text and so a word
            }
            if (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) {
                return Cp(c + 0x20);
            }
            if (c == u'\r') {
                return QStringLiteral("\n");
            }
            return {};
        },
        25);
}

TEST(GreekUnopened, LowercaseOfEmptyTextNeedsNoModule) {
    SetGrepFactory({});
    Grep.reset();
    // Empty text returns at once, without touching the missing Grep.
    EXPECT_EQ(mStrMod_GreekLowercase(QString()), QString());
    // Reopening restores Grep for the tests that follow.
    mStrMod_OpenThisModule();
}

TEST(GreekUnopened, LowercaseOfATextThrowsAMissingObjectError) {
    SetGrepFactory({});
    Grep.reset();
    // Any non-empty text throws without Grep, even text with no Greek in it.
    EXPECT_THROW(mStrMod_GreekLowercase(Q("ΛΟΓΟΣ")), platform::NilObjectException);
    EXPECT_THROW(mStrMod_GreekLowercase(Q("abc")), platform::NilObjectException);
    mStrMod_OpenThisModule();
}

// ---------------------------------------------------------------- together

TEST_F(Greek, StoredHeadwordIsLtToGrThenUppercase) {
    // Each headword is stored as LtToGr followed by uppercasing. A final ϛ survives uppercasing,
    // so "logos" ends in ϛ while a typed "LOGOS" keeps Σ.
    ExpectCases("headword", [](const QString& t) { return mStrMod_GreekUppercase(mStrMod_ConvertGreek_LtToGr(t)); },
                {
                    {"logos", "ΛΟΓΟϛ"},
                    {"theos", "ΘΕΟϛ"},
                    {"psykhê", "ΨΥΧΗ"},
                    {"LOGOS", "ΛΟΓΟΣ"},
                });
}

// Idempotence on these samples. LtToGr is not idempotent everywhere: its output has Σ where S was typed, and
// a second pass makes a Σ before a blank or at the end ϛ (the end-of-text test ignores case), as below.
TEST_F(Greek, EachIsIdempotent) {
    const QString samples[] = {
        Q("logos kai theos. psykhê, anthrôpos; Logos LOGOS\nkosmos-logos 12 c"),
        Q("λογοϛ και θεοσ\nψυχη ΛΟΓΟΣ ΣΟΦΙΑ ΛΟΓΟϛ ς ϛ"),
        Q("ΛΟΓΟΣ ΚΑΙ ΘΕΟΣ. ΣΟΦΙΑ\r\nΑΝΘΡΩΠΟΣ"),
    };
    // Applying each conversion to its own output must change nothing.
    for (Conversion convert :
         {mStrMod_ConvertGreek_LtToGr, mStrMod_GreekUppercase, mStrMod_ConvertGreek_GrToLt, mStrMod_GreekLowercase}) {
        for (const QString& sample : samples) {
            const QString once = convert(sample);
            EXPECT_EQ(U8(convert(once)), U8(once)) << U8(sample);
        }
    }
}

TEST_F(Greek, LtToGrTwiceOnATypedCapitalS) {
    // The first pass turns a capital S into Σ, and the second pass, whose end-of-text test ignores
    // case, turns that final Σ into ϛ.
    const QString once = mStrMod_ConvertGreek_LtToGr(Q("LOGOS"));
    EXPECT_EQ(U8(once), "ΛΟΓΟΣ");
    EXPECT_EQ(U8(mStrMod_ConvertGreek_LtToGr(once)), "ΛΟΓΟϛ");
}

// There and back: a word of a b d e g i k l m n o p r s t x y z, ê, ô and th, ph, kh, ps, made Greek and
// upper-cased as a stored headword, comes back from GrToLt and lower-casing as it was typed.
QString ThereAndBack(const QString& word) {
    // For example, "logos" becomes λογοϛ, then ΛΟΓΟϛ, then LOGOs, then logos. toLower undoes the
    // capitals that uppercasing led GrToLt to produce.
    return mStrMod_ConvertGreek_GrToLt(mStrMod_GreekUppercase(mStrMod_ConvertGreek_LtToGr(word))).toLower();
}

TEST_F(Greek, ThereAndBackListedWords) {
    for (const char* word : {"logos", "theos", "psykhe", "anthrôpos", "philosophia", "kosmos", "ekklesia", "xenos",
                             "psalmos", "khristos", "zôê", "s", "ss", "ps", "th", "ê", "ô", "logos kai theos"}) {
        EXPECT_EQ(U8(ThereAndBack(Q(word))), std::string(word));
    }
}

TEST_F(Greek, ThereAndBackRandomWords) {
    // The token list leaves out h, f, u, v, w, c, j and q, since each either shares a Greek letter
    // with another spelling or has no Greek letter, and would come back spelled differently.
    const std::vector<QString> tokens = {Q("a"), Q("b"), Q("d"), Q("e"), Q("g"),  Q("i"),  Q("k"),  Q("l"),
                                         Q("m"), Q("n"), Q("o"), Q("p"), Q("r"),  Q("s"),  Q("t"),  Q("x"),
                                         Q("y"), Q("z"), Q("ê"), Q("ô"), Q("th"), Q("ph"), Q("kh"), Q("ps")};
    // A fixed seed makes every run test the same 3000 words, and ASSERT stops at the first word
    // that fails to come back.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> pick(0, tokens.size() - 1);
    std::uniform_int_distribution<int> length(1, 12);
    for (int i = 0; i < 3000; ++i) {
        QString word;
        for (int n = length(random); n > 0; --n) {
            word += tokens[pick(random)];
        }
        ASSERT_EQ(U8(ThereAndBack(word)), U8(word));
    }
}

}  // namespace
