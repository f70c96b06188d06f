// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "JpegBitWriter.h"
#include "JpegStrips.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <vector>

// One component's blocks for the whole picture, wherever each block row is held.
struct JpegScanComponent
{
    int horizontalSampling = 1, verticalSampling = 1;
    JDIMENSION widthInBlocks = 0, heightInBlocks = 0;
    int dcTable = 0, acTable = 0;
    std::vector<JBLOCKROW> rows;
};

// How often each symbol of each table is coded, as jpeg_gen_optimal_table takes them.
struct JpegSymbolCounts
{
    std::array<std::array<long, 257>, NUM_HUFF_TBLS> dc{}, ac{};
    void add(const JpegSymbolCounts &other);
};

// One strip's coded bits. Until the strip's first restart marker the bits' place in
// the scan is not known (it follows the strip before), so they are kept unstuffed in
// head; from the marker on, rest holds the scan's own bytes.
struct JpegStripBits
{
    QByteArray head;
    std::uint32_t headPending = 0;
    int headPendingCount = 0;
    bool restarted = false;
    QByteArray rest;
    std::uint32_t restPending = 0;
    int restPendingCount = 0;
};

// The one sequential Huffman scan libjpeg writes of all a picture's components when
// it is given no scan script, coded a strip at a time so that strips can be counted
// and coded on several threads: the same MCUs, the same dummy blocks at the edges
// (no AC, the DC of the block before), the same restarts, joining into libjpeg's bits.
class JpegHuffmanScan
{
public:
    // The layout of cinfo, set up but not started, for a picture of its size.
    explicit JpegHuffmanScan(const jpeg_compress_struct &cinfo);

    std::vector<JpegScanComponent> &components() { return m_components; }

    // Throws EncodeFailure for a coefficient libjpeg's Huffman coding refuses.
    JpegSymbolCounts counted(const JpegStrip &strip) const;
    // The tables cinfo's components name, to code with from now on.
    void useTables(const jpeg_compress_struct &cinfo);
    JpegStripBits coded(const JpegStrip &strip) const;
    // The scan's entropy-coded bytes, ending on a byte boundary, joined on up to
    // threads threads.
    static QByteArray joined(const std::vector<JpegStripBits> &strips, unsigned threads);

private:
    struct Code
    {
        std::uint16_t bits = 0;
        std::uint8_t length = 0;
    };
    using Codes = std::array<Code, 256>;
    using Predictors = std::array<int, MAX_COMPS_IN_SCAN>;

    JDIMENSION firstMcu(const JpegStrip &strip) const;
    JDIMENSION endMcu(const JpegStrip &strip) const;
    bool restartsBefore(JDIMENSION mcu) const;
    template<typename Sink> void codeMcus(JDIMENSION first, JDIMENSION end, Sink &sink) const;
    template<typename Sink> void codeMcu(JDIMENSION mcu, Predictors &dc, Sink &sink) const;

    std::vector<JpegScanComponent> m_components;
    JDIMENSION m_mcusPerRow = 0, m_mcuRows = 0;
    int m_mcuRowsPerStripRow = 1;
    unsigned int m_restartInterval = 0;
    std::array<Codes, NUM_HUFF_TBLS> m_dcCodes{}, m_acCodes{};
};
