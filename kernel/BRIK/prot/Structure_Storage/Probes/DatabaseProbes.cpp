#include "Structure_Storage/Probes/DatabaseProbes.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "DbHeader/DatabaseHeader.h"
#include "Exceptions/Exceptions.h"
#include "Exceptions/IgnoredErrors.h"
#include "Files/File.h"
#include "Locks/GlobalEngineLocker.h"

namespace brik {

namespace {

constexpr u16 kCurrentVersion = DatabaseHeader::kCurrentFormatVersion;
constexpr u32 kProbeBytes = 8;
// Format versions older than the database header, answered from the first 8 bytes alone.
constexpr u16 kLegacyVersions[] = {1, 18, 289, 292, 384, 390, 393, 400};
// Versions below this have no database header to read fields from.
constexpr u32 kFirstHeaderVersion = 512;

bool IsLegacyVersion(u16 v) {
    return std::find(std::begin(kLegacyVersions), std::end(kLegacyVersions), v) != std::end(kLegacyVersions);
}

// Closes the probe's file on every way out. Made by the file factory, as every other file the
// kernel reads, so that a substituted file system (CreateFile's hook) serves probes too.
class ProbeFile {
  public:
    explicit ProbeFile(smart_ptr<I_Location> location) : mFile(CreateFile(std::move(location))) {
        mFile->put_IsReadOnly(true);
        mFile->Open();
    }
    ~ProbeFile() {
        try {
            if (mFile->get_IsOpen()) mFile->Close();
        } catch (...) {
            // A failed close of a read-only probe loses nothing; the probe's own error wins.
            LogIgnored("closing a probe file");
        }
    }
    ProbeFile(const ProbeFile&) = delete;
    ProbeFile& operator=(const ProbeFile&) = delete;
    I_File* get() const { return mFile.get(); }

  private:
    smart_ptr<I_File> mFile;
};

String ProbedPathOf(const smart_ptr<I_Location>& location) { return location ? location->get_Path() : String(); }

[[noreturn]] void ThrowNotDatabase(const smart_ptr<I_Location>& location) {
    throw xOSFileError(ERR_OS_FILE_NOT_ZELORA_DATABASE, ProbedPathOf(location).c_str());
}

// The probe for the three header fields: a header of the current structure, or an error.
void ProbeHeaderFields(smart_ptr<I_Location> location, DatabaseHeader& header) {
    const unsigned short v = internal::ProbeDatabaseVersion(location, header);
    if (v == 0) ThrowNotDatabase(location);
    if (v < kFirstHeaderVersion) {
        String version;
        version.setUInt(v);
        String current;
        current.setUInt(kCurrentVersion);
        throw xDBError(ERR_DB_VERSION, version.c_str(), current.c_str());
    }
}

}  // namespace

namespace internal {

unsigned short ProbeDatabaseVersion(smart_ptr<I_Location> location, DatabaseHeader& header) {
    ProbeFile file(location);
    // Bytes a short file does not have read as 0.
    unsigned char start[kProbeBytes] = {};
    const u64 length = file.get()->get_Length();
    if (length > 0) {
        file.get()->Read(reinterpret_cast<char*>(start), 0,
                         static_cast<u32>(std::min<u64>(length, kProbeBytes)));
    }
    if (start[1] != 2) {
        std::swap(start[4], start[7]);
        std::swap(start[5], start[6]);
    }
    const u16 v = static_cast<u16>(start[4] | (start[5] << 8));
    if (IsLegacyVersion(v)) return v;
    header.LoadFrom(file.get(), start[0] == 0xFF && start[1] == 0xFF);
    return header.get_FormatVersion();
}

}  // namespace internal

unsigned short GetCurrentVersion() { return kCurrentVersion; }

unsigned int GetDatabaseVersion(smart_ptr<I_Location> location) {
    GlobalEngineLocker lock;
    smart_ptr<DatabaseHeader> header(new DatabaseHeader());
    const unsigned short v = internal::ProbeDatabaseVersion(location, *header);
    if (v == 0) ThrowNotDatabase(location);
    return v;
}

unsigned short GetSchemaVersion(smart_ptr<I_Location> location) {
    GlobalEngineLocker lock;
    smart_ptr<DatabaseHeader> header(new DatabaseHeader());
    ProbeHeaderFields(location, *header);
    return header->get_SchemaVersion();
}

DbMode GetDatabaseMode(smart_ptr<I_Location> location) {
    GlobalEngineLocker lock;
    smart_ptr<DatabaseHeader> header(new DatabaseHeader());
    ProbeHeaderFields(location, *header);
    return static_cast<DbMode>(header->get_Mode());
}

bool GetIsStructureEncrypted(smart_ptr<I_Location> location) {
    GlobalEngineLocker lock;
    smart_ptr<DatabaseHeader> header(new DatabaseHeader());
    ProbeHeaderFields(location, *header);
    return header->get_IsStructureEncrypted();
}

}  // namespace brik
