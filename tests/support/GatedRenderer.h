#pragma once

#include "support/TestFolder.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace testing_support {

/// A stand-in for pdftocairo that takes as long as the test wants: each run records its arguments, waits
/// until the gate is open (two minutes at most: only the test opens it, however busy the machine), then writes
/// the picture set for the page asked (else the picture set for page 0) as the TIFF file of the output prefix
/// it was given.
class GatedRenderer {
  public:
    /// The renderer's files go into the folder `name` of the test folder.
    GatedRenderer(const TestFolder& folder, const QString& name = QStringLiteral("renderer"));

    /// The program to give the canvas as its pdftocairo.
    QString Program() const;
    void SetPage(int page, const QImage& picture) const;
    void Open() const;
    void Close() const;
    /// The arguments of every run so far, one line a run.
    QStringList Runs() const;
    /// The pages asked by the runs so far, in order.
    QList<int> PagesAsked() const;

  private:
    QString folder_;
};

}  // namespace testing_support
