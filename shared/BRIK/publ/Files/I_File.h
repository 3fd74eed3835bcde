// Random-access files: every read and write names its byte position.
#pragma once

#include "Base/smart_ptr.h"
#include "Files/I_Location.h"

namespace brik {

// Common base of the system's storage objects.
struct I_Storage : public I_Unknown {
    virtual bool get_Exists() const = 0;
    virtual bool get_IsOpen() const = 0;
    virtual bool get_IsReadOnly() const = 0;
    virtual void put_IsReadOnly(bool readOnly) = 0;
    virtual u64 get_Size() const = 0;
    virtual void Create() = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void Flush() = 0;
    virtual void ThrowOut() = 0;
};

struct I_File : public I_Storage {
    virtual smart_ptr<I_Location> get_Location() const = 0;
    virtual void put_Location(smart_ptr<I_Location> location) = 0;
    virtual u64 get_Length() const = 0;
    virtual void put_Length(u64 length, bool physically = true) = 0;
    virtual bool get_IsEmpty() const = 0;
    virtual bool get_IsOpenExternally() const = 0;
    virtual u32 Read(char* buffer, u64 position, u32 count) = 0;
    virtual u32 Write(const char* buffer, u64 position, u32 count) = 0;
    virtual void EnsureLength(u64 length, bool physically = true) = 0;
};

// New FileWin objects bound to a location, neither created nor opened; count 0.
I_File* CreateFile(const char* path);
I_File* CreateFile(const char16_t* path);
I_File* CreateFile(smart_ptr<I_Location> location);

}  // namespace brik
