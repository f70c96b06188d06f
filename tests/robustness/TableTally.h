// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <gtest/gtest.h>

// The table's figures for one run: rows tried, rows passed, and the bytes of users'
// pictures that a row found neither as they were nor replaced whole by the swirl.
// Printed as one line when the run ends.
class TableTally : public ::testing::EmptyTestEventListener
{
public:
    static void countLostBytes(qint64 bytes);

    void OnTestEnd(const ::testing::TestInfo &test) override;
    void OnTestProgramEnd(const ::testing::UnitTest &) override;

private:
    int m_tried = 0;
    int m_passed = 0;
    int m_skipped = 0;
};
