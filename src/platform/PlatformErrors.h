#pragma once

#include <QString>
#include <stdexcept>

// The failures the platform raises. Handlers let them travel up to the application's error report,
// except where a routine is meant to catch one kind (a missing object, typically).
namespace platform {

class PlatformException : public std::runtime_error {
  public:
    explicit PlatformException(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
    virtual QString TypeName() const = 0;
};

/// An object that should be there is not: a null item, a folder that cannot be formed.
class NilObjectException : public PlatformException {
  public:
    using PlatformException::PlatformException;
    QString TypeName() const override { return QStringLiteral("NilObjectException"); }
};

/// An index outside the bounds of a list, an array or a folder's entries.
class OutOfBoundsException : public PlatformException {
  public:
    using PlatformException::PlatformException;
    QString TypeName() const override { return QStringLiteral("OutOfBoundsException"); }
};

/// Reading or writing a file failed.
class IOException : public PlatformException {
  public:
    using PlatformException::PlatformException;
    QString TypeName() const override { return QStringLiteral("IOException"); }
};

}  // namespace platform
