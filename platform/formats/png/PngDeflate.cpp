#include "PngDeflate.h"

#include "ParallelDeflate.h"

#include <zlib.h>

QByteArray deflateForPng(QByteArrayView filteredRows, int level, PngRowFilters filters)
{
    // Adaptively filtered rows are mostly small differences, which the filtered
    // strategy codes better (a tenth smaller on grey photos); unfiltered rows of
    // drawings and palette indexes repeat, which the default strategy finds.
    const int strategy = filters == PngRowFilters::Adaptive ? Z_FILTERED : Z_DEFAULT_STRATEGY;
    // A photo's rows are tens of megabytes: compressed on every core, in chunks that
    // join into one standard stream.
    return parallelDeflate(filteredRows, level, strategy);
}
