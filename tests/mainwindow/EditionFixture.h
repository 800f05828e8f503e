#pragma once

#include "MainWindowFixture.h"

#include "display/HeadWordWin.h"

#include <QDir>
#include <map>

/// A main window on a dictionary whose index files the test writes, in dictionary edition mode.
class EditionFixture : public MainWindowFixture {
  protected:
    void TearDown() override {
        // Edits a test left unsaved would make the closing ask, and the scripted answer (Cancel) keep the
        // window open.
        for (const auto& window : ThisAppModule::MainWindows) {
            if (window) {
                window->EditWordsUnsaved = false;
                window->EditContentsUnsaved = false;
            }
        }
        // Entering edition mode shows the headword window.
        if (HeadWordWin* window = HeadWordWin::Existing()) {
            window->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainWindowFixture::TearDown();
    }

    /// Group "G", dictionary "D": mImg/Book.pdf with one page per headword (entries "Book.pdf#1" and on),
    /// then the index files replaced by the given texts (a null text leaves that file as written).
    void WriteEdited(int pages, const QByteArray& image, const QByteArray& headwords, const QByteArray& toc = {},
                     const QString& language = {}) {
        QStringList words;
        for (int i = 0; i < pages; ++i) {
            words << QString(QChar(u'A' + i % 26)) + QString::number(i);
        }
        WriteDictionary(QStringLiteral("G"), QStringLiteral("D"), words);
        if (!image.isNull()) {
            folder.WriteFile(DicFile("VelDicImage"), image);
        }
        if (!headwords.isNull()) {
            folder.WriteFile(DicFile("VelDicHeadWord"), headwords);
        }
        if (!toc.isNull()) {
            folder.WriteFile(DicFile("VelDicTOC"), toc);
        }
        if (!language.isEmpty()) {
            folder.WriteFile(DicFile(language), {});
        }
    }

    static QString DicFile(const QString& name) { return QStringLiteral("program/DictionaryGroupFolder/G/D/") + name; }
    QByteArray Read(const QString& name) const { return folder.ReadFile(DicFile(name)); }
    bool Has(const QString& name) const { return QFileInfo::exists(folder.PathOf(DicFile(name))); }
    /// Every entry of the dictionary folder but mImg, with its bytes.
    std::map<QString, QByteArray> Files() const {
        std::map<QString, QByteArray> files;
        for (const QString& name : testing_support::EntryNames(folder.PathOf(DicFile({})))) {
            if (name != QLatin1String("mImg")) {
                files[name] = Read(name);
            }
        }
        return files;
    }

    /// A new window with the dictionary open, its edition lists filled.
    MainWindow* OpenForEdition() {
        MainWindow* window = NewWindow();
        ChooseGroup(window, QStringLiteral("G"));
        if (window->CurrentMode == 0) {
            window->ModeConfiguration(1);
        }
        if (window->CurrentMode == 0) {
            // The mode switch is not there yet: fill the lists as it would.
            window->CurrentMode = 1;
            window->Edit_MakeLists();
        }
        return window;
    }

    /// Closes the window dropping its edits, and removes group "G", for the next case of a table.
    void Discard(MainWindow* window) {
        window->EditWordsUnsaved = false;
        window->EditContentsUnsaved = false;
        window->close();
        QDir(GroupPath(QStringLiteral("G"))).removeRecursively();
    }

    /// The rows of a list, each "column 0|column 1".
    static QStringList Rows(const Listbox* list) {
        QStringList rows;
        for (int r = 0; r < list->ListCount(); ++r) {
            rows << list->Cell(r, 0) + QLatin1Char('|') + list->Cell(r, 1);
        }
        return rows;
    }
};
