#pragma once

#include "dictionary/DicItem.h"
#include "platform/KnownFolders.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>
#include <QStringList>
#include <memory>

/// A dictionary folder "Lexicon" in a temporary folder, a private temporary folder for extracted pages,
/// poppler as the PDF page counter and scripted dialogs that record the messages shown.
class DictionaryFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    /// Starts the dictionary folder afresh (only an empty mImg left) and forgets the messages shown.
    void Reset();
    /// Writes a file of the dictionary folder (a path relative to it).
    QString Write(const QString& relative, const QByteArray& bytes = {}) const;
    /// Writes a text file of the dictionary folder, every line ended by LF.
    void WriteLines(const QString& relative, const QStringList& lines) const;
    /// Writes VelDicHeadWord and VelDicImage.
    void WriteIndex(const QStringList& headwords, const QStringList& entries) const;
    QByteArray Read(const QString& relative) const;
    bool Exists(const QString& relative) const;
    QString PathOf(const QString& relative) const;
    FolderItem Folder() const;
    std::unique_ptr<DicItem> Open(bool opened = true, int fitWidth = 0) const;
    /// The names in the shared extraction folder "Folivant2-temp".
    QStringList ExtractedFiles() const;

    testing_support::TestFolder root;
    testing_support::TestFolder temporary;
    testing_support::ScriptedDialogs dialogs;
};
