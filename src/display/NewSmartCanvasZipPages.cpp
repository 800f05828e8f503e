// The picture canvas's pages of zip archives: the archive's page pictures listed in name order, and a page
// extracted and read beside the window thread.
#include "display/NewSmartCanvas.h"

#include "platform/Dialogs.h"
#include "platform/KnownFolders.h"

#include <algorithm>

void NewSmartCanvas::GetZipFiInfo(const FolderItem& file) {
    MyUnZipMBS = std::make_unique<platform::ZipArchive>(file);
    ZipPageName.clear();
    if (MyUnZipMBS->IsOpen()) {
        for (const QString& name : MyUnZipMBS->EntryNames()) {
            if (name.isEmpty() || name.endsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) {
                continue;
            }
            if (IsPictureExtension(GetExtensionFromFileName(name.section(QLatin1Char('/'), -1)))) {
                ZipPageName << name;
            }
        }
    }
    std::sort(ZipPageName.begin(), ZipPageName.end(), FolderItem::NameLess);
    ZipPageName.prepend(QString());
    PageNum = 0;
    PageTotal = static_cast<int>(ZipPageName.size()) - 1;
}

bool NewSmartCanvas::GetPageFromZipFi(const FolderItem& file) {
    if (!IsSameSource(file) || !MyUnZipMBS) {
        const int asked = PageNum;
        TakeSource(file);
        GetZipFiInfo(file);
        PageNum = asked;
    }
    if (ZipPageName.size() - 1 < PageNum) {
        platform::MsgBox(QStringLiteral("GetPageFromZipFi: error: pagenum is too big."));
        return false;
    }
    if (PageNum < 1) {
        return false;  // pages count from 1: element 0 names no picture
    }
    const QString entry = MyUnZipMBS->FindEntry(ZipPageName[PageNum]);
    if (entry.isEmpty()) {
        return false;
    }
    // Extracted and read beside the window thread: an entry that cannot be extracted, or is no picture,
    // leaves the page shown.
    RequestPage(ZipPageJob(PageNum, entry));
    return true;
}

CanvasPageJob NewSmartCanvas::ZipPageJob(int page, const QString& entry) const {
    CanvasPageJob job;
    job.key = source_;
    job.key.page = page;
    job.archive = PictureFi.NativePath();
    job.entry = entry;
    job.temporary = platform::GetSpecialFolder(platform::SpecialFolder::Temporary).NativePath();
    job.forScreen = ScreenMaker();
    return job;
}

void NewSmartCanvas::GetPageFromArchiveEntry(const FolderItem& archive, const QString& entry,
                                             const FolderItem& target) {
    CanvasPageJob job;
    job.key = StampOf(archive);
    job.key.entry = entry;
    job.archive = archive.NativePath();
    job.entry = entry;
    job.temporary = platform::GetSpecialFolder(platform::SpecialFolder::Temporary).NativePath();
    job.target = target.NativePath();
    job.ledger = pageFiles_;
    job.asked = pageFiles_->Ask();
    job.forScreen = ScreenMaker();
    RequestPage(job);
}
