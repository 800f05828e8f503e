#pragma once

#include <QString>
#include <exception>
#include <new>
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

/// The message text of a failure, for the user.
inline QString MessageOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const PlatformException& e) {
        return e.Message();
    } catch (const std::bad_alloc&) {
        // poppler runs out on a hostile book: "std::bad_alloc" would tell the user nothing.
        return QStringLiteral("There was not enough memory.");
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown failure");
    }
}

}  // namespace platform
