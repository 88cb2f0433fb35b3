// Whole files as bytes, for the tests that compare what was written byte for
// byte, and a disk that fills up part-way through a write.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Bytes ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// Runs write under a file size limit of the given bytes, so that the write
// stops part-way as on a full disk, and returns what write returned (-1 when
// the limit could not be set).
template <typename Write>
int WithFileSizeLimit(rlim_t bytes, Write write) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old;
    if (getrlimit(RLIMIT_FSIZE, &old) != 0) {
        ADD_FAILURE() << "cannot read the file size limit";
        return -1;
    }
    rlimit small = old;
    small.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) {
        ADD_FAILURE() << "cannot set the file size limit";
        return -1;
    }
    int result = write();
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    return result;
}
