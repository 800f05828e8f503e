#pragma once

#include "dictionary/IndexFileReplace.h"
#include "platform/PlatformErrors.h"

#include <QList>
#include <QStringList>
#include <utility>

namespace testing_support {

/// File operations that do the real work but fail at the chosen steps (counted from 1 over every
/// operation, removals included). Records the operations run. Installs itself while it lives.
class FailingFileOperations final : public dictionary::FileOperations {
  public:
    explicit FailingFileOperations(QList<int> failAt = {})
        : failAt_(std::move(failAt)), real_(dictionary::fileOperations()) {
        dictionary::InstallFileOperations(this);
    }
    ~FailingFileOperations() override { dictionary::InstallFileOperations(nullptr); }

    void WriteTemporary(int folder, const QString& target, const QString& temporary, const QByteArray& bytes) override {
        Step(QStringLiteral("write"));
        real_.WriteTemporary(folder, target, temporary, bytes);
    }
    void Link(int folder, const QString& from, const QString& to) override {
        Step(QStringLiteral("link"));
        real_.Link(folder, from, to);
    }
    void Rename(int folder, const QString& from, const QString& to) override {
        Step(QStringLiteral("rename"));
        real_.Rename(folder, from, to);
    }
    bool Remove(int folder, const QString& name) override {
        if (Failing(QStringLiteral("remove"))) {
            return false;
        }
        return real_.Remove(folder, name);
    }

    /// The operations run, in order ("write", "link", "rename", "remove").
    QStringList steps;

  private:
    bool Failing(const QString& step) {
        steps << step;
        return failAt_.contains(static_cast<int>(steps.size()));
    }
    void Step(const QString& step) {
        if (Failing(step)) {
            throw platform::IOException(QStringLiteral("injected failure at step %1 (%2)").arg(steps.size()).arg(step));
        }
    }
    QList<int> failAt_;
    dictionary::FileOperations& real_;
};

}  // namespace testing_support
