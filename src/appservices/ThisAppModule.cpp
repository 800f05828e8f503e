/*
 * Fills the shared extension set and judges whether a folder is a dictionary or could become one.
 * isDicOrNot needs three named children. isDicPossibleOrNot needs a visible mImg entry whose
 * extension is in PictExtDic, so OpenThisAppModule must run before it or it throws.
 */
#include "appservices/ThisAppModule.h"

#include "platform/PlatformErrors.h"
#include "text/Fi_Module.h"

namespace ThisAppModule {

namespace {

void RequireItem(const FolderItem& folder, const char* routine) {
    if (folder.IsNull()) {
        throw platform::NilObjectException(QStringLiteral("%1: no folder").arg(QLatin1String(routine)));
    }
}

}  // namespace

void OpenThisAppModule() {
    PictExtDic.emplace();
    // Each extension is listed in both cases, but ExtensionSet folds case on insert, so each pair
    // ends up as one key.
    const QString literal =
        QStringLiteral("zip,ZIP,png,PNG,jpg,JPG,jpeg,JPEG,pdf,PDF,tiff,TIFF,tif,TIF,bmp,BMP,gif,GIF,pict,PICT,pct,PCT");
    for (const QString& field : literal.split(QLatin1Char(','))) {
        PictExtDic->Insert(field);
    }
}

bool isDicOrNot(const FolderItem& folder) {
    RequireItem(folder, "isDicOrNot");
    if (!folder.Visible() || !folder.Directory()) {
        return false;
    }
    for (const char* name : {"VelDicHeadWord", "VelDicImage", "mImg"}) {
        if (!folder.Child(QLatin1String(name)).Exists()) {
            return false;
        }
    }
    return true;
}

bool isDicPossibleOrNot(const FolderItem& folder) {
    RequireItem(folder, "isDicPossibleOrNot");
    if (!folder.Visible() || !folder.Directory()) {
        return false;
    }
    const FolderItem mImg = folder.Child(QStringLiteral("mImg"));
    if (!mImg.Exists()) {
        return false;
    }
    if (!PictExtDic) {
        throw platform::NilObjectException(QStringLiteral("isDicPossibleOrNot: PictExtDic"));
    }
    const int count = mImg.Count();
    // Entries are read by index 1 to Count, and the first visible one with a listed extension ends
    // the search with true.
    for (int i = 1; i <= count; ++i) {
        const FolderItem entry = mImg.Item(i);
        if (entry.Visible() && PictExtDic->HasKey(Fi_Module::mFiMod_GetExtensionFromFileName(entry.Name()))) {
            return true;
        }
    }
    return false;
}

}  // namespace ThisAppModule
