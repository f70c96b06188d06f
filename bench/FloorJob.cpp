// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// floor_job IN OUT: the least any program that rewrites a picture file must do, with no
// decoding, swirling or encoding at all: the file read, its bytes copied once in
// memory, and the copy written to OUT and synced to the disk.
int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: floor_job IN OUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<char> copy(read.size());
    if (!read.empty())
        std::memcpy(copy.data(), read.data(), read.size());
    const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!in || out < 0)
        return 1;
    for (std::size_t written = 0; written < copy.size();) {
        const ssize_t now = ::write(out, copy.data() + written, copy.size() - written);
        if (now <= 0)
            return 1;
        written += std::size_t(now);
    }
    return ::fsync(out) == 0 && ::close(out) == 0 ? 0 : 1;
}
