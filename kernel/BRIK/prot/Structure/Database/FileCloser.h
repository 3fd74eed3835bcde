// Closes a file on every exit of a scope; a failing close is reported and dropped (the scope is already leaving).
#pragma once

#include "Exceptions/IgnoredErrors.h"
#include "Files/I_File.h"

namespace brik {

struct FileCloser {
    I_File* file;
    ~FileCloser() {
        IgnoreErrors("closing a file", [&] { if (file && file->get_IsOpen()) file->Close(); });
    }
};

}  // namespace brik
