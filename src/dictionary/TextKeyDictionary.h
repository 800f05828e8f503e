#pragma once

#include "platform/PlatformErrors.h"

#include <QHash>
#include <QString>
#include <utility>
#include <vector>

namespace dictionary {

/// A map from text keys to values whose keys compare without regard to letter case ("Atlas" and "ATLAS"
/// are one key). Keys keep the order in which they were first set; setting a value under a key that is
/// already there replaces the value and keeps the key's first spelling and place.
template <typename Value>
class TextKeyDictionary {
  public:
    void Set(const QString& key, Value value) {
        const QString folded = key.toCaseFolded();
        auto found = index_.constFind(folded);
        if (found != index_.constEnd()) {
            entries_[static_cast<size_t>(*found)].second = std::move(value);
            return;
        }
        index_.insert(folded, static_cast<qsizetype>(entries_.size()));
        entries_.emplace_back(key, std::move(value));
    }

    bool HasKey(const QString& key) const { return index_.contains(key.toCaseFolded()); }

    /// The value under the key; throws NilObjectException when there is none.
    const Value& Lookup(const QString& key) const {
        auto found = index_.constFind(key.toCaseFolded());
        if (found == index_.constEnd()) {
            throw platform::NilObjectException(QStringLiteral("no value under the key \"%1\"").arg(key));
        }
        return entries_[static_cast<size_t>(*found)].second;
    }

    /// The key at a position (from 0, in the order keys were first set); throws OutOfBoundsException.
    const QString& Key(qsizetype position) const {
        if (position < 0 || position >= Count()) {
            throw platform::OutOfBoundsException(QStringLiteral("key %1 of %2").arg(position).arg(Count()));
        }
        return entries_[static_cast<size_t>(position)].first;
    }

    qsizetype Count() const { return static_cast<qsizetype>(entries_.size()); }

  private:
    std::vector<std::pair<QString, Value>> entries_;
    QHash<QString, qsizetype> index_;
};

}  // namespace dictionary
