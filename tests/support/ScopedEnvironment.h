#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QtGlobal>

namespace testing_support {

/// Sets environment variables for the life of the object and puts back what they were (unset ones
/// unset again), so one test's HOME or XDG folders never reach the next test.
class ScopedEnvironment {
  public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        for (auto it = saved_.crbegin(); it != saved_.crend(); ++it) {
            if (it->second.isNull()) {
                qunsetenv(it->first.constData());
            } else {
                qputenv(it->first.constData(), it->second);
            }
        }
    }
    void Set(const char* name, const QByteArray& value) {
        saved_.append({name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
        qputenv(name, value);
    }
    void Unset(const char* name) {
        saved_.append({name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
        qunsetenv(name);
    }

  private:
    QList<QPair<QByteArray, QByteArray>> saved_;
};

}  // namespace testing_support
