/*
 * Gives each dictionary test a fresh folder "Lexicon" inside root and points the Temporary special
 * folder at the fixture's own temporary folder, so extracted pages land where ExtractedFiles can
 * see them. SetUp must run before any helper: it installs poppler as the page counter, redirects
 * Temporary and creates Lexicon/mImg. TearDown clears the redirect and the counter. Every helper
 * puts its relative path under Lexicon/.
 */
#include "DictionaryFixture.h"

#include "platform/PdfPageCount.h"
#include "platform/PopplerPageCount.h"

#include <QDir>
#include <QFileInfo>

void DictionaryFixture::SetUp() {
    platform::InstallPopplerPageCounter();
    platform::OverrideSpecialFolder(platform::SpecialFolder::Temporary, FolderItem(temporary.Path()));
    root.MakeFolder(QStringLiteral("Lexicon/mImg"));
}

void DictionaryFixture::TearDown() {
    platform::OverrideSpecialFolder(platform::SpecialFolder::Temporary, std::nullopt);
    // An empty counter replaces poppler.
    platform::InstallPdfPageCounter({});
}

void DictionaryFixture::Reset() {
    // Removing the whole folder also drops nested files the test wrote, so mImg has to be made
    // again.
    QDir(root.PathOf(QStringLiteral("Lexicon"))).removeRecursively();
    root.MakeFolder(QStringLiteral("Lexicon/mImg"));
    dialogs.shown.clear();
}

QString DictionaryFixture::PathOf(const QString& relative) const {
    return root.PathOf(QStringLiteral("Lexicon/") + relative);
}

QString DictionaryFixture::Write(const QString& relative, const QByteArray& bytes) const {
    return root.WriteFile(QStringLiteral("Lexicon/") + relative, bytes);
}

void DictionaryFixture::WriteLines(const QString& relative, const QStringList& lines) const {
    QByteArray bytes;
    for (const QString& line : lines) {
        // The last line gets its LF too; an empty list writes an empty file.
        bytes += line.toUtf8() + '\n';
    }
    Write(relative, bytes);
}

void DictionaryFixture::WriteIndex(const QStringList& headwords, const QStringList& entries) const {
    WriteLines(QStringLiteral("VelDicHeadWord"), headwords);
    WriteLines(QStringLiteral("VelDicImage"), entries);
}

QByteArray DictionaryFixture::Read(const QString& relative) const {
    return root.ReadFile(QStringLiteral("Lexicon/") + relative);
}

bool DictionaryFixture::Exists(const QString& relative) const {
    return QFileInfo::exists(PathOf(relative));
}

FolderItem DictionaryFixture::Folder() const {
    return FolderItem(root.PathOf(QStringLiteral("Lexicon")));
}

std::unique_ptr<DicItem> DictionaryFixture::Open(bool opened, int fitWidth) const {
    return std::make_unique<DicItem>(Folder(), opened, fitWidth);
}

QStringList DictionaryFixture::ExtractedFiles() const {
    // Hidden entries are included and . and .. are not, sorted by name.
    return QDir(temporary.PathOf(QStringLiteral("Folivant2-temp")))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}
