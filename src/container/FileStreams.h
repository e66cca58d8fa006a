#pragma once

// Files as container streams: read as they lie, and written only through the platform's one
// writer of whole files, which replaces a file when all of it is written.

#include "container/ByteStreams.h"
#include "platform/ReplaceFile.h"

#include <cstdint>
#include <cstdio>
#include <string>

// Reads a file from its start; other processes may go on reading and writing it meanwhile. The
// constructor throws std::runtime_error naming the file when it cannot be opened.
class FileReadStream final : public ReadableStream {
public:
    explicit FileReadStream(const std::string& path);
    ~FileReadStream() override;
    FileReadStream(const FileReadStream&) = delete;
    FileReadStream& operator=(const FileReadStream&) = delete;

    std::size_t Read(unsigned char* destination, std::size_t count) override;
    bool Failed() const override;
    // The file's size when it was opened.
    std::int64_t Size() const { return size_; }

private:
    std::FILE* file_ = nullptr;
    std::int64_t size_ = 0;
};

// Hands what is written on to a platform writer: the file that platform::ReplaceFileWith fills
// in place of the old one once everything is written.
class ReplacementFileStream final : public WritableStream {
public:
    explicit ReplacementFileStream(const platform::WriteBytes& write)
        : write_(write)
    { }

    bool Write(const unsigned char* source, std::size_t count) override
    {
        return write_(std::string_view(reinterpret_cast<const char*>(source), count));
    }

private:
    const platform::WriteBytes& write_;
};
