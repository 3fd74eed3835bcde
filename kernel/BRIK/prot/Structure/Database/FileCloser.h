// Closes a file on every exit of a scope; a failing close is dropped (the scope is already leaving).
#pragma once

#include "Files/I_File.h"

namespace brik {

struct FileCloser {
    I_File* file;
    ~FileCloser() {
        try {
            if (file && file->get_IsOpen()) file->Close();
        } catch (...) {
        }
    }
};

}  // namespace brik
