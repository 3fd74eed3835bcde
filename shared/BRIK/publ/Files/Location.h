// Location: the one implementation of I_Disk_Location; Directory lists a folder.
#pragma once

#include <dirent.h>

#include <memory>
#include <string>

#include "Files/I_Location.h"

namespace brik {

class Location : public I_Disk_Location {
    BRIK_REFCOUNTED()
    BRIK_INTERFACE_TABLE_BEGIN(Location)
    BRIK_INTERFACE(I_Disk_Location, iid::I_Disk_Location)
    BRIK_INTERFACE(I_Location, iid::I_Location)
    BRIK_INTERFACE_TABLE_END()

  public:
    explicit Location(const String* path = nullptr);
    explicit Location(const char16_t* path);
    Location(const Location& other);
    Location& operator=(const Location& other);
    ~Location() override;

    smart_ptr<I_Location> Clone() const override;
    const String& get_Path() const override;
    void put_Path(const String& path) override;
    void put_Path(const char16_t* path) override;
    bool get_IsUndefined() const override { return !mDefined; }
    smart_ptr<I_Location> get_ChildLocation(const String& name) const override;
    smart_ptr<I_Location> get_ChildLocation(const char16_t* name) const override;
    smart_ptr<I_Location> get_ChildLocation(const char* name) const override;
    smart_ptr<I_Location> get_ParentDirectory() const override;

    const String& get_FileName() const override;
    bool get_IsDirectory() const override;
    void put_IsDirectory(bool isDirectory) override;
    bool get_Exists() const override;

    // The executable's folder becomes the application location.
    static void MakeNewAppLocation();

  private:
    // Both texts are changed in place, so references handed out stay valid.
    String mPath;
    bool mDefined = false;     // no path: the location is undefined
    mutable String mFileName;  // cached last component; empty until computed
    i32 mIsDirectory = 0;      // 0 ask the file system, 1 folder, 2 not a folder
};

// Lists the entries of a folder, "." and ".." included, sorted by name.
class Directory {
  public:
    explicit Directory(smart_ptr<I_Disk_Location> folder);
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    ~Directory();

    // The next entry, or null at the end; the call after the end starts over.
    smart_ptr<I_Disk_Location> NextItem();
    void StopIteration();

  private:
    smart_ptr<I_Disk_Location> mFolder;
    struct Listing;
    std::unique_ptr<Listing> mListing;  // present while started
};

// Factories: new locations with a count of 0; the caller's smart_ptr takes the first reference.
I_Disk_Location* CreateDiskLocation(const char16_t* path);
I_Disk_Location* CreateDiskLocation(const char* path);
I_Disk_Location* CreateRawLocation(const char16_t* path);
I_Disk_Location* CreateRawLocation(const char* path);

// Raises xOSFileError 0x59502 with the path when the location does not exist.
void CheckLocationExists(smart_ptr<I_Disk_Location> location);

// The child location; the folder is created when possible (failures are not reported).
smart_ptr<I_Location> CreateFolder(smart_ptr<I_Location> parent, const char16_t* name);
smart_ptr<I_Location> CreateFolder(smart_ptr<I_Location> parent, const char* name);
smart_ptr<I_Location> PrepareFolder(smart_ptr<I_Location> parent, const char16_t* name);
smart_ptr<I_Location> PrepareFolder(smart_ptr<I_Location> parent, const char* name);

// The same location when it exists, else a folder of its name inside the application folder.
smart_ptr<I_Disk_Location> PrepareAppRelativeFolderLocation(smart_ptr<I_Disk_Location> folder);

// Path texts. Delimiter 0 means the platform delimiter.
const char16_t* ExtractNameFromFullPath(const char16_t* path, char16_t delimiter = 0);
const char* ExtractNameFromFullPath(const char* path, char delimiter = 0);
void ExtractDirectoryFromPath(const char* path, char* out);
const char* ExtractExtFromFileName(const char* name);
char* ExtractBaseFromFileName(const char* name, char* out);
void ExtractBaseNameFromFullPath(const char* path, char* out);
String ExtractExtFromFileName(const String& name);
String ExtractBaseFromFileName(const String& name);

namespace internal {
// The UTF-8 form of a path for the operating system.
std::string PathToNative(const String& path);
}  // namespace internal

}  // namespace brik
