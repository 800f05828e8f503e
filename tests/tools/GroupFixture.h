#pragma once

#include "support/SampleDictionaries.h"

#include <gtest/gtest.h>
#include <QStringList>

/// Writes a small PDF dictionary of each name into the group folder.
inline void WriteDictionaries(const QString& group, const QStringList& names) {
    for (const QString& name : names) {
        sample_data::SampleDictionary dic;
        dic.folderName = name;
        dic.headwords = {"ALPHA", "BETA", "GAMMA"};
        dic.sourceBaseName = name;
        ASSERT_TRUE(sample_data::WriteSampleDictionary(group, dic)) << name.toStdString();
    }
}
