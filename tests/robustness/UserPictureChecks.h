// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SpawnedFilter.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// What a row may find where the user's picture was. A file that is neither as it was
// nor the whole swirled result counts its original bytes as lost in the table's tally.

// Byte for byte as before.
::testing::AssertionResult keptAsItWas(const QByteArray &now, const QByteArray &before);

// A whole picture, decoding to exactly the expected swirl.
::testing::AssertionResult replacedBySwirl(const QByteArray &now, const QImage &expected, const QByteArray &before);

// The program ended with status 1 and its standard error is one line, starting with
// start ("vorlix: cannot read '...': ") and holding every one of the words.
::testing::AssertionResult reportedFailure(const FilterExit &exit, const QString &start, const QStringList &words);

// The literal swirl of distinctPicture(size) at v, worked out once per run: the slow
// oracle is shared by the rows that swirl the same picture.
const QImage &swirlOfDistinctPicture(QSize size, int v);
