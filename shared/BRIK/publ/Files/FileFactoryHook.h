// Test and platform hook: lets a process substitute the operating-system files CreateFile makes.
#pragma once

#include "Files/I_File.h"

namespace brik {

// Answers a new file (reference count 0) for the location, or null to get the ordinary FileWin.
using FileFactoryHook = I_File* (*)(void* context, const smart_ptr<I_Location>& location);

// Installs a process-wide hook (null removes it). Meant to be set while no files are being made.
void SetFileFactoryHook(FileFactoryHook hook, void* context);

namespace internal {
// The hook's file for the location, or null when no hook is installed or it declined.
I_File* MakeHookedFile(const smart_ptr<I_Location>& location);
}  // namespace internal

}  // namespace brik
