#pragma once

#include "e2e/ProgramUnderXvfb.h"
#include "support/SampleDictionaries.h"

#include <gtest/gtest.h>
#include <QJsonObject>
#include <QStandardPaths>
#include <memory>
#include <utility>

namespace e2e {

/// Chooses the Latin group and its PDF dictionary with clicks and keys, as a user does; false when the
/// dictionary never opens.
inline bool OpenLexiconLatinum(ProgramUnderXvfb& program) {
    for (const auto& [popup, letter] : {std::pair{"DicGrPU", "1"}, std::pair{"DicPU", "L"}}) {
        EXPECT_TRUE(program.OpenPopup(popup)) << program.Output().toStdString();
        program.Key(letter);
        program.Key("Return");
    }
    return program.WaitForState([](const QJsonObject& s) { return s["dictionary"] == "Lexicon Latinum"; });
}

/// Chooses the Latin group and its third dictionary, "Lexicon Novum", with clicks and keys; false when the group
/// never opens. The dictionary has no index files until the edition makes them: it opens in the edition mode.
inline bool ChooseLexiconNovum(ProgramUnderXvfb& program) {
    EXPECT_TRUE(program.OpenPopup("DicGrPU")) << program.Output().toStdString();
    program.Key("1");
    program.Key("Return");
    if (!program.WaitForState([](const QJsonObject& s) { return s["group"] == "1 Latin"; })) {
        return false;
    }
    EXPECT_TRUE(program.OpenPopup("DicPU")) << program.Output().toStdString();
    program.Key("Down");
    program.Key("Down");
    program.Key("Return");
    return true;
}

/// Clicks "Errata" until the erratum window is in front (the window's timer enables the button within half a
/// second of a page with an erratum); false when it never comes.
inline bool OpenTheErratumWindow(ProgramUnderXvfb& program) {
    const auto errataInFront = [](const QJsonObject& s) {
        return s["frontWindow"] == "Errata" && s["frontControls"].toObject().contains("Viewer");
    };
    // Each try waits twice as long as the one before, for the button and for the window a click opens.
    for (int wait = 500; wait <= 64000; wait *= 2) {
        program.ClickControl("ErrataBV");
        if (program.WaitForState(errataInFront, wait)) {
            return true;
        }
    }
    return false;
}

/// A road through the program started on the sample dictionary groups ("1 Latin", "2 Greek") under its
/// own X server; skipped when an outside tool of the harness is missing.
class SampleGroupRoad : public ::testing::Test {
  protected:
    void SetUp() override {
        const QStringList missing = MissingTools();
        if (!missing.isEmpty()) {
            GTEST_SKIP() << "missing: " << missing.join(' ').toStdString();
        }
        if (UnderWindowManager() && QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
            GTEST_SKIP() << "missing: openbox";
        }
        ASSERT_FALSE(CopyProgram(folder).isEmpty());
        ASSERT_FALSE(sample_data::WriteSampleDictionaryGroups(folder.PathOf("program")).isEmpty());
        program = std::make_unique<ProgramUnderXvfb>(folder);
        if (UnderWindowManager()) {
            program->UseWindowManager();
        }
        if (WatchesWindowMoves()) {
            program->WatchWindowMoves();
        }
        ASSERT_TRUE(program->Start()) << program->Output().toStdString();
    }

    void TearDown() override {
        // Read at the road's end, once the program has ended or as it stands: a window that jumped at any time.
        if (program && WatchesWindowMoves() && !WindowsMoveOnPurpose()) {
            EXPECT_EQ(program->WindowMovesOnScreen().join("; ").toStdString(), "") << "a window moved on screen";
        }
    }

    /// Whether the road runs under a window manager (openbox), as on a desktop.
    virtual bool UnderWindowManager() const { return false; }
    /// Whether the road tells the moves of the windows on screen (ProgramUnderXvfb::WatchWindowMoves): every road
    /// does, so that a window that jumps once it is on screen is caught wherever it opens.
    virtual bool WatchesWindowMoves() const { return true; }
    /// Whether a window of the road moves on purpose (one that follows another window): the road itself then says
    /// when none may have moved yet.
    virtual bool WindowsMoveOnPurpose() const { return false; }

    testing_support::TestFolder folder;
    std::unique_ptr<ProgramUnderXvfb> program;
};

}  // namespace e2e
