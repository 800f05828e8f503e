#include "text/ConversionSteps.h"
#include "text/StringModule.h"

#include <iterator>

// The six search-key conversions. Each is an ordered list of replace-all steps, written
// out below as a table of {sought, replacement} pairs in their order, so that it can be checked
// line by line. Every sought text is one precomposed character.

namespace StringModule {

namespace {

using detail::Matching;
using detail::Step;

// The step tables keep their one-step-a-pair layout.
// clang-format off

// 1. Full-width capitals Ａ–Ｚ (U+FF21–U+FF3A) and small letters ａ–ｚ (U+FF41–U+FF5A) to ASCII
//    (code point minus 0xFEE0). 52 steps, exact.
constexpr Step kZenToHanAlphSteps[] = {
    {u"Ａ", u"A"}, {u"Ｂ", u"B"}, {u"Ｃ", u"C"}, {u"Ｄ", u"D"}, {u"Ｅ", u"E"}, {u"Ｆ", u"F"}, {u"Ｇ", u"G"},
    {u"Ｈ", u"H"}, {u"Ｉ", u"I"}, {u"Ｊ", u"J"}, {u"Ｋ", u"K"}, {u"Ｌ", u"L"}, {u"Ｍ", u"M"}, {u"Ｎ", u"N"},
    {u"Ｏ", u"O"}, {u"Ｐ", u"P"}, {u"Ｑ", u"Q"}, {u"Ｒ", u"R"}, {u"Ｓ", u"S"}, {u"Ｔ", u"T"}, {u"Ｕ", u"U"},
    {u"Ｖ", u"V"}, {u"Ｗ", u"W"}, {u"Ｘ", u"X"}, {u"Ｙ", u"Y"}, {u"Ｚ", u"Z"},
    {u"ａ", u"a"}, {u"ｂ", u"b"}, {u"ｃ", u"c"}, {u"ｄ", u"d"}, {u"ｅ", u"e"}, {u"ｆ", u"f"}, {u"ｇ", u"g"},
    {u"ｈ", u"h"}, {u"ｉ", u"i"}, {u"ｊ", u"j"}, {u"ｋ", u"k"}, {u"ｌ", u"l"}, {u"ｍ", u"m"}, {u"ｎ", u"n"},
    {u"ｏ", u"o"}, {u"ｐ", u"p"}, {u"ｑ", u"q"}, {u"ｒ", u"r"}, {u"ｓ", u"s"}, {u"ｔ", u"t"}, {u"ｕ", u"u"},
    {u"ｖ", u"v"}, {u"ｗ", u"w"}, {u"ｘ", u"x"}, {u"ｙ", u"y"}, {u"ｚ", u"z"},
};
static_assert(std::size(kZenToHanAlphSteps) == 52);

// 2. Full-width and typographic marks. 30 steps, ignoring case, in their order.
constexpr Step kZenToHanMarkSteps[] = {
    {u"！", u"!"},   // 1  U+FF01
    {u"”", u"\""},  // 2  U+201D right double quotation mark (not U+FF02)
    {u"＃", u"#"},   // 3  U+FF03
    {u"＄", u"$"},   // 4  U+FF04
    {u"％", u"%"},   // 5  U+FF05
    {u"＆", u"&"},   // 6  U+FF06
    {u"’", u"'"},   // 7  U+2019 right single quotation mark (not U+FF07)
    {u"（", u"("},   // 8  U+FF08
    {u"）", u")"},   // 9  U+FF09
    {u"＝", u"="},   // 10 U+FF1D
    {u"＾", u"^"},   // 11 U+FF3E
    {u"＋", u"+"},   // 12 U+FF0B
    {u"−", u"-"},   // 13 U+2212 minus sign (not U+FF0D)
    {u"〜", u"~"},   // 14 U+301C wave dash (not U+FF5E)
    {u"｜", u"|"},   // 15 U+FF5C
    {u"＼", u"\\"},  // 16 U+FF3C
    {u"｛", u"{"},   // 17 U+FF5B
    {u"｝", u"}"},   // 18 U+FF5D
    {u"［", u"["},   // 19 U+FF3B
    {u"］", u"]"},   // 20 U+FF3D
    {u"＊", u"*"},   // 21 U+FF0A
    {u"＜", u"<"},   // 22 U+FF1C
    {u"＞", u">"},   // 23 U+FF1E
    {u"／", u"/"},   // 24 U+FF0F
    {u"＿", u"_"},   // 25 U+FF3F
    {u"？", u"?"},   // 26 U+FF1F
    {u"：", u":"},   // 27 U+FF1A
    {u"；", u";"},   // 28 U+FF1B
    {u"．", u"."},   // 29 U+FF0E
    {u"，", u","},   // 30 U+FF0C
};
static_assert(std::size(kZenToHanMarkSteps) == 30);

// 3. Full-width digits ０–９ (U+FF10–U+FF19), then the full-width comma and full stop. 12 steps, ignoring case.
constexpr Step kZenToHanNumSteps[] = {
    {u"０", u"0"}, {u"１", u"1"}, {u"２", u"2"}, {u"３", u"3"}, {u"４", u"4"},
    {u"５", u"5"}, {u"６", u"6"}, {u"７", u"7"}, {u"８", u"8"}, {u"９", u"9"},
    {u"，", u","},  // U+FF0C
    {u"．", u"."},  // U+FF0E
};
static_assert(std::size(kZenToHanNumSteps) == 12);

// 4. The ideographic space. 1 step, ignoring case.
constexpr Step kZenToHanSpaceSteps[] = {
    {u"\u3000", u" "},  // U+3000 ideographic space to one blank
};
static_assert(std::size(kZenToHanSpaceSteps) == 1);

// 5. Katakana ァ (U+30A1) to ヴ (U+30F4), except ヮ (U+30EE), to the hiragana 0x60 lower. 83 steps, ignoring case.
constexpr Step kKataToHiraSteps[] = {
    {u"ァ", u"ぁ"}, {u"ア", u"あ"}, {u"ィ", u"ぃ"}, {u"イ", u"い"}, {u"ゥ", u"ぅ"}, {u"ウ", u"う"},
    {u"ェ", u"ぇ"}, {u"エ", u"え"}, {u"ォ", u"ぉ"}, {u"オ", u"お"},
    {u"カ", u"か"}, {u"ガ", u"が"}, {u"キ", u"き"}, {u"ギ", u"ぎ"}, {u"ク", u"く"}, {u"グ", u"ぐ"},
    {u"ケ", u"け"}, {u"ゲ", u"げ"}, {u"コ", u"こ"}, {u"ゴ", u"ご"},
    {u"サ", u"さ"}, {u"ザ", u"ざ"}, {u"シ", u"し"}, {u"ジ", u"じ"}, {u"ス", u"す"}, {u"ズ", u"ず"},
    {u"セ", u"せ"}, {u"ゼ", u"ぜ"}, {u"ソ", u"そ"}, {u"ゾ", u"ぞ"},
    {u"タ", u"た"}, {u"ダ", u"だ"}, {u"チ", u"ち"}, {u"ヂ", u"ぢ"}, {u"ッ", u"っ"}, {u"ツ", u"つ"},
    {u"ヅ", u"づ"}, {u"テ", u"て"}, {u"デ", u"で"}, {u"ト", u"と"}, {u"ド", u"ど"},
    {u"ナ", u"な"}, {u"ニ", u"に"}, {u"ヌ", u"ぬ"}, {u"ネ", u"ね"}, {u"ノ", u"の"},
    {u"ハ", u"は"}, {u"バ", u"ば"}, {u"パ", u"ぱ"}, {u"ヒ", u"ひ"}, {u"ビ", u"び"}, {u"ピ", u"ぴ"},
    {u"フ", u"ふ"}, {u"ブ", u"ぶ"}, {u"プ", u"ぷ"}, {u"ヘ", u"へ"}, {u"ベ", u"べ"}, {u"ペ", u"ぺ"},
    {u"ホ", u"ほ"}, {u"ボ", u"ぼ"}, {u"ポ", u"ぽ"},
    {u"マ", u"ま"}, {u"ミ", u"み"}, {u"ム", u"む"}, {u"メ", u"め"}, {u"モ", u"も"},
    {u"ャ", u"ゃ"}, {u"ヤ", u"や"}, {u"ュ", u"ゅ"}, {u"ユ", u"ゆ"}, {u"ョ", u"ょ"}, {u"ヨ", u"よ"},
    {u"ラ", u"ら"}, {u"リ", u"り"}, {u"ル", u"る"}, {u"レ", u"れ"}, {u"ロ", u"ろ"},
    {u"ワ", u"わ"}, {u"ヰ", u"ゐ"}, {u"ヱ", u"ゑ"}, {u"ヲ", u"を"}, {u"ン", u"ん"}, {u"ヴ", u"ゔ"},
};
static_assert(std::size(kKataToHiraSteps) == 83);

// 6. Accented letters and ligatures to ASCII letters of the same case. 81 steps, exact: the 70 accented
//    vowels row by row (a e i o u, then capitals), then the 11 more.
constexpr Step kRemoveAccentSteps[] = {
    // a: grave acute circumflex diaeresis macron breve tilde
    {u"à", u"a"}, {u"á", u"a"}, {u"â", u"a"}, {u"ä", u"a"}, {u"ā", u"a"}, {u"ă", u"a"}, {u"ã", u"a"},
    // e: grave acute circumflex diaeresis macron breve tilde
    {u"è", u"e"}, {u"é", u"e"}, {u"ê", u"e"}, {u"ë", u"e"}, {u"ē", u"e"}, {u"ĕ", u"e"}, {u"ẽ", u"e"},
    // i: grave acute circumflex diaeresis macron breve tilde
    {u"ì", u"i"}, {u"í", u"i"}, {u"î", u"i"}, {u"ï", u"i"}, {u"ī", u"i"}, {u"ĭ", u"i"}, {u"ĩ", u"i"},
    // o: grave acute circumflex diaeresis macron breve tilde
    {u"ò", u"o"}, {u"ó", u"o"}, {u"ô", u"o"}, {u"ö", u"o"}, {u"ō", u"o"}, {u"ŏ", u"o"}, {u"õ", u"o"},
    // u: grave acute circumflex diaeresis macron breve tilde
    {u"ù", u"u"}, {u"ú", u"u"}, {u"û", u"u"}, {u"ü", u"u"}, {u"ū", u"u"}, {u"ŭ", u"u"}, {u"ũ", u"u"},
    // A: grave acute circumflex diaeresis macron breve tilde
    {u"À", u"A"}, {u"Á", u"A"}, {u"Â", u"A"}, {u"Ä", u"A"}, {u"Ā", u"A"}, {u"Ă", u"A"}, {u"Ã", u"A"},
    // E: grave acute circumflex diaeresis macron breve tilde
    {u"È", u"E"}, {u"É", u"E"}, {u"Ê", u"E"}, {u"Ë", u"E"}, {u"Ē", u"E"}, {u"Ĕ", u"E"}, {u"Ẽ", u"E"},
    // I: grave acute circumflex diaeresis macron breve tilde
    {u"Ì", u"I"}, {u"Í", u"I"}, {u"Î", u"I"}, {u"Ï", u"I"}, {u"Ī", u"I"}, {u"Ĭ", u"I"}, {u"Ĩ", u"I"},
    // O: grave acute circumflex diaeresis macron breve tilde
    {u"Ò", u"O"}, {u"Ó", u"O"}, {u"Ô", u"O"}, {u"Ö", u"O"}, {u"Ō", u"O"}, {u"Ŏ", u"O"}, {u"Õ", u"O"},
    // U: grave acute circumflex diaeresis macron breve tilde
    {u"Ù", u"U"}, {u"Ú", u"U"}, {u"Û", u"U"}, {u"Ü", u"U"}, {u"Ū", u"U"}, {u"Ŭ", u"U"}, {u"Ũ", u"U"},
    // the 11 more
    {u"ÿ", u"y"}, {u"Ÿ", u"Y"}, {u"ç", u"c"}, {u"Ç", u"C"}, {u"ñ", u"n"}, {u"Ñ", u"N"},
    {u"ß", u"ss"}, {u"æ", u"ae"}, {u"Æ", u"AE"}, {u"œ", u"oe"}, {u"Œ", u"OE"},
};
static_assert(std::size(kRemoveAccentSteps) == 81);

// clang-format on

}  // namespace

QString mStrMod_ZenToHan_Alph(const QString& text) {
    return detail::ApplySteps(text, kZenToHanAlphSteps, Matching::Exact);
}

QString mStrMod_ZenToHan_Mark(const QString& text) {
    return detail::ApplySteps(text, kZenToHanMarkSteps, Matching::IgnoringCase);
}

QString mStrMod_ZenToHan_Num(const QString& text) {
    return detail::ApplySteps(text, kZenToHanNumSteps, Matching::IgnoringCase);
}

QString mStrMod_ZenToHan_Space(const QString& text) {
    return detail::ApplySteps(text, kZenToHanSpaceSteps, Matching::IgnoringCase);
}

QString mStrMod_ConvertKataToHira(const QString& text) {
    return detail::ApplySteps(text, kKataToHiraSteps, Matching::IgnoringCase);
}

QString mStrMod_RemoveAccentFromLetters(const QString& text) {
    return detail::ApplySteps(text, kRemoveAccentSteps, Matching::Exact);
}

}  // namespace StringModule
