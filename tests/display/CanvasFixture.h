#pragma once

#include "display/NewSmartCanvas.h"
#include "platform/KnownFolders.h"
#include "support/DisplayWaits.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

namespace display_testing {

/// A canvas of 300 x 400 on screen, whose temporary folder is the folder "tmp" of a test folder.
class CanvasLoading : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::OverrideSpecialFolder(platform::SpecialFolder::Temporary, FolderItem(temp.MakeFolder("tmp")));
        canvas.resize(300, 400);
        canvas.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas, 60000));
    }
    void TearDown() override { platform::OverrideSpecialFolder(platform::SpecialFolder::Temporary, std::nullopt); }

    /// A shell script standing in for a tool; it appends its arguments to calls.log.
    QString Script(const QString& name, const QString& body) {
        QString path = temp.WriteFile(
            name, ("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + temp.PathOf("calls.log") + "'\n" + body + "\n").toUtf8());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    /// The real pdftocairo behind a script that also copies every picture it writes into the test folder's
    /// "kept" (the canvas removes its own once read).
    QString KeepingRenderer(const QString& real) {
        temp.MakeFolder("kept");
        return Script("pdftocairo", "'" + real +
                                        "' \"$@\" || exit $?\nfor word; do prefix=$word; done\ncp \"$prefix\".* '" +
                                        temp.PathOf("kept") + "'/");
    }
    int Calls() const { return temp.ReadFile("calls.log").count('\n'); }
    /// The arguments of every call of the scripts so far, one line a call.
    QStringList CallLines() const {
        return QString::fromUtf8(temp.ReadFile("calls.log")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    /// Asks for the page and lets it arrive.
    bool Load(const FolderItem& file, int page) {
        const bool result = canvas.GetPageFromFi(file, page);
        testing_support::WaitUntilLoaded(canvas);
        return result;
    }
    QString TempFolder() const { return temp.PathOf("tmp"); }
    bool ToolsPresent() const { return !canvas.PdfImagesDir.isEmpty() && !canvas.PdfInfoDir.isEmpty(); }

    testing_support::TestFolder temp;
    testing_support::ScriptedDialogs dialogs;
    NewSmartCanvas canvas;
};

}  // namespace display_testing
