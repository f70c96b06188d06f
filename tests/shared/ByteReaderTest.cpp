// SPDX-License-Identifier: GPL-3.0-or-later
#include "ByteReader.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

// Checks ByteReader over four bytes of rising value, so each expected number shows both which
// bytes were read and in what order. One test reads at explicit offsets, the other moves through
// the bytes with take and skip.
const QByteArray Bytes("\x01\x02\x03\x04", 4);

TEST(ByteReader, ReadsInItsByteOrderUpToTheLastByteAndNoFurther)
{
    const ByteReader big(Bytes, ByteReader::Order::BigEndian);
    const ByteReader little(Bytes, ByteReader::Order::LittleEndian);
    EXPECT_EQ(big.number(0, 4), 0x01020304u);
    EXPECT_EQ(little.number(0, 4), 0x04030201u);
    EXPECT_EQ(big.number(2, 2), 0x0304u);
    EXPECT_EQ(big.number(3, 2), std::nullopt);
    EXPECT_EQ(big.number(-1, 1), std::nullopt);
    EXPECT_TRUE(big.holds(4, 0));
    // An empty range is held right after the last byte, at 4, but not at 5.
    EXPECT_FALSE(big.holds(5, 0));
    EXPECT_FALSE(big.holds(0, -1));
    EXPECT_EQ(big.bytes(1, 3), QByteArrayView(Bytes).sliced(1));
    EXPECT_EQ(big.bytes(1, 4), std::nullopt);
}

TEST(ByteReader, TakesOnFromTheLastTakeAndNotPastTheEnd)
{
    ByteReader reader(Bytes, ByteReader::Order::BigEndian);
    EXPECT_EQ(reader.take(3), 0x010203u);
    EXPECT_EQ(reader.take(2), std::nullopt);
    EXPECT_EQ(reader.rest(), QByteArrayView(Bytes).sliced(3)) << "a refused take does not move on";
    reader.skip(2);
    // One byte is left when skip(2) runs, so it goes past the end, and from there not even zero
    // bytes are held.
    EXPECT_FALSE(reader.has(0));
    EXPECT_EQ(reader.take(1), std::nullopt);
}

} // namespace
