// Outside on-line dictionaries, page functions, the logo and the version, and the menu commands that
// lead to the companion windows.
#include "appservices/AppVersion.h"
#include "appservices/Resources.h"
#include "appservices/ThisAppModule.h"
#include "dictionary/DicItem.h"
#include "display/MyPDFView.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/OutsideSites.h"
#include "platform/Desktop.h"
#include "platform/PlatformErrors.h"
#include "reference/AboutWindow.h"
#include "reference/DictionaryAppWindow.h"

#include <QCheckBox>
#include <QPainter>

void MainWindow::WebBV_Open() {
    for (int row = 0; row < OutsideSites::kWebRowCount; ++row) {
        WebBV->AddRow(OutsideSites::WebRowText(row));
    }
}

void MainWindow::WebBV_Action() {
    const QString address = OutsideSites::WebAddress(WebBV->MenuValue, SearchTF->text());
    if (!address.isEmpty()) {
        platform::desktop().ShowURL(address);
    }
}

void MainWindow::LaunchBV_Open() {
    LaunchBV->AddRow(QStringLiteral("Launch the picture."));
    LaunchBV->AddRow(QStringLiteral("Show DEAF abbreviation."));
}

void MainWindow::LaunchBV_Action() {
    switch (LaunchBV->MenuValue) {
        case 0: {
            if (DicPU->ListIndex() == -1) {
                return;
            }
            // Without an open dictionary, or before its first page, there is no page file to open.
            const DicItem* item = CurrentDicItem();
            if (item && !item->PictureFi.IsNull()) {
                platform::desktop().Launch(item->PictureFi);
            }
            return;
        }
        case 1:
            ShowDEAFabb();
            return;
        default:
            return;
    }
}

void MainWindow::ShowDEAFabb() {
    const platform::PdfSelection selection = PDFView->currentSelection();
    platform::desktop().ShowURL(OutsideSites::DeafBibliographyAddress(selection ? selection.stringValue() : QString()));
}

void MainWindow::Canvas1_Paint(QPainter& g, const QRect&) {
    const QColor green(16, 127, 64);
    g.setPen(green);
    g.setBrush(Qt::NoBrush);
    g.drawRect(0, 0, Canvas1->width() - 1, Canvas1->height() - 1);
    const QPixmap logo = Tamlin_Logo();
    if (!logo.isNull()) {
        g.drawPixmap(QRect(0, 0, Canvas1->width(), Canvas1->height()), logo, logo.rect());
    }
}

void MainWindow::Canvas1_DoubleClick(int, int) {}

bool MainWindow::Canvas1_MouseDown(int, int) {
    return true;
}

void MainWindow::Canvas1_MouseUp(int, int) {
    AboutWindow::Instance()->Show();
}

void MainWindow::VersionST_Open() {
    VersionST->setText(QStringLiteral("v. %1.%2.").arg(AppVersion::MajorVersion).arg(AppVersion::MinorVersion));
}

bool MainWindow::_DicAppWinfromPDF_Action() {
    const platform::PdfSelection selection = PDFView->currentSelection();
    if (selection.isNull()) {
        return true;
    }
    DictionaryAppWindow* lookup = DictionaryAppWindow::Instance();
    const QString text = selection.stringValue();
    if (text.isEmpty()) {
        lookup->Show();
        return true;
    }
    lookup->TF->setText(text);
    lookup->Search();
    // The keyboard goes to the word field, so that the user types on there: its window comes to the front
    // and takes the keys, open before or not, this window active or not.
    lookup->Show();
    lookup->TF->setFocus();
    lookup->TF->setCursorPosition(lookup->TF->text().length());
    return true;
}

bool MainWindow::_DicAppWinLatin_Action() {
    QCheckBox* box = DictionaryAppWindow::Instance()->LatinWordCB;
    box->setChecked(!box->isChecked());
    return true;
}

bool MainWindow::_DictionaryOpenDictionaryGroupFolder_Action() {
    if (ThisAppModule::DicGroupeFolder.IsNull()) {
        throw platform::NilObjectException(QStringLiteral("DicGroupeFolder is not set."));
    }
    platform::desktop().Launch(ThisAppModule::DicGroupeFolder);
    return true;
}
