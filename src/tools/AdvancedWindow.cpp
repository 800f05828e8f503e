#include "tools/AdvancedWindow.h"

#include "appservices/ErrorReport.h"
#include "dictionary/IndexFileReplace.h"
#include "platform/ControlLayout.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/FolderDescriptor.h"
#include "platform/PdfPageCount.h"
#include "platform/PlatformErrors.h"
#include "platform/SingleWindow.h"
#include "text/Fi_Module.h"
#include "text/NumberText.h"
#include "text/StringModule.h"
#include "tools/ToolWindowFrame.h"

#include <QProgressDialog>
#include <QRegularExpression>
#include <algorithm>
#include <utility>

using platform::Lock;

namespace {
platform::SingleWindow<AdvancedWindow> single;

constexpr int kWidth = 600;
constexpr int kHeight = 400;
// A count quicker than this shows no progress window.
constexpr int kShowProgressAfterMs = 400;

/// Characters as the user counts them: a letter beyond the basic plane is one, not two.
qsizetype Characters(const QString& text) {
    return text.toUcs4().size();
}

/// A part of a name read as a number and written with at least as many digits as the run has zeros. A
/// part that begins with a plain run of digits keeps them digit for digit: a long number (a scanner's time
/// stamp) read through a double would come out rounded, and two files could share one page number.
/// The name less its first ".pdf", any letter case.
QString PdfStem(const QString& name) {
    QString stem = name;
    const qsizetype at = stem.indexOf(QLatin1String(".pdf"), 0, Qt::CaseInsensitive);
    if (at >= 0) {
        stem.remove(at, 4);
    }
    return stem;
}

QString Padded(const QString& part, const QString& run) {
    static const QRegularExpression plainDigits(QStringLiteral("^[ \\t]*\\+?0*([0-9]+)(?![0-9.eE])"));
    const QRegularExpressionMatch digits = plainDigits.match(part);
    if (!digits.hasMatch()) {
        return NumberText::FormatNumber(NumberText::Val(part), run);
    }
    const QString number = digits.captured(1);
    return number.size() < run.size() ? QString(run.size() - number.size(), QLatin1Char('0')) + number : number;
}
}  // namespace

const QString AdvancedWindow::kNamingRuleMessage = QStringLiteral(
    "PDF File Names are not correct: you can use '-' only once for every PDFile. The procedure cancelled. ");
const QString AdvancedWindow::kChooseFolderPrompt =
    QStringLiteral("Please select an VelDictionary which contains at least mImg folder with several pdffile.");

AdvancedWindowBV::AdvancedWindowBV(int index, const QString& text, QWidget* parent)
    : QPushButton(text, parent), index_(index) {
    setObjectName(QStringLiteral("BV%1").arg(index));
}

AdvancedWindow* AdvancedWindow::Instance() {
    return single.Get([] { return new AdvancedWindow(); });
}

AdvancedWindow* AdvancedWindow::Existing() {
    return single.Existing();
}

AdvancedWindow::AdvancedWindow() {
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
    show();
}

void AdvancedWindow::Layout() {
    setWindowTitle(QStringLiteral("Advanced"));
    tools::MakeToolWindowContent(this, kWidth, kHeight);
}

void AdvancedWindow::CreateControls() {
    QWidget* content = centralWidget();
    auto* place = new platform::ControlLayout(content);
    const auto acrossTop = Lock::Left | Lock::Top | Lock::Right;
    const auto addBV = [&](int index, const QString& text, int top) {
        auto* button = new AdvancedWindowBV(index, text, content);
        place->Place(button, 20, top, 560, 22, acrossTop);
        bv_.push_back(button);
    };
    // Created in the design's order, which is also the focus order.
    addBV(0, QStringLiteral("Make VelDicImage of mImg containing several PDF files."), 55);

    Label1 = new QLabel(
        QStringLiteral("This is the window for heavy users: the functions presented are not officially supported."),
        content);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; color: rgb(128, 0, 0); }"));
    place->Place(Label1, 0, 0, 600, 20, acrossTop);

    addBV(1, QStringLiteral("Make VelDicHeadWord of mImg containing several PDF files."), 100);

    CloseBV = new QPushButton(QStringLiteral("Close"), content);
    CloseBV->setObjectName(QStringLiteral("CloseBV"));
    place->Place(CloseBV, 20, 360, 107, 20, Lock::Left | Lock::Top);
    tools::MakeCancelButton(this, CloseBV);

    addBV(2, QStringLiteral("Make VelDicHeadWord and VelDicImage of mImg containing several PDF files."), 143);

    Label2 = new QLabel(QStringLiteral("The PDF files must be named only with number characters and \"-\": 01.pdf, "
                                       "02.pdf ... etc; 01-1.pdf, 01-2.pdf, etc,; 01-01.pdf, ...\n"
                                       "Please note that you can use \"-\" only once for every pdffile."),
                        content);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place->Place(Label2, 37, 197, 531, 151, Lock::Left | Lock::Top | Lock::Right | Lock::Bottom);

    for (AdvancedWindowBV* button : bv_) {
        connect(button, &QPushButton::clicked, this,
                ErrorReport::Guarded([this, button](bool) { BV_Action(button->Index()); }));
    }
    connect(CloseBV, &QPushButton::clicked, this, ErrorReport::Guarded([this](bool) { CloseBV_Action(); }));
}

AdvancedWindowBV* AdvancedWindow::BV(int index) const {
    return index >= 0 && index < static_cast<int>(bv_.size()) ? bv_[static_cast<size_t>(index)] : nullptr;
}

void AdvancedWindow::Show() {
    if (isMinimized()) {
        showNormal();
    }
    show();
    raise();
    activateWindow();
}

void AdvancedWindow::CloseBV_Action() {
    close();
}

QString AdvancedWindow::UnlistableNameMessage(const QString& file) {
    QString shown = file;
    shown.replace(QLatin1Char('\n'), QLatin1String("<LF>")).replace(QLatin1Char('\r'), QLatin1String("<CR>"));
    return QStringLiteral(
               "The name of the PDF file \"%1\" holds a line end or \"#\": the index files cannot name it. "
               "Please rename the file. Nothing was written.")
        .arg(shown);
}

QString AdvancedWindow::NotWrittenMessage(const QStringList& files, const QString& reason) const {
    return QStringLiteral("The index files %1 of \"%2\" were not written.\n%3")
        .arg(files.join(QStringLiteral(", ")), Dic.NativePath(), reason);
}

void AdvancedWindow::BV_Action(int index) {
    EndCount();
    pending_.clear();
    if (!GetDic()) {
        return;
    }
    // A page entry is one line, and its file name ends at the first "#": such a name would give an index
    // whose lines no longer pair up, or whose entries name a file that is not there.
    for (const FolderItem& pdf : PdfFi) {
        const QString name = pdf.Name();
        if (name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('#'))) {
            platform::MsgBox(UnlistableNameMessage(pdf.NativePath()));
            platform::desktop().Launch(Dic);
            return;
        }
    }
    if (index < 0 || index > 2) {
        return;
    }
    const bool image = index != 1;
    const bool headwords = index != 0;
    // The names are checked before anything is counted or written, so refused names leave every file as it
    // was.
    if (headwords && !MakeVelDicHeadWord_TreatPDFName()) {
        EndPress();
        return;
    }
    CountPages([this, image, headwords] {
        if (image) {
            MakeVelDicImage();
        }
        if (headwords) {
            MakeVelDicHeadWord_TreatFiles();
        }
        EndPress();
    });
}

void AdvancedWindow::EndPress() {
    if (!pending_.empty()) {
        // All or none: a press never leaves new page entries beside old page numbers.
        QStringList files;
        for (const dictionary::IndexFileChange& change : pending_) {
            files << change.file.Name();
        }
        try {
            dictionary::ReplaceIndexFiles(dicFolder_.get(), pending_);
        } catch (const platform::PlatformException& e) {
            pending_.clear();
            platform::MsgBox(NotWrittenMessage(files, e.Message()));
            return;
        }
        pending_.clear();
    }
    platform::desktop().Launch(FolderItem(platform::ShownPathOf(dicFolder_.get(), Dic.NativePath())));
}

void AdvancedWindow::CountPages(std::function<void()> then) {
    pageCounts_.clear();
    afterCount_ = std::move(then);
    // Not modal: a modal progress window would turn the event loop inside each step. The buttons wait instead.
    progress_ = new QProgressDialog(QString(), QStringLiteral("Cancel"), 0, static_cast<int>(PdfFi.size()), this);
    progress_->setWindowTitle(windowTitle());
    progress_->setMinimumDuration(kShowProgressAfterMs);
    progress_->setAutoReset(false);
    progress_->setAutoClose(false);
    connect(progress_, &QProgressDialog::canceled, this, [this] { EndCount(); });
    for (AdvancedWindowBV* button : bv_) {
        button->setEnabled(false);
    }
    CountNext();
}

void AdvancedWindow::CountNext() {
    const size_t k = pageCounts_.size();
    if (k == PdfFi.size()) {
        const std::function<void()> then = std::exchange(afterCount_, nullptr);
        EndCount();
        then();
        return;
    }
    progress_->setLabelText(
        QStringLiteral("Counting the pages of \"%1\" (%2 of %3).").arg(PdfFi[k].Name()).arg(k + 1).arg(PdfFi.size()));
    progress_->setValue(static_cast<int>(k));
    counting_ = platform::CountPdfPagesBeside(this, PdfFi[k], [this](const platform::CountedPages& counted) {
        ErrorReport::Guard([&] {
            try {
                // A file that is no readable PDF gives no page, yet keeps its place beside its name.
                pageCounts_.push_back(std::max(0, counted.Get()));
            } catch (...) {
                EndCount();  // the press ends with the failure, which goes to the report
                throw;
            }
            CountNext();
        });
    });
}

void AdvancedWindow::EndCount() {
    counting_ = platform::Job();
    afterCount_ = nullptr;
    if (progress_) {
        progress_->disconnect(this);
        progress_->hide();
        progress_->deleteLater();
        progress_ = nullptr;
    }
    for (AdvancedWindowBV* button : bv_) {
        button->setEnabled(true);
    }
}

bool AdvancedWindow::GetDic() {
    Dic = FolderItem();
    dicFolder_ = platform::Descriptor();
    mImg = FolderItem();
    PdfFi.clear();
    PDFNames.clear();
    PDFPageCountArr.clear();
    PDFnameFormat.clear();

    platform::MsgBox(kChooseFolderPrompt);
    const FolderItem chosen = platform::dialogs().SelectFolder(QString());
    if (chosen.IsNull()) {
        return false;
    }
    Dic = chosen;
    dicFolder_ = platform::OpenChosenFolder(Dic.NativePath());
    mImg = Dic.Child(QStringLiteral("mImg"));
    if (!mImg.Exists()) {
        return false;
    }
    // An entry keeps its own name: the page entries must name what stands in mImg, also for a link.
    // Numbered parts are taken in number order ("2.pdf" before "10.pdf"), so that the page numbers ascend
    // whether or not the names were padded.
    std::vector<FolderItem> entries = mImg.VisibleEntries();
    std::stable_sort(entries.begin(), entries.end(), [](const FolderItem& a, const FolderItem& b) {
        const QString stemA = PdfStem(a.Name());
        const QString stemB = PdfStem(b.Name());
        if (NumberText::NaturalLess(stemA, stemB)) {
            return true;
        }
        return !NumberText::NaturalLess(stemB, stemA) && FolderItem::NameLess(a.Name(), b.Name());
    });
    for (const FolderItem& entry : entries) {
        const QString name = entry.Name();
        if (Fi_Module::mFiMod_GetExtensionFromFileName(name).compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0) {
            continue;
        }
        PdfFi.push_back(entry);
        PDFNames << PdfStem(name);
    }
    return !PdfFi.empty();
}

void AdvancedWindow::MakeVelDicImage() {
    const std::vector<qint64>& counts = pageCounts_;
    QStringList lines;
    for (size_t k = 0; k < PdfFi.size(); ++k) {
        const QString name = PdfFi[k].Name();
        const QString run = StringModule::mStrMod_GetFormatOfNumber(counts[k]);
        for (qint64 p = 1; p <= counts[k]; ++p) {
            lines << name + QLatin1Char('#') + NumberText::FormatNumber(p, run);
        }
    }
    Prepare(QStringLiteral("VelDicImage"), lines + lines, true);
}

void AdvancedWindow::MakeVelDicHeadWord() {
    if (MakeVelDicHeadWord_TreatPDFName()) {
        MakeVelDicHeadWord_TreatFiles();
    }
}

QString AdvancedWindow::GetFormat(const QString& text) {
    return QString(Characters(text), QLatin1Char('0'));
}

bool AdvancedWindow::MakeVelDicHeadWord_TreatPDFName() {
    QString firstFormat;
    QString secondFormat;
    qsizetype largestFieldCount = 0;
    for (const QString& name : PDFNames) {
        const QStringList fields = name.split(QLatin1Char('-'));
        largestFieldCount = std::max(largestFieldCount, fields.size());
        if (fields.size() == 1) {
            if (Characters(name) > firstFormat.size()) {
                firstFormat = GetFormat(name);
            }
            continue;
        }
        if (Characters(fields[0]) > firstFormat.size()) {
            firstFormat = GetFormat(fields[0]);
        }
        if (Characters(fields[1]) > secondFormat.size()) {
            secondFormat = GetFormat(fields[1]);
        }
    }
    if (largestFieldCount >= 3) {
        platform::MsgBox(kNamingRuleMessage);
        return false;
    }
    for (QString& name : PDFNames) {
        const QStringList fields = name.split(QLatin1Char('-'));
        QString stem = Padded(fields[0], firstFormat);
        if (!secondFormat.isEmpty()) {
            stem += QLatin1Char('=') + Padded(fields.size() > 1 ? fields[1] : QString(), secondFormat);
        }
        name = stem;
    }
    PDFnameFormat = secondFormat.isEmpty() ? firstFormat : firstFormat + QLatin1Char('=') + secondFormat;
    return true;
}

void AdvancedWindow::MakeVelDicHeadWord_TreatFiles() {
    PDFPageCountArr = pageCounts_;
    const qint64 largest =
        PDFPageCountArr.empty() ? 0 : *std::max_element(PDFPageCountArr.begin(), PDFPageCountArr.end());
    const QString pageRun = StringModule::mStrMod_GetFormatOfNumber(largest);

    QStringList pageNumbers;
    for (size_t k = 0; k < PdfFi.size(); ++k) {
        for (qint64 p = 1; p <= PDFPageCountArr[k]; ++p) {
            pageNumbers << PDFNames[static_cast<qsizetype>(k)] + QLatin1Char('=') +
                               NumberText::FormatNumber(p, pageRun);
        }
    }
    QStringList lines = pageNumbers;
    for (qsizetype i = 0; i < pageNumbers.size(); ++i) {
        lines << QString();
    }
    Prepare(QStringLiteral("VelDicHeadWord"), lines, true);
    Prepare(QStringLiteral("format"), {PDFnameFormat + QLatin1Char('=') + pageRun}, false);
}

void AdvancedWindow::Prepare(const QString& name, const QStringList& lines, bool keepBackup) {
    // The existing spelling ("Format") is the file readers find, so it is the one replaced.
    pending_.push_back(
        {Dic.ExactChild(platform::ChildNameAt(dicFolder_.get(), name)), dictionary::IndexFileBytes(lines), keepBackup});
}
