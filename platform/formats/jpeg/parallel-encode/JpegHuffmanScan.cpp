// SPDX-License-Identifier: GPL-3.0-or-later
#include "JpegHuffmanScan.h"

#include "JpegCompressor.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace {

// Where each coefficient in zigzag order sits in a block.
constexpr std::array<int, DCTSIZE2> ZigzagToNatural
    = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
       41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
       30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The largest magnitude categories libjpeg codes for 8-bit samples.
constexpr int MostDcBits = 11, MostAcBits = 10;
constexpr int EndOfBlock = 0x00, SixteenZeros = 0xF0;

// Rounds up: 17 divided by 8 gives 3.
JDIMENSION dividedUp(long long value, long long by)
{
    return JDIMENSION((value + by - 1) / by);
}

// The sign does not matter: 0 needs 0 bits, 1 and -1 need 1, 5 and -5 need 3.
int magnitudeBits(int value)
{
    return std::bit_width(unsigned(value < 0 ? -value : value));
}

// The bits after a symbol: the value itself, or one less for a negative one.
std::uint32_t valueBits(int value, int bits)
{
    // For -5 in 3 bits, -6 is cut to 010, the complement of 5's 101. A leading 0 thus marks a
    // negative value.
    return std::uint32_t(value < 0 ? value - 1 : value) & ((1u << bits) - 1);
}

// Differences are checked here while symbols are counted; coded does not check them again, so
// counting comes first.
int checkedDcBits(int difference)
{
    const int bits = magnitudeBits(difference);
    if (bits > MostDcBits)
        failJpegEncode(false);
    return bits;
}

// Calls take(symbol, value bits, bit count) for each AC symbol of block in the order
// they are coded. Most coefficients are 0: the others are found from a mask of them.
template<typename Take> void forEachAcSymbol(const JCOEF *block, Take &&take)
{
    // Bit k stands for the coefficient at zigzag place k. Bit 0 stays clear, as the DC coefficient
    // is coded apart.
    std::uint64_t nonzero = [block]<size_t... K>(std::index_sequence<K...>) {
        return ((std::uint64_t(block[ZigzagToNatural[K + 1]] != 0) << (K + 1)) | ...);
    }(std::make_index_sequence<DCTSIZE2 - 1>());
    int last = 0;
    // Clearing the lowest set bit each time makes one round for each nonzero coefficient, in
    // zigzag order.
    for (; nonzero != 0; nonzero &= nonzero - 1) {
        const int k = std::countr_zero(nonzero);
        // With nonzero values at places 1 and 20, the second has a run of 18: one SixteenZeros is
        // sent and 2 zeros remain. A value of 5 then gives symbol 0x23, run 2 and 3 bits.
        int run = k - last - 1;
        for (; run > 15; run -= 16)
            take(SixteenZeros, 0u, 0);
        const int value = block[ZigzagToNatural[size_t(k)]];
        const int bits = magnitudeBits(value);
        if (bits > MostAcBits)
            failJpegEncode(false);
        take((run << 4) + bits, valueBits(value, bits), bits);
        last = k;
    }
    // A block whose last place is nonzero ends by itself. One with no AC values leaves last at 0
    // and sends this symbol alone.
    if (last < DCTSIZE2 - 1)
        take(EndOfBlock, 0u, 0);
}

// The bits a strip leaves after its last whole byte, which the next strip's first
// byte begins with.
struct Leftover
{
    std::uint32_t bits = 0;
    int count = 0;
};

Leftover leftoverAfter(Leftover before, const JpegStripBits &strip)
{
    // A restart begins on a byte boundary, so what came before the strip has no effect on the bits
    // after it.
    if (strip.restarted)
        return {strip.restPending, strip.restPendingCount};
    // With 3 bits before, 2 bytes of head and 6 pending bits, 25 bits leave 1 over.
    const int count = int((before.count + strip.head.size() * 8 + strip.headPendingCount) % 8);
    // Fewer than 8 bits are left over, so the pending bits and the byte in front of them contain
    // them all; with no head byte, the earlier leftover takes that place.
    const std::uint64_t previous = strip.head.isEmpty() ? before.bits : std::uint8_t(strip.head.back());
    const std::uint64_t last = previous << strip.headPendingCount | strip.headPending;
    return {std::uint32_t(last) & ((1u << count) - 1), count};
}

// The sink that tallies symbols for codeMcus. It must count exactly the symbols the encoder in
// coded sends, dummies included, or tables built from the counts may lack a code. Restart markers
// use no Huffman code and count for nothing.
struct Counter
{
    JpegSymbolCounts &counts;

    void block(const JpegScanComponent &component, const JCOEF *block, int dcDifference)
    {
        ++counts.dc[size_t(component.dcTable)][size_t(checkedDcBits(dcDifference))];
        auto &ac = counts.ac[size_t(component.acTable)];
        forEachAcSymbol(block, [&](int symbol, std::uint32_t, int) { ++ac[size_t(symbol)]; });
    }
    void dummy(const JpegScanComponent &component)
    {
        ++counts.dc[size_t(component.dcTable)][0];
        ++counts.ac[size_t(component.acTable)][EndOfBlock];
    }
    void restart(int) { }
};

// A sink that drops everything, used where codeMcu is run only for the predictors it leaves
// behind. It needs no restart, which only codeMcus calls.
struct Ignorer
{
    void block(const JpegScanComponent &, const JCOEF *, int) { }
    void dummy(const JpegScanComponent &) { }
};

} // namespace

void JpegSymbolCounts::add(const JpegSymbolCounts &other)
{
    // The AC counts are walked with the bounds of the DC counts, so both must have the same shape.
    for (size_t t = 0; t < dc.size(); ++t)
        for (size_t s = 0; s < dc[t].size(); ++s) {
            dc[t][s] += other.dc[t][s];
            ac[t][s] += other.ac[t][s];
        }
}

JpegHuffmanScan::JpegHuffmanScan(const jpeg_compress_struct &cinfo)
{
    int widest = 1, tallest = 1;
    for (int c = 0; c < cinfo.num_components; ++c) {
        widest = std::max(widest, cinfo.comp_info[c].h_samp_factor);
        tallest = std::max(tallest, cinfo.comp_info[c].v_samp_factor);
    }
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info &info = cinfo.comp_info[c];
        JpegScanComponent component;
        component.horizontalSampling = info.h_samp_factor;
        component.verticalSampling = info.v_samp_factor;
        // For a picture 100 pixels wide with sampling 2 for one component and 1 for the others,
        // the first is 13 blocks wide and the others 7. The 7 MCUs of a row have room for 14 of
        // the first, so the last is a dummy.
        component.widthInBlocks
            = dividedUp(static_cast<long long>(cinfo.image_width) * info.h_samp_factor, widest * DCTSIZE);
        component.heightInBlocks
            = dividedUp(static_cast<long long>(cinfo.image_height) * info.v_samp_factor, tallest * DCTSIZE);
        component.dcTable = info.dc_tbl_no;
        component.acTable = info.ac_tbl_no;
        // Only the slots are made here; each must point at a row of coefficients before counted or
        // coded runs.
        component.rows.resize(component.heightInBlocks);
        m_components.push_back(std::move(component));
    }
    if (m_components.size() == 1) {
        // A scan of one component codes its blocks one by one, row by row.
        m_mcusPerRow = m_components[0].widthInBlocks;
        m_mcuRows = m_components[0].heightInBlocks;
        // Strips are measured in iMCU rows, each holding this many block rows. With sampling 2, a
        // strip from row 3 up to but not including 5 covers MCU rows 6 to 9.
        m_mcuRowsPerStripRow = m_components[0].verticalSampling;
    } else {
        m_mcusPerRow = dividedUp(cinfo.image_width, widest * DCTSIZE);
        m_mcuRows = dividedUp(cinfo.image_height, tallest * DCTSIZE);
    }
    // An interval given in rows wins over one given in MCUs. It is capped at 65535, the most the
    // 16-bit field in the file can hold.
    m_restartInterval = cinfo.restart_in_rows > 0
        ? unsigned(std::min(static_cast<long long>(cinfo.restart_in_rows) * m_mcusPerRow, 65535LL))
        : cinfo.restart_interval;
}

JDIMENSION JpegHuffmanScan::firstMcu(const JpegStrip &strip) const
{
    // The limit keeps a strip that reaches past the last MCU row inside the scan; endMcu does the
    // same.
    return std::min(JDIMENSION(strip.firstRow * m_mcuRowsPerStripRow), m_mcuRows) * m_mcusPerRow;
}

JDIMENSION JpegHuffmanScan::endMcu(const JpegStrip &strip) const
{
    return std::min(JDIMENSION(strip.endRow * m_mcuRowsPerStripRow), m_mcuRows) * m_mcusPerRow;
}

bool JpegHuffmanScan::restartsBefore(JDIMENSION mcu) const
{
    // An interval of 0 means no restarts, and none comes before MCU 0, where the scan starts
    // afresh anyway.
    return m_restartInterval != 0 && mcu > 0 && mcu % m_restartInterval == 0;
}

// Hands the blocks of one MCU to sink in scan order and leaves in dc the last DC value of each
// component, from which the next MCU's differences are taken.
template<typename Sink> void JpegHuffmanScan::codeMcu(JDIMENSION mcu, Predictors &dc, Sink &sink) const
{
    const JDIMENSION row = mcu / m_mcusPerRow, column = mcu % m_mcusPerRow;
    if (m_components.size() == 1) {
        const JCOEF *block = m_components[0].rows[row][column];
        sink.block(m_components[0], block, block[0] - dc[0]);
        dc[0] = block[0];
        return;
    }
    for (size_t c = 0; c < m_components.size(); ++c) {
        const JpegScanComponent &component = m_components[c];
        for (int y = 0; y < component.verticalSampling; ++y) {
            const JDIMENSION blockRow = row * JDIMENSION(component.verticalSampling) + JDIMENSION(y);
            for (int x = 0; x < component.horizontalSampling; ++x) {
                const JDIMENSION blockColumn = column * JDIMENSION(component.horizontalSampling) + JDIMENSION(x);
                // Blocks past the right or bottom edge have no coefficients to read but must still
                // be coded, as an MCU has a fixed number of blocks.
                if (blockRow < component.heightInBlocks && blockColumn < component.widthInBlocks) {
                    const JCOEF *block = component.rows[blockRow][blockColumn];
                    sink.block(component, block, block[0] - dc[c]);
                    dc[c] = block[0];
                } else {
                    sink.dummy(component); // its DC is dc[c]: a difference of 0
                }
            }
        }
    }
}

template<typename Sink> void JpegHuffmanScan::codeMcus(JDIMENSION first, JDIMENSION end, Sink &sink) const
{
    Predictors dc{};
    // A strip that starts within a restart interval needs the DC values the strip before it ended
    // with. One MCU is enough to find them, since each component has at least one real block in
    // it, so strips need not wait for each other.
    if (first > 0 && !restartsBefore(first)) {
        Ignorer ignorer;
        codeMcu(first - 1, dc, ignorer);
    }
    for (JDIMENSION mcu = first; mcu < end; ++mcu) {
        if (restartsBefore(mcu)) {
            // Marker numbers run from 0 to 7 and start over: with an interval of 10, MCU 10 gets
            // 0, MCU 80 gets 7 and MCU 90 gets 0 again.
            sink.restart(int((mcu / m_restartInterval - 1) & 7));
            // Differences after a restart are taken from 0, as at the start of the scan.
            dc.fill(0);
        }
        codeMcu(mcu, dc, sink);
    }
}

JpegSymbolCounts JpegHuffmanScan::counted(const JpegStrip &strip) const
{
    JpegSymbolCounts counts;
    Counter counter{counts};
    codeMcus(firstMcu(strip), endMcu(strip), counter);
    return counts;
}

// Fills the code tables that coded looks symbols up in, so it must run before coded. The tables in
// cinfo must have a code for every symbol the strips use.
void JpegHuffmanScan::useTables(const jpeg_compress_struct &cinfo)
{
    const auto codesOf = [](const JHUFF_TBL *table) {
        Codes codes{};
        unsigned code = 0;
        int symbol = 0;
        // Codes of one length count upwards, and a 0 bit is added for the next length. One code of
        // 2 bits and two of 3 bits come out as 00, 010 and 011.
        for (int length = 1; length <= 16; ++length, code <<= 1)
            for (int i = 0; i < table->bits[length]; ++i, ++code)
                codes[table->huffval[symbol++]] = {std::uint16_t(code), std::uint8_t(length)};
        return codes;
    };
    for (const JpegScanComponent &component : m_components) {
        m_dcCodes[size_t(component.dcTable)] = codesOf(cinfo.dc_huff_tbl_ptrs[component.dcTable]);
        m_acCodes[size_t(component.acTable)] = codesOf(cinfo.ac_huff_tbl_ptrs[component.acTable]);
    }
}

// Codes a strip without knowing at which bit of a byte it will start. Bits up to the first restart
// go to head, to be shifted later by joined; everything from that marker on goes to rest in its
// final form.
JpegStripBits JpegHuffmanScan::coded(const JpegStrip &strip) const
{
    struct Encoder
    {
        const JpegHuffmanScan &scan;
        JpegStripBits &out;
        // Unstuffed, because shifting the head changes which bytes are 0xFF.
        JpegBitWriter writer{false};

        void block(const JpegScanComponent &component, const JCOEF *block, int dcDifference)
        {
            const int bits = magnitudeBits(dcDifference);
            const Code dc = scan.m_dcCodes[size_t(component.dcTable)][size_t(bits)];
            // Code and value go in with one call: at most 16 and 11 bits, within the 32 that put
            // takes.
            writer.put((std::uint32_t(dc.bits) << bits) | valueBits(dcDifference, bits), dc.length + bits);
            const Codes &ac = scan.m_acCodes[size_t(component.acTable)];
            forEachAcSymbol(block, [&](int symbol, std::uint32_t value, int valueLength) {
                const Code code = ac[size_t(symbol)];
                writer.put((std::uint32_t(code.bits) << valueLength) | value, code.length + valueLength);
            });
        }
        void dummy(const JpegScanComponent &component)
        {
            const Code dc = scan.m_dcCodes[size_t(component.dcTable)][0];
            writer.put(dc.bits, dc.length);
            const Code eob = scan.m_acCodes[size_t(component.acTable)][EndOfBlock];
            writer.put(eob.bits, eob.length);
        }
        void restart(int number)
        {
            // The first restart closes the head. Its padding is left to joined, as the number of
            // bits it needs depends on the strips before. From here on byte boundaries are known,
            // so a stuffing writer takes over.
            if (!out.restarted) {
                out.headPending = writer.pendingBits();
                out.headPendingCount = writer.pendingCount();
                out.head = writer.takeBytes();
                writer = JpegBitWriter(true);
                out.restarted = true;
            } else {
                writer.padToByte();
            }
            writer.putMarker(JPEG_RST0 + number);
        }
    };
    JpegStripBits bits;
    Encoder encoder{*this, bits};
    codeMcus(firstMcu(strip), endMcu(strip), encoder);
    (bits.restarted ? bits.restPending : bits.headPending) = encoder.writer.pendingBits();
    (bits.restarted ? bits.restPendingCount : bits.headPendingCount) = encoder.writer.pendingCount();
    (bits.restarted ? bits.rest : bits.head) = encoder.writer.takeBytes();
    return bits;
}

QByteArray JpegHuffmanScan::joined(const std::vector<JpegStripBits> &strips, unsigned threads)
{
    // Where each strip's bits begin is known from the strips before it alone, so
    // each is shifted into place and stuffed on its own.
    std::vector<Leftover> before(strips.size() + 1);
    // This short pass must go in order, but it looks only at the end of each strip. The extra last
    // slot holds what remains after the whole scan.
    for (size_t i = 0; i < strips.size(); ++i)
        before[i + 1] = leftoverAfter(before[i], strips[i]);
    std::vector<QByteArray> pieces(strips.size());
    runStripTasks(strips.size(), threads, [&](size_t i) {
        const JpegStripBits &strip = strips[i];
        JpegBitWriter piece;
        // Room for one stuffed 0x00 in every 64 head bytes; this is an estimate and not a limit.
        piece.reserve(strip.head.size() + strip.head.size() / 64 + strip.rest.size() + 2);
        piece.put(before[i].bits, before[i].count);
        piece.putBytes(strip.head);
        // Bits that do not fill a byte stay behind in piece and are dropped with it. The next
        // piece puts them in through its own leftover, so none is lost or written twice.
        piece.put(strip.headPending, strip.headPendingCount);
        if (strip.restarted) {
            // The rest opens with a restart marker, which must stand on a byte boundary.
            piece.padToByte();
            piece.putStuffedBytes(strip.rest);
        }
        pieces[i] = piece.takeBytes();
    });
    JpegBitWriter end;
    // Three bits 101 left at the end are filled with ones to the byte 0xBF.
    end.put(before.back().bits, before.back().count);
    end.padToByte();
    qsizetype size = end.bytes().size();
    for (const QByteArray &piece : pieces)
        size += piece.size();
    QByteArray scan;
    scan.reserve(size);
    // Each piece is released once it is added, so the scan and all its pieces are not held in full
    // together.
    for (QByteArray &piece : pieces)
        scan += std::exchange(piece, QByteArray());
    scan += end.bytes();
    return scan;
}
