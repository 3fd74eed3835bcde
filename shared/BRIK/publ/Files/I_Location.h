// Locations name files and folders of the local file system.
#pragma once

#include "Base/smart_ptr.h"
#include "Strings/String.h"

namespace brik {

struct I_Location : public I_Unknown {
    virtual smart_ptr<I_Location> Clone() const = 0;
    // Meaningful on defined locations only.
    virtual const String& get_Path() const = 0;
    virtual void put_Path(const String& path) = 0;
    virtual void put_Path(const char16_t* path) = 0;
    virtual bool get_IsUndefined() const = 0;
    virtual smart_ptr<I_Location> get_ChildLocation(const String& name) const = 0;
    virtual smart_ptr<I_Location> get_ChildLocation(const char16_t* name) const = 0;
    virtual smart_ptr<I_Location> get_ChildLocation(const char* name) const = 0;
    virtual smart_ptr<I_Location> get_ParentDirectory() const = 0;
};

struct I_Disk_Location : public I_Location {
    virtual const String& get_FileName() const = 0;
    virtual bool get_IsDirectory() const = 0;
    virtual void put_IsDirectory(bool isDirectory) = 0;
    virtual bool get_Exists() const = 0;

    // The folder of the running program, made on first use.
    static smart_ptr<I_Disk_Location> GetAppLocation();
    static void SetAppLocation(smart_ptr<I_Disk_Location> location);
    // The user's temporary folder, ending in the delimiter.
    static smart_ptr<I_Disk_Location> GetTempDir();
    // A new, empty temporary file created exclusively under an unpredictable name.
    static smart_ptr<I_Disk_Location> GetTempFile(const char* prefix);

    static smart_ptr<I_Disk_Location> spAppLocation;
    static const char sPathDelimiterA;
    static const char16_t sPathDelimiterU;
};

}  // namespace brik
