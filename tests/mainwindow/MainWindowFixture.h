#pragma once

#include "app/AppFixture.h"
#include "dictionary/DicItem.h"
#include "display/NewSmartCanvas.h"
#include "mainwindow/MainWindow.h"
#include "platform/KnownFolders.h"
#include "platform/PdfPageCount.h"
#include "platform/PopplerPageCount.h"
#include "support/DisplayWaits.h"
#include "support/PdfFixture.h"
#include "support/SampleDictionaries.h"
#include "text/StringModule.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

/// An application with its folders made (as a finished start-up leaves them), the text module open and the
/// page counter installed, and helpers to lay out dictionary groups and drive a main window as a user does.
class MainWindowFixture : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        OpenFolders();
        StringModule::mStrMod_OpenThisModule();
        platform::InstallPopplerPageCounter();
        platform::OverrideSpecialFolder(platform::SpecialFolder::Temporary,
                                        FolderItem(folder.MakeFolder(QStringLiteral("temp"))));
    }

    void TearDown() override {
        AppFixture::TearDown();
        platform::OverrideSpecialFolder(platform::SpecialFolder::Temporary, std::nullopt);
        platform::InstallPdfPageCounter({});
    }

    /// Waits until the PDF of the page asked for last is open and its page in the view: PDFs open beside
    /// the window thread.
    static void WaitForPdf(MainWindow* window) {
        ASSERT_TRUE(WaitUntil([window] { return !window->IsOpeningPdf(); })) << "the PDF never opened";
    }

    /// Makes the window active again once events are handled: the offscreen platform makes a pop-up's
    /// window active when it handles the pop-up's events, though the pop-up is hidden by then.
    static bool MakeActive(QWidget* window) {
        QTest::qWait(20);
        window->activateWindow();
        return QTest::qWaitForWindowActive(window, 60000) && QApplication::activeWindow() == window;
    }

    /// Resizes the window's content (below the menu bar) and waits until its controls have followed.
    static bool ResizeContent(MainWindow* window, int width, int height) {
        window->SetWidth(width);
        window->SetHeight(height);
        return WaitUntil([&] { return window->centralWidget()->size() == QSize(width, height); });
    }

    /// The control's place in window coordinates (the content area below the menu bar).
    static QRect InWindow(MainWindow* window, const QWidget* control) {
        return QRect(control->mapTo(window->centralWidget(), QPoint(0, 0)), control->size());
    }

    QString GroupPath(const QString& group) const {
        return folder.PathOf(QStringLiteral("program/DictionaryGroupFolder/") + group);
    }

    /// A small complete dictionary of one PDF, one page per headword given.
    void WriteDictionary(const QString& group, const QString& name, const QStringList& headwords = {"A", "B"}) {
        sample_data::SampleDictionary dictionary;
        dictionary.folderName = name;
        dictionary.headwords = headwords;
        dictionary.headwordsPerPage = 1;
        dictionary.sourceBaseName = QStringLiteral("Book");
        ASSERT_TRUE(sample_data::WriteSampleDictionary(GroupPath(group), dictionary));
    }

    /// A dictionary folder written line by line: one page entry per headword, and its page files in mImg
    /// (a name ending in ".pdf" becomes a one-page PDF showing the name, any other a picture).
    void WriteIndexedDictionary(const QString& group, const QString& name, const QStringList& headwords,
                                const QStringList& entries, const QStringList& files) {
        const QString dictionary = GroupPath(group) + QLatin1Char('/') + name;
        ASSERT_TRUE(sample_data::WriteLines(dictionary + "/VelDicHeadWord", headwords));
        ASSERT_TRUE(sample_data::WriteLines(dictionary + "/VelDicImage", entries));
        for (const QString& file : files) {
            const QString path = dictionary + "/mImg/" + file;
            QDir().mkpath(QFileInfo(path).path());
            if (file.endsWith(".pdf")) {
                ASSERT_TRUE(testing_support::WriteTextPdf(path, {file, file + " 2", file + " 3"}));
            } else {
                QFile out(path);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                out.write(sample_data::PagePicture({file}));
            }
        }
    }

    /// The sample groups "1 Latin" and "2 Greek" of the program's run command.
    void WriteSampleGroups() { ASSERT_FALSE(sample_data::WriteSampleDictionaryGroups(programFolder).isEmpty()); }

    QString PrefPath(const QString& group) const {
        return QStringLiteral("config/Tamlin_SoftWare/Folivant2/DictionaryGroup/") + group + QStringLiteral(".text");
    }
    void WritePref(const QString& group, const QByteArray& bytes) { folder.WriteFile(PrefPath(group), bytes); }
    QByteArray ReadPref(const QString& group) const { return folder.ReadFile(PrefPath(group)); }
    bool PrefExists(const QString& group) const { return QFileInfo::exists(folder.PathOf(PrefPath(group))); }

    /// Presses the group pop-up (which lists the groups afresh) and chooses the group of that name.
    static void ChooseGroup(MainWindow* window, const QString& group) {
        window->DicGrPU->showPopup();
        window->DicGrPU->hidePopup();
        const int row = window->DicGrPU->findText(group);
        ASSERT_GE(row, 0) << group.toStdString();
        window->DicGrPU->SetListIndex(row);
        WaitForPdf(window);
    }

    static void ChooseDictionary(MainWindow* window, const QString& name) {
        const int row = window->DicPU->findText(name);
        ASSERT_GE(row, 0) << name.toStdString();
        window->DicPU->SetListIndex(row);
        WaitForPdf(window);
    }

    static QStringList Rows(const PopupMenu* popup) {
        QStringList rows;
        for (int i = 0; i < popup->ListCount(); ++i) {
            rows << popup->List(i);
        }
        return rows;
    }

    /// Types the text into the search field with real key events and presses Return.
    static void TypeAndReturn(MainWindow* window, const QString& text) {
        window->SearchTF->setFocus();
        window->SearchTF->clear();
        QTest::keyClicks(window->SearchTF, text);
        QTest::keyClick(window->SearchTF, Qt::Key_Return);
        WaitForPdf(window);
    }

    /// TypeAndReturn, then lets the page (and the one after it) arrive in the canvas, which loads beside the
    /// window thread.
    static void TypeAndReturnUntilLoaded(MainWindow* window, const QString& text) {
        TypeAndReturn(window, text);
        testing_support::WaitUntilLoaded(*window->Viewer_Canvas);
    }
};
