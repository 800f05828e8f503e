#pragma once

#include <QByteArray>
#include <QString>
#include <ostream>

// GoogleTest prints these as their text, so a failed comparison of names or file contents reads plainly.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"';
    for (const char c : bytes) {
        if (c == '\n') {
            *os << "\\n";
        } else {
            *os << c;
        }
    }
    *os << '"';
}
