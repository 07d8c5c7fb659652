#pragma once

// GIF files as giflib, the format's own reader, reads them.
#include <gif_lib.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tvk::test {

struct gifCloser {
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using gifHandle = std::unique_ptr<GifFileType, gifCloser>;

// The whole file read, or nothing with a test failure saying why.
inline gifHandle readWithGiflib(const std::string& path)
{
    int error = 0;
    gifHandle gif(DGifOpenFileName(path.c_str(), &error));
    if (!gif) {
        ADD_FAILURE() << "giflib cannot open " << path << ": " << GifErrorString(error);
        return gif;
    }
    if (DGifSlurp(gif.get()) != GIF_OK) {
        ADD_FAILURE() << "giflib cannot read " << path << ": " << GifErrorString(gif->Error);
        return nullptr;
    }
    return gif;
}

} // namespace tvk::test
