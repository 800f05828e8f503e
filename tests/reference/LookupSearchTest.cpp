// The lookup window's search: ever shorter beginnings, the first answer shown, and the real dictd.
#include "ReferenceFixture.h"
#include "platform/DictClient.h"
#include "platform/FakeDictServer.h"
#include "support/DictdServer.h"
#include "support/EventLoopWait.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

namespace {

// Each test runs against the fixture's fake definition service, named `service`. The tests set its
// `known`, `failOn` and `lengths` and read back `lengths`, `asked` and `sessions` to see what the
// window asked and in what order.
class LookupSearch : public ReferenceFixture {};

// The window starts from the whole typed text and drops one character at a time until a beginning
// is known or length zero has been asked. For example, "mappamundi" (10 characters) asks 10, 9, 8,
// 7, 6 and stops at "mappa" (5), so the shorter "map" is never reached. "xyz" runs down to 0, and
// "two words" keeps the space and stops at "two" (3).
TEST_F(LookupSearch, AsksEverShorterBeginningsAndShowsTheFirstAnswer) {
    struct Case {
        const char* typed;
        QMap<QString, QString> known;
        std::vector<int> lengths;
        const char* shown;
    };
    const Case cases[] = {
        {"amor", {{"amor", "love (amor)"}}, {4}, "love (amor)"},
        // The longest beginning the service knows wins over a shorter one.
        {"mappamundi", {{"map", "a map"}, {"mappa", "a cloth"}}, {10, 9, 8, 7, 6, 5}, "a cloth"},
        {"xyz", {}, {3, 2, 1, 0}, "Sorry. No result !"},
        {"two words", {{"two", "2"}}, {9, 8, 7, 6, 5, 4, 3}, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        DictionaryAppWindow* lookup = SettledLookupWindow();
        service.known = c.known;
        // The service outlives each case, so its lengths are cleared here; otherwise each case's
        // list would carry the asks of the cases before it.
        service.lengths.clear();
        lookup->TF->setText(QString::fromUtf8(c.typed));
        SearchAndWait(lookup);
        EXPECT_EQ(service.lengths, c.lengths);
        EXPECT_EQ(lookup->TA->toPlainText(), QString::fromUtf8(c.shown));
        // The whole word stays selected, ready to be typed over.
        EXPECT_EQ(lookup->TF->selectedText(), QString::fromUtf8(c.typed));
    }
}

// Searching the same text twice opens two sessions, and each search runs the whole ladder from
// "abc" down to the empty string, because nothing is known to stop it.
TEST_F(LookupSearch, OneSessionForEachSearch) {
    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
    lookup->TF->setText("abc");
    SearchAndWait(lookup);
    SearchAndWait(lookup);
    EXPECT_EQ(service.sessions, 2);
    EXPECT_EQ(service.asked, QStringList({"abc", "ab", "a", "", "abc", "ab", "a", ""}));
}

// Search only starts the lookup and returns, so the text area still shows the no-result line. A
// second search for "xy" abandons the first: "abc" is asked only once, and its answer "the first
// word" must never replace the later one.
TEST_F(LookupSearch, TheAnswerComesLaterAndANewSearchAbandonsTheOneUnderWay) {
    service.known = {{"abc", "the first word"}, {"x", "the second word"}};
    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
    lookup->TF->setText("abc");
    lookup->Search();
    // Nothing has answered yet: the window went back to its event loop at once.
    EXPECT_TRUE(lookup->LookupUnderWay());
    EXPECT_EQ(lookup->TA->toPlainText(), "Sorry. No result !");
    lookup->TF->setText("xy");
    SearchAndWait(lookup);
    EXPECT_EQ(lookup->TA->toPlainText(), "the second word");
    EXPECT_EQ(service.asked, QStringList({"abc", "xy", "x"}));
    // This gives any answer still due from the abandoned "abc" lookup time to arrive before
    // checking that the shown text is unchanged.
    QTest::qWait(50);
    EXPECT_EQ(lookup->TA->toPlainText(), "the second word");
}

// With the word field empty, none of Search, the OK button, Return or the menu action asks the
// service or replaces the help text. The menu action still reports itself as handled.
TEST_F(LookupSearch, AnEmptyWordFieldChangesNothing) {
    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
    const QString help = lookup->TA->toPlainText();
    EXPECT_TRUE(help.startsWith("Via this window you can search only one dictionary selected on Dictionary.app.\n"));
    lookup->Search();
    QTest::mouseClick(lookup->OKBV, Qt::LeftButton);
    QTest::keyClick(lookup->TF, Qt::Key_Return);
    EXPECT_TRUE(app->_DicAppWinfromTF_Action());
    EXPECT_EQ(lookup->TA->toPlainText(), help);
    EXPECT_EQ(service.sessions, 0);
}

// Return, OK and the menu command each start the same lookup. Clearing the text area between them
// shows that each answer is fetched again rather than left over.
TEST_F(LookupSearch, ReturnOkAndTheMenuCommandSearch) {
    service.known = {{"amo", "I love"}};
    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
    lookup->TF->setText("amo");
    QTest::keyClick(lookup->TF, Qt::Key_Return);
    EXPECT_TRUE(WaitForLookup(lookup));
    EXPECT_EQ(lookup->TA->toPlainText(), "I love");
    lookup->TA->clear();
    QTest::mouseClick(lookup->OKBV, Qt::LeftButton);
    EXPECT_TRUE(WaitForLookup(lookup));
    EXPECT_EQ(lookup->TA->toPlainText(), "I love");
    lookup->TA->clear();
    EXPECT_TRUE(app->_DicAppWinfromTF_Action());
    EXPECT_TRUE(WaitForLookup(lookup));
    EXPECT_EQ(lookup->TA->toPlainText(), "I love");
}

// A failing ask ends the ladder at once: only length 4 is asked, and the service's failure line is
// shown in place of the no-result text.
TEST_F(LookupSearch, AFailureShowsItsLineInsteadOfNoResultAndStopsTheSearch) {
    service.failOn = "amor";
    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
    lookup->TF->setText("amor");
    SearchAndWait(lookup);
    EXPECT_EQ(lookup->TA->toPlainText(), service.failure);
    EXPECT_EQ(service.lengths, std::vector<int>{4});
}

TEST_F(LookupSearch, WithLatinWordTickedTheServiceIsNotAsked) {
    // The stub tool echoes its first argument, so "latin: amo" proves the typed word went to the
    // tool. Zero sessions proves the dictionary service was skipped.
    InstallStubTool("echo \"latin: $1\"\n");
    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
    lookup->LatinWordCB->setChecked(true);
    lookup->TF->setText("amo");
    SearchAndWait(lookup);
    EXPECT_EQ(service.sessions, 0);
    EXPECT_TRUE(lookup->TA->toPlainText().contains("latin: amo"));
    EXPECT_FALSE(lookup->TA->toPlainText().contains("Sorry. No result !"));
}

/// The real client, recording the lengths it is asked.
class RecordingClient final : public platform::DefinitionService {
  public:
    // The client installs itself as the definition service when built and uninstalls itself (with
    // nullptr) when destroyed. This ties the swap to the test's scope, so it must outlive every
    // search started while it is installed.
    explicit RecordingClient(const QString& address) : client_(platform::DictClient::ForAddress(address)) {
        platform::InstallDefinitions(this);
    }
    ~RecordingClient() override { platform::InstallDefinitions(nullptr); }
    // Each real session is wrapped so that every TextDefinition call records its length before
    // being passed on unchanged.
    std::unique_ptr<platform::DefinitionSession> OpenSession() override {
        return std::make_unique<Session>(client_->OpenSession(), lengths);
    }
    // This is public so a test can read and clear it between searches; every Session writes into
    // it by reference.
    std::vector<int> lengths;

  private:
    class Session final : public platform::DefinitionSession {
      public:
        Session(std::unique_ptr<platform::DefinitionSession> inner, std::vector<int>& lengths)
            : inner_(std::move(inner)), lengths_(lengths) {}
        void TextDefinition(const QString& text, int start, int length, Answer answer) override {
            lengths_.push_back(length);
            inner_->TextDefinition(text, start, length, std::move(answer));
        }

      private:
        std::unique_ptr<platform::DefinitionSession> inner_;
        // This refers into the owning RecordingClient's lengths, so a Session must not outlive
        // that client.
        std::vector<int>& lengths_;
    };
    std::unique_ptr<platform::DictClient> client_;
};

// A real dictd holding "map" and "mappa" must produce the same ladder as the fake, 10 down to 5.
// The test is skipped, with the server's error, when dictd cannot be started.
TEST_F(LookupSearch, ARealDictdAnswersTheLongestBeginningItKnows) {
    testing_support::DictdServer server({{"map", "A drawing of land."}, {"mappa", "A cloth; a napkin."}});
    if (!server.Running()) {
        GTEST_SKIP() << server.Error().toStdString();
    }
    RecordingClient client(server.Address());
    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();

    lookup->TF->setText("mappamundi");
    SearchAndWait(lookup);
    EXPECT_EQ(client.lengths, (std::vector<int>{10, 9, 8, 7, 6, 5}));
    EXPECT_TRUE(lookup->TA->toPlainText().contains("A cloth; a napkin.")) << lookup->TA->toPlainText().toStdString();

    client.lengths.clear();
    lookup->TF->setText("zzz");
    SearchAndWait(lookup);
    // An unknown word runs the full ladder down to length zero against the real server as well.
    EXPECT_EQ(client.lengths, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(lookup->TA->toPlainText(), "Sorry. No result !");
}

// The test asserts that an unreachable address ends the search after the first ask (length 5). A
// single line with no newline replaces the earlier definition instead of the no-result text.
TEST_F(LookupSearch, NoServerGivesOneClearLineAtOnce) {
    RecordingClient client(QStringLiteral("127.0.0.1:%1").arg(testing_support::FreeLoopbackPort()));
    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
    lookup->TA->setPlainText("an earlier definition");
    lookup->TF->setText("amabo");
    SearchAndWait(lookup);
    const QString shown = lookup->TA->toPlainText();
    EXPECT_TRUE(shown.startsWith("No dictionary server answers at 127.0.0.1:")) << shown.toStdString();
    EXPECT_FALSE(shown.contains('\n'));
    EXPECT_EQ(client.lengths, std::vector<int>{5});
}

// Two answers stress the text area: one 300000-character line with no line break, and 20000
// definitions joined by blank lines. Text() must return each answer exactly, while every block
// stays within SlicedText::kLongestBlock characters.
TEST_F(LookupSearch, AnAnswerOfOneLongLineOrOfManyDefinitionsIsShownWholeInBoundedBlocks) {
    QString line;
    while (line.size() < 300000) {
        line += QStringLiteral("amo amas amat ");
    }
    line.truncate(300000);
    QStringList definitions;
    for (int i = 0; i < 20000; ++i) {
        definitions << QStringLiteral("long%1 n. a meaning").arg(i);
    }
    DictionaryAppWindow* lookup = SettledLookupWindow();
    for (const QString& answer : {line, definitions.join(QStringLiteral("\n\n"))}) {
        service.known = {{QStringLiteral("long"), answer}};
        lookup->TF->setText("long");
        SearchAndWait(lookup);
        EXPECT_EQ(lookup->TA->Text(), answer);
        // Qt lays a block out in a time that grows with the square of its length.
        for (QTextBlock block = lookup->TA->document()->begin(); block.isValid(); block = block.next()) {
            // QTextBlock::length counts the block's separator, hence the minus one.
            ASSERT_LE(block.length() - 1, SlicedText::kLongestBlock);
        }
    }
}

// Accented, ligature and quoted forms must each show the plain headword followed by a space. The
// test is skipped when no GCIDE dictd can be started.
TEST_F(LookupSearch, TheInstalledGcideShowsAccentedAndQuotedWordsUnderTheirPlainHeadwords) {
    const std::unique_ptr<testing_support::DictdServer> gcide = testing_support::DictdServer::InstalledGcide();
    if (!gcide->Running()) {
        GTEST_SKIP() << gcide->Error().toStdString();
    }
    RecordingClient client(gcide->Address());
    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
    struct Case {
        const char* typed;
        const char* headword;
    };
    // Before, the accented letter stopped every beginning that held it: "naïve" showed "Na", "café" "Ca"
    // (calcium) and "æther" no result at all.
    for (const Case& c :
         {Case{"naïve", "naive"}, Case{"café", "Caf'e"}, Case{"æther", "AEther"}, Case{"\"café\"", "Caf'e"}}) {
        SCOPED_TRACE(c.typed);
        client.lengths.clear();
        lookup->TF->setText(QString::fromUtf8(c.typed));
        SearchAndWait(lookup);
        EXPECT_TRUE(lookup->TA->toPlainText().startsWith(QLatin1String(c.headword) + QLatin1Char(' ')))
            << lookup->TA->toPlainText().left(200).toStdString();
        // Found at the first beginning: the whole text.
        EXPECT_EQ(client.lengths, std::vector<int>{static_cast<int>(QString::fromUtf8(c.typed).size())});
    }
}

TEST_F(LookupSearch, TheWindowGoesOnWhileASlowServerTricklesAndClosingItAbandonsTheLookup) {
    // Its answer takes ten seconds.
    std::atomic<bool> clientGone{false};
    // clientGone is the flag this test waits on after closing the window; the trickling answer is
    // given it so the server can signal that the client went away.
    testing_support::FakeDictServer server(testing_support::TricklingAnswer(500, clientGone));
    RecordingClient client(QStringLiteral("127.0.0.1:%1").arg(server.Port()));
    // The user types into the field of the window in front and presses Return.
    DictionaryAppWindow* lookup = SettledLookupWindow();
    lookup->TF->setFocus();
    ASSERT_TRUE(lookup->TF->hasFocus());
    QTest::keyClicks(lookup->TF, "slow");
    QTest::keyClick(lookup->TF, Qt::Key_Return);
    ASSERT_TRUE(lookup->LookupUnderWay());
    // This waits until the server holds a connection, so the lookup is really under way on the
    // network before more keys are typed.
    ASSERT_TRUE(testing_support::ProcessEventsUntil([&] { return server.Connections() > 0; }, 30000));
    // The word is selected, ready to be typed over, while the answer trickles in.
    EXPECT_EQ(lookup->TF->selectedText(), "slow");
    // The keys reach the field at once and replace the selected word.
    QTest::keyClicks(lookup->TF, "er");
    // The typed keys replace the selected word while the lookup keeps running, and no answer has
    // been shown yet.
    EXPECT_EQ(lookup->TF->text(), "er");
    EXPECT_TRUE(lookup->LookupUnderWay());
    EXPECT_EQ(lookup->TA->toPlainText(), "Sorry. No result !");

    lookup->close();
    EXPECT_TRUE(testing_support::ProcessEventsUntil([&] { return clientGone.load(); }, 30000))
        << "the server was still sending to a closed window";
    // Only the first beginning, "slow", was ever asked; closing ended the lookup before any
    // shorter one.
    EXPECT_EQ(client.lengths, std::vector<int>{4});
}

}  // namespace
