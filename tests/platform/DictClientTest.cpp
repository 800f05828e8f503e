// The DICT protocol client: the command it sends, answers of a real dictd, and servers that answer
// badly, slowly or too much.
#include "platform/DictClient.h"
#include "platform/FakeDictServer.h"
#include "support/DefinitionAnswer.h"
#include "support/DictdServer.h"
#include "support/EventLoopWait.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

using platform::Definition;
using platform::DictClient;
using platform::DictLimits;
using testing_support::FakeConnection;
using testing_support::FakeDictServer;

namespace {

using testing_support::AnswerOf;
using testing_support::ProcessEventsUntil;

// DefineCommand trims the word, drops control characters, and splits a double quote out of the
// quoted run so dictd joins the pieces. It returns an empty command when nothing is left or the
// line would pass 1024 bytes.
TEST(DictCommand, QuotesTheWordAndKeepsToTheProtocolsLength) {
    struct Case {
        QString word;
        QByteArray command;
    };
    // The frame around the word, DEFINE ! "" plus CR LF, takes 13 bytes. That leaves 1011 'a's, so
    // the command is exactly 1024 bytes. One more 'a', or an é (two UTF-8 bytes) in place of the
    // last 'a', makes 1025 and the command is refused.
    const QString longest = QString(1024 - QByteArray("DEFINE ! \"\"\r\n").size(), QLatin1Char('a'));
    const Case cases[] = {
        {"amo", "DEFINE ! \"amo\"\r\n"},
        {"two words", "DEFINE ! \"two words\"\r\n"},
        // A selection's surrounding blanks are no part of a headword.
        {" amicus\n", "DEFINE ! \"amicus\"\r\n"},
        {"  ", ""},
        // dictd takes everything between quotes as it stands and joins pieces written side by side, so
        // a double quote is written outside them, escaped; a backslash stays as it is.
        {"say \"hi\" there", R"(DEFINE ! "say "\""hi"\"" there")"
                             "\r\n"},
        {"back\\slash", R"(DEFINE ! "back\slash")"
                        "\r\n"},
        {"it's", R"(DEFINE ! "it's")"
                 "\r\n"},
        // A line end in the word would end the command and start another.
        {"love\r\nQUIT", "DEFINE ! \"loveQUIT\"\r\n"},
        {QString::fromUtf8("t\tab\x7f\u0085"), "DEFINE ! \"tab\"\r\n"},
        {QString::fromUtf8("αμω"), "DEFINE ! \"\xce\xb1\xce\xbc\xcf\x89\"\r\n"},
        {"\r\n\t", ""},
        {"", ""},
        {longest, "DEFINE ! \"" + longest.toUtf8() + "\"\r\n"},
        {longest + "a", ""},
        // The limit counts bytes, not characters.
        {longest.left(longest.size() - 1) + QString::fromUtf8("é"), ""},
    };
    // The "!" passed here appears unchanged after DEFINE in every expected command. Each case
    // streams the word so a failure names it.
    for (const Case& c : cases) {
        EXPECT_EQ(DictClient::DefineCommand(QStringLiteral("!"), c.word), c.command) << c.word.toStdString();
    }
}

TEST(DictAddress, ReadsHostAndPortWithTheDefaultsForWhatIsLeftOut) {
    struct Case {
        const char* address;
        const char* host;
        quint16 port;
    };
    for (const Case& c : {Case{"", "127.0.0.1", 2628}, Case{"localhost:2700", "localhost", 2700},
                          Case{":2701", "127.0.0.1", 2701}, Case{"dict.local", "dict.local", 2628},
                          Case{"127.0.0.1:99999", "127.0.0.1", 2628}, Case{"127.0.0.1:x", "127.0.0.1", 2628}}) {
        const auto client = DictClient::ForAddress(QLatin1String(c.address));
        EXPECT_EQ(client->Host(), QLatin1String(c.host)) << c.address;
        EXPECT_EQ(client->Port(), c.port) << c.address;
    }
}

// One dictd serves every test of the suite. It is started once in SetUpTestSuite and deleted in
// TearDownTestSuite, so the tests share its entries but each opens its own client and session.
class RealDictd : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // "bank" has two entries so that a lookup can return several definitions, and "café" and
        // the quoted headword exercise UTF-8 and quote escaping. "naive" and "aether" are stored
        // only in plain letters.
        server = new testing_support::DictdServer({
            {"map", "A drawing of land."},
            {"bank", "The side of a river."},
            {"bank", "A house for money."},
            {QString::fromUtf8("café"), QString::fromUtf8("A place for coffee — and talk.")},
            {"a \"quoted\" word", "Said with quotes."},
            {"naive", "Simple, artless."},
            {"aether", "The upper air."},
        });
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    // When dictd could not be started, each test is skipped with the server's own error rather
    // than failing.
    void SetUp() override {
        if (!server->Running()) {
            GTEST_SKIP() << server->Error().toStdString();
        }
    }
    static testing_support::DictdServer* server;
};
testing_support::DictdServer* RealDictd::server = nullptr;

// Found, no-match and multi-entry answers all come through one session, so a no-match must leave
// the connection usable for the next word.
TEST_F(RealDictd, AnswersDefinitionsAndNoMatchOnOneConnection) {
    DictClient client(QStringLiteral("127.0.0.1"), server->Port());
    auto session = client.OpenSession();

    const Definition map = AnswerOf(*session, "map");
    ASSERT_TRUE(map.found()) << map.text.toStdString();
    EXPECT_TRUE(map.text.contains("A drawing of land.")) << map.text.toStdString();

    // "mapp" has no entry, so it gives NoMatch with empty text rather than a failure.
    const Definition none = AnswerOf(*session, "mapp");
    EXPECT_EQ(none.outcome, Definition::Outcome::NoMatch);
    EXPECT_TRUE(none.text.isEmpty());

    // Every definition of the word, one after the other.
    const Definition bank = AnswerOf(*session, "bank");
    ASSERT_TRUE(bank.found());
    EXPECT_TRUE(bank.text.contains("The side of a river.")) << bank.text.toStdString();
    EXPECT_TRUE(bank.text.contains("A house for money.")) << bank.text.toStdString();
    // The two "bank" definitions are separated by a blank line in the joined text.
    EXPECT_TRUE(bank.text.contains("\n\n"));

    const Definition cafe = AnswerOf(*session, QString::fromUtf8("café"));
    ASSERT_TRUE(cafe.found());
    EXPECT_TRUE(cafe.text.contains(QString::fromUtf8("coffee — and talk"))) << cafe.text.toStdString();

    // A selection with double quotes and blanks is asked as it stands, not refused as bad syntax.
    const Definition quoted = AnswerOf(*session, "a \"quoted\" word");
    ASSERT_TRUE(quoted.found()) << quoted.text.toStdString();
    EXPECT_TRUE(quoted.text.contains("Said with quotes.")) << quoted.text.toStdString();
    // A quoted phrase with no entry is an ordinary NoMatch, which shows the escaped command was
    // accepted as valid syntax.
    EXPECT_EQ(AnswerOf(*session, "no \"such\" word").outcome, Definition::Outcome::NoMatch);
}

// None of these spellings is a headword, so each is found only through the folded retry: naïve
// becomes naive and æther becomes aether. Either definition is accepted because the case of the
// capitalised forms is left to dictd.
TEST_F(RealDictd, FindsAWordWithAccentsOrLigaturesUnderItsPlainLetters) {
    DictClient client(QStringLiteral("127.0.0.1"), server->Port());
    auto session = client.OpenSession();
    for (const char* word : {"naïve", "NAÏVE", "æther", "Æther"}) {
        const Definition d = AnswerOf(*session, QString::fromUtf8(word));
        ASSERT_TRUE(d.found()) << word << ": " << d.text.toStdString();
        EXPECT_TRUE(d.text.contains("Simple, artless.") || d.text.contains("The upper air.")) << d.text.toStdString();
    }
    // An entry written with its accent is still found as written.
    EXPECT_TRUE(AnswerOf(*session, QString::fromUtf8("café")).text.contains("coffee"));
    // "naïf" folds to "naif", which is not an entry either, so both tries miss and the result is
    // NoMatch.
    EXPECT_EQ(AnswerOf(*session, QString::fromUtf8("naïf")).outcome, Definition::Outcome::NoMatch);
}

// The two numbers pick a span of the text: from position 4, 3 characters give "map". From position
// 3, 5 characters give " map ", whose blanks are trimmed. From 4, 5 characters give "map h", which
// has no entry. A zero length leaves nothing to ask and reports NoMatch.
TEST_F(RealDictd, LooksUpThePartOfTheTextGiven) {
    DictClient client(QStringLiteral("127.0.0.1"), server->Port());
    auto session = client.OpenSession();
    EXPECT_TRUE(AnswerOf(*session, "the map here", 4, 3).found());
    EXPECT_TRUE(AnswerOf(*session, "the map here", 3, 5).found());
    EXPECT_FALSE(AnswerOf(*session, "the map here", 4, 5).found());
    EXPECT_EQ(AnswerOf(*session, "map", 0, 0).outcome, Definition::Outcome::NoMatch);
}

// FreeLoopbackPort gives a port with no listener, so the connect fails. The second lookup must
// return the same one-line message without a new attempt.
TEST(DictNoServer, FailsOnceWithOneClearLineAndThenAtOnce) {
    const quint16 port = testing_support::FreeLoopbackPort();
    ASSERT_NE(port, 0);
    DictClient client(QStringLiteral("127.0.0.1"), port);
    auto session = client.OpenSession();
    const Definition first = AnswerOf(*session, "amo");
    ASSERT_TRUE(first.failed());
    EXPECT_TRUE(first.text.startsWith("No dictionary server answers at 127.0.0.1:")) << first.text.toStdString();
    EXPECT_FALSE(first.text.contains('\n'));
    const Definition second = AnswerOf(*session, "am");
    EXPECT_TRUE(second.failed());
    EXPECT_EQ(second.text, first.text);
}

/// Greets, then answers every DEFINE with the given reply; counts what it was sent.
FakeDictServer::Script Replying(QByteArray reply) {
    // Any line other than QUIT gets the fixed reply, DEFINE or not. An empty ReadLine means the
    // client left or the server is stopping, and 221 is sent in either case.
    return [reply](FakeConnection& c) {
        c.Send("220 fake dictd <> <1@fake>\r\n");
        for (QByteArray line = c.ReadLine(); !line.isEmpty() && line != "QUIT"; line = c.ReadLine()) {
            c.Send(reply);
        }
        c.Send("221 bye\r\n");
    };
}

// Three lookups in one session must share a single connection, and exactly one QUIT must arrive
// when the session ends.
TEST(DictFakeServer, KeepsOneConnectionForASearchAndSaysQuit) {
    std::atomic<int> quits{0};
    FakeDictServer server([&quits](FakeConnection& c) {
        c.Send("220 fake\r\n");
        // QUIT is counted before the script returns, and the count is read later from the test
        // thread, hence the atomic.
        for (QByteArray line = c.ReadLine(); !line.isEmpty(); line = c.ReadLine()) {
            if (line == "QUIT") {
                ++quits;
                c.Send("221 bye\r\n");
                return;
            }
            // Text lines that begin with a dot are sent with one more.
            c.Send(line.contains("\"abc\"")
                       ? "150 2\r\n151 \"abc\" db \"Db\"\r\nabc text\r\n..dotted\r\n...\r\n\r\n.\r\n"
                         "151 \"abc\" db \"Db\"\r\nsecond\r\n.\r\n250 ok\r\n"
                       : "552 no match\r\n");
        }
    });
    {
        DictClient client(QStringLiteral("127.0.0.1"), server.Port());
        auto session = client.OpenSession();
        EXPECT_FALSE(AnswerOf(*session, "abcde").found());
        EXPECT_FALSE(AnswerOf(*session, "abcd").found());
        const Definition found = AnswerOf(*session, "abc");
        ASSERT_TRUE(found.found()) << found.text.toStdString();
        // Dot-stuffed lines lose one leading dot ("..dotted" becomes ".dotted", "..." becomes
        // ".."), and the two 151 definitions are joined by a blank line.
        EXPECT_EQ(found.text, "abc text\n.dotted\n..\n\nsecond");
    }
    // The QUIT goes out as the session is dropped, with no later turn of the event loop (the program may end
    // first): the socket goes with the session.
    for (int waited = 0; quits == 0 && waited < 60000; waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(quits, 1);
}

// Each case gets a fresh server and client, and its failure message must name the cause in one
// line.
TEST(DictFakeServer, BadSlowOrHugeAnswersEndTheSearchWithOneClearLine) {
    // A server that answers at once, however badly, is never waited for long enough to meet a time limit;
    // short limits only where the server is silent or slow, so that the limit, and only it, ends the wait.
    const DictLimits patient{60000, 60000, 60000, 64 * 1024};
    const DictLimits silent{60000, 300, 60000, 64 * 1024};
    const DictLimits slow{60000, 60000, 1500, 64 * 1024};
    struct Case {
        const char* name;
        FakeDictServer::Script script;
        const char* message;
        DictLimits limits;
    };
    // The message fragments are matched as substrings, so each case checks only the part of the
    // text that identifies its cause.
    const Case cases[] = {
        {"no greeting", [](FakeConnection& c) { c.HoldUntilClosed(); }, "stopped answering", silent},
        {"refused greeting", [](FakeConnection& c) { c.Send("530 access denied\r\n"); },
         "did not accept the connection: \"530 access denied\"", patient},
        {"not the protocol", Replying("HTTP/1.1 400 Bad Request\r\n"), "could not be read", patient},
        {"no such database", Replying("550 invalid database, use SHOW DB for list\r\n"), "no dictionary database",
         patient},
        {"other error", Replying("420 server temporarily unavailable\r\n"), "refused the lookup: \"420", patient},
        {"closed mid-answer",
         [](FakeConnection& c) {
             // The greeting and the command line are exchanged normally, then the script returns
             // mid-definition, and the server closes the socket.
             c.Send("220 fake\r\n");
             c.ReadLine();
             c.Send("150 1\r\n151 \"x\" db \"Db\"\r\nhalf a defin");
         },
         "closed the connection", patient},
        {"silent after the command",
         [](FakeConnection& c) {
             c.Send("220 fake\r\n");
             c.HoldUntilClosed();
         },
         "stopped answering", silent},
        {"enormous",
         [](FakeConnection& c) {
             c.Send("220 fake\r\n");
             c.ReadLine();
             c.Send("150 1\r\n151 \"x\" db \"Db\"\r\n");
             // Up to 1024 lines of 4097 bytes each, about 4 MiB, far past the 65536-byte cap. The
             // loop stops early once Send fails because the client has given up.
             const QByteArray block(4096, 'x');
             for (int i = 0; i < 1024 && c.Send(block + "\r\n");) {
                 ++i;
             }
         },
         "larger than 65536 bytes", patient},
        {"one endless line",
         [](FakeConnection& c) {
             c.Send("220 fake\r\n");
             c.ReadLine();
             // Here no CR LF is ever sent, so the cap must also end a single unfinished line, not
             // only a long answer.
             const QByteArray block(4096, 'y');
             for (int i = 0; i < 1024 && c.Send(block);) {
                 ++i;
             }
         },
         "larger than 65536 bytes", patient},
        {"endless trickle",
         [](FakeConnection& c) {
             c.Send("220 fake\r\n");
             c.ReadLine();
             c.Send("150 1\r\n151 \"x\" db \"Db\"\r\n");
             // 200 lines at 50 ms take about 10 s, well past the 1500 limit of the slow case.
             // Stopping ends the loop once the test drops the server.
             for (int i = 0; i < 200 && !c.Stopping() && c.Send("more\r\n"); ++i) {
                 std::this_thread::sleep_for(std::chrono::milliseconds(50));
             }
         },
         "did not finish its answer in time", slow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDictServer server(c.script);
        DictClient client(QStringLiteral("127.0.0.1"), server.Port(), QStringLiteral("!"), c.limits);
        auto session = client.OpenSession();
        // One line that says what went wrong, however the server behaves.
        const Definition first = AnswerOf(*session, "word");
        ASSERT_TRUE(first.failed());
        EXPECT_TRUE(first.text.contains(QLatin1String(c.message))) << first.text.toStdString();
        EXPECT_FALSE(first.text.contains('\n'));
        // The rest of the search asks nothing more: the same line from the event loop's next pass, with no
        // second wait and no second connection.
        std::optional<Definition> next;
        // A second lookup on the failed session must not call back synchronously. After one pass
        // of the event loop it must deliver the first message unchanged.
        session->TextDefinition("wor", 0, 3, [&next](const Definition& d) { next = d; });
        EXPECT_FALSE(next.has_value()) << "answered inside the call, before the event loop ran";
        QCoreApplication::processEvents();
        ASSERT_TRUE(next.has_value()) << "the failed session waited again";
        EXPECT_EQ(next->text, first.text);
        // The connection count is read only after the session is dropped, to show no reconnect was
        // made for the second lookup.
        session.reset();
        EXPECT_EQ(server.Connections(), 1);
    }
}

// Accents are dropped, and each ligature or special letter is written out in its letter pair,
// keeping the capital only on the first letter (Æ becomes AE, Œ becomes OE). Quotes and an empty
// string pass through unchanged.
TEST(DictFolded, DropsAccentsAndWritesLigaturesOut) {
    struct Case {
        const char* word;
        const char* folded;
    };
    for (const Case& c :
         {Case{"naïve", "naive"}, Case{"café", "cafe"}, Case{"æther", "aether"}, Case{"Æther", "AEther"},
          Case{"œuvre", "oeuvre"}, Case{"Œdipus", "OEdipus"}, Case{"Straße", "Strasse"}, Case{"Ørsted", "Orsted"},
          Case{"Łódź", "Lodz"}, Case{"þorn", "thorn"}, Case{"ﬁnis", "finis"}, Case{"Ångström", "Angstrom"},
          Case{"ĳs", "ijs"}, Case{"λόγος", "λογος"}, Case{"plain words", "plain words"},
          Case{"\"quoted\"", "\"quoted\""}, Case{"", ""}}) {
        EXPECT_EQ(DictClient::Folded(QString::fromUtf8(c.word)), QString::fromUtf8(c.folded)) << c.word;
    }
}

// Marks are removed only from Latin, Greek and Cyrillic letters, including a combining accent
// typed after its base letter. Kana voicing marks, Devanagari and Arabic vowel signs and Hangul
// are kept exactly.
TEST(DictFolded, FoldsOnlyLatinGreekAndCyrillicLetters) {
    struct Case {
        const char* what;
        QString word;
        QString folded;
    };
    const Case cases[] = {
        {"Cyrillic", QString::fromUtf8("ёжик й"), QString::fromUtf8("ежик и")},
        {"Greek with breathing and circumflex", QString::fromUtf8("ῥῆμα"), QString::fromUtf8("ρημα")},
        {"an accent typed apart", QStringLiteral("cafe\u0301"), QStringLiteral("cafe")},
        {"a voiced kana", QString::fromUtf8("がく"), QString::fromUtf8("がく")},
        {"a kana and its voicing mark typed apart", QStringLiteral("\u304B\u3099\u304F"),
         QStringLiteral("\u304B\u3099\u304F")},
        {"half-width katakana", QString::fromUtf8("ｶﾞｸ"), QString::fromUtf8("ｶﾞｸ")},
        {"Devanagari vowel signs", QString::fromUtf8("किताब"), QString::fromUtf8("किताब")},
        {"Hangul syllables", QString::fromUtf8("한국"), QString::fromUtf8("한국")},
        {"Arabic vowel marks", QString::fromUtf8("كَتَبَ"), QString::fromUtf8("كَتَبَ")},
        {"scripts side by side", QString::fromUtf8("café がく Ærø"), QString::fromUtf8("cafe がく AEro")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DictClient::Folded(c.word), c.folded) << c.what;
    }
}

/// Knows the headwords given (as the bytes between the quotes of a DEFINE) and records every command.
struct KnowingServer {
    // The script runs on the server's thread and the test reads the commands from its own thread,
    // hence the mutex. Because mutex and commands are declared before server, they exist before
    // the thread starts and outlive its join in the server's destructor.
    explicit KnowingServer(std::vector<QByteArray> known)
        : server([this, known](FakeConnection& c) {
              c.Send("220 fake\r\n");
              for (QByteArray line = c.ReadLine(); !line.isEmpty() && line != "QUIT"; line = c.ReadLine()) {
                  {
                      const std::lock_guard<std::mutex> lock(mutex);
                      commands.push_back(line);
                  }
                  // A line is known when it ends with the word in quotes, so only the exact UTF-8
                  // bytes the client sent match.
                  const bool knows = std::any_of(known.begin(), known.end(), [&line](const QByteArray& word) {
                      return line.endsWith("\"" + word + "\"");
                  });
                  c.Send(knows ? "150 1\r\n151 \"w\" db \"Db\"\r\ndefinition\r\n.\r\n250 ok\r\n" : "552 no match\r\n");
              }
          }) {}
    std::vector<QByteArray> Commands() {
        const std::lock_guard<std::mutex> lock(mutex);
        // Commands hands back what was recorded and empties the list, so each case sees only its
        // own commands.
        return std::exchange(commands, {});
    }
    std::mutex mutex;
    std::vector<QByteArray> commands;
    FakeDictServer server;
};

// A folded retry is sent only when the word as written gets no match and folding changes it.
// "naive", "café" and "zzz" therefore cost one command, while "naïve" and "naïf" cost two.
TEST(DictFakeServer, AsksTheFoldedWordOnlyWhenTheWordAsWrittenHasNoEntry) {
    KnowingServer known({"naive", QString::fromUtf8("café").toUtf8()});
    DictClient client(QStringLiteral("127.0.0.1"), known.server.Port());
    auto session = client.OpenSession();
    struct Case {
        const char* word;
        bool found;
        std::vector<QByteArray> commands;
    };
    const Case cases[] = {
        {"naïve", true, {"DEFINE ! \"naïve\"", "DEFINE ! \"naive\""}},
        {"naive", true, {"DEFINE ! \"naive\""}},
        {"café", true, {"DEFINE ! \"café\""}},
        {"naïf", false, {"DEFINE ! \"naïf\"", "DEFINE ! \"naif\""}},
        {"zzz", false, {"DEFINE ! \"zzz\""}},
    };
    for (const Case& c : cases) {
        const Definition d = AnswerOf(*session, QString::fromUtf8(c.word));
        EXPECT_EQ(d.found(), c.found) << c.word << ": " << d.text.toStdString();
        EXPECT_EQ(known.Commands(), c.commands) << c.word;
    }
}

TEST(DictFakeServer, ATricklingServerNeverHoldsTheEventLoop) {
    std::atomic<bool> clientGone{false};
    FakeDictServer server(testing_support::TricklingAnswer(50, clientGone));
    DictClient client(QStringLiteral("127.0.0.1"), server.Port());
    auto session = client.OpenSession();
    // A timer of the window thread goes on firing while the answer trickles in.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(5);
    const Definition d = AnswerOf(*session, "slow");
    ASSERT_TRUE(d.found()) << d.text.toStdString();
    EXPECT_EQ(d.text.count("a slow line"), 50);
    // A client that waited would leave no tick at all; a loaded machine may serve only a few of the ~200.
    EXPECT_GE(ticks, 5);
}

TEST(DictFakeServer, DroppingTheSessionAbandonsTheLookupAndItsConnection) {
    // Its answer takes ten seconds, far longer than the test's steps take on a busy machine.
    std::atomic<bool> clientGone{false};
    FakeDictServer server(testing_support::TricklingAnswer(500, clientGone));
    DictClient client(QStringLiteral("127.0.0.1"), server.Port());
    auto session = client.OpenSession();
    bool answered = false;
    session->TextDefinition("slow", 0, 4, [&answered](const Definition&) { answered = true; });
    // The lookup waits until the server has at least accepted the connection, so the drop below
    // really interrupts a connected lookup.
    ASSERT_TRUE(ProcessEventsUntil([&server] { return server.LinesReceived() > 0 || server.Connections() > 0; }));
    // The predicate never holds, so this only runs the event loop for a short while, letting the
    // command go out and the answer begin.
    ProcessEventsUntil([] { return false; }, 100);
    session.reset();
    // The server finds the connection closed before its answer ended.
    EXPECT_TRUE(ProcessEventsUntil([&clientGone] { return clientGone.load(); }));
    ProcessEventsUntil([] { return false; }, 100);
    // The callback of an abandoned lookup must never run, even after further event-loop passes.
    EXPECT_FALSE(answered);
}

// This test uses an installed gcide database and is skipped with its error when none is available.
TEST(DictInstalledGcide, FindsAccentedAndQuotedWordsAsTheirPlainHeadwords) {
    const std::unique_ptr<testing_support::DictdServer> gcide = testing_support::DictdServer::InstalledGcide();
    if (!gcide->Running()) {
        GTEST_SKIP() << gcide->Error().toStdString();
    }
    DictClient client(QStringLiteral("127.0.0.1"), gcide->Port());
    auto session = client.OpenSession();
    struct Case {
        const char* word;
        const char* headword;
    };
    // Each definition begins with its headword as gcide writes it.
    for (const Case& c : {Case{"naïve", "naive"}, Case{"café", "Caf'e"}, Case{"æther", "AEther"},
                          Case{"\"café\"", "Caf'e"}, Case{"\"naïve\"", "naive"}}) {
        const Definition d = AnswerOf(*session, QString::fromUtf8(c.word));
        ASSERT_TRUE(d.found()) << c.word << ": " << d.text.toStdString();
        EXPECT_TRUE(d.text.startsWith(QLatin1String(c.headword) + QLatin1Char(' ')))
            << c.word << ": " << d.text.left(200).toStdString();
    }
}

}  // namespace
