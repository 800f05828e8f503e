#pragma once

#include "e2e/ProgramUnderXvfb.h"
#include "support/SampleDictionaries.h"

#include <gtest/gtest.h>
#include <QStandardPaths>
#include <memory>

namespace e2e {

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
        ASSERT_TRUE(program->Start()) << program->Output().toStdString();
    }

    /// Whether the road runs under a window manager (openbox), as on a desktop.
    virtual bool UnderWindowManager() const { return false; }

    testing_support::TestFolder folder;
    std::unique_ptr<ProgramUnderXvfb> program;
};

}  // namespace e2e
