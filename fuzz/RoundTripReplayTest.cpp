// SPDX-License-Identifier: GPL-3.0-or-later
#include "PictureRoundTrip.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> filesIn(const char *folder)
{
    std::vector<std::string> paths;
    for (const QFileInfo &file : QDir(QString::fromUtf8(folder)).entryInfoList(QDir::Files, QDir::Name))
        paths.push_back(file.absoluteFilePath().toStdString());
    return paths;
}

QByteArray bytesOf(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << path;
    return file.readAll();
}

std::string rowName(const testing::TestParamInfo<std::string> &info)
{
    std::string name = QFileInfo(QString::fromStdString(info.param)).fileName().toStdString();
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

} // namespace

void PrintTo(RoundTripOutcome outcome, std::ostream *out)
{
    *out << describe(outcome);
}

// The seeds are whole, small pictures of every kind Vorlix takes: each must come all
// the way through, or the fuzzer would be starting from a refusal.
class SeedPicture : public testing::TestWithParam<std::string>
{ };

TEST_P(SeedPicture, IsSwirledSavedAndReadBack)
{
    EXPECT_EQ(roundTripPicture(bytesOf(GetParam())), RoundTripOutcome::Saved);
}

INSTANTIATE_TEST_SUITE_P(Corpus, SeedPicture, testing::ValuesIn(filesIn(FUZZ_CORPUS_DIR)), rowName);

// Each finding once crashed the round trip or broke it; now it must be refused with a
// reason or come all the way through. Under the sanitizers a memory fault fails it too.
class Finding : public testing::TestWithParam<std::string>
{ };

TEST_P(Finding, IsRefusedOrComesAllTheWayThrough)
{
    const RoundTripOutcome outcome = roundTripPicture(bytesOf(GetParam()));
    EXPECT_FALSE(isFault(outcome)) << "the round trip ended as: " << describe(outcome);
}

INSTANTIATE_TEST_SUITE_P(Findings, Finding, testing::ValuesIn(filesIn(FUZZ_FINDINGS_DIR)), rowName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Finding);
