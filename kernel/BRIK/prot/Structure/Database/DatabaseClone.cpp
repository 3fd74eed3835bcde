// The database's clone entries.
#include "Locks/GlobalEngineLocker.h"
#include "Services/Seams/DatabaseCloning.h"
#include "Services/Seams/SqlDatabase.h"
#include "Structure/Database/CreateDatabase.h"
#include "Structure/Database/Database.h"

namespace brik {

namespace {

bool EndsWithBE(const String& name) {
    const std::string text = name.getBufferUtf8();
    return text.size() >= 2 && text.compare(text.size() - 2, 2, "BE") == 0;
}

}  // namespace

smart_ptr<I_Database> Database_imp::NewCloneTarget(Database_imp* source, smart_ptr<I_Location> location) {
    smart_ptr<I_Database> target = NewSqlDatabase();
    if (!target) target = CreateDatabase(kStorage_Default, false);
    target->put_Location(location);
    target->put_SegmentSize(source->get_SegmentSize());
    target->put_Mode(source->get_Mode());
    // A big-endian storage encoding is not carried over: the new database keeps its default.
    const String encoding = source->get_StorageEncoding();
    if (!EndsWithBE(encoding))
        if (auto* localizable = QueryInterfaceAs<I_Localizable>(target.get(), iid::I_Localizable))
            localizable->put_StorageEncoding(encoding);
    target->Create();
    return target;
}

void Database_imp::CloneDB(smart_ptr<I_Location> location, bool copyData) {
    GlobalEngineLocker lock;
    const bool sourceWasOpen = get_IsOpen();
    if (!sourceWasOpen) Open();
    smart_ptr<I_Database> target = NewCloneTarget(this, location);
    CloneDatabaseThroughSeam(smart_ptr<I_Database>(static_cast<I_Database*>(this)), target, copyData, sourceWasOpen,
                             false);
}

void Database_imp::CloneDB(smart_ptr<I_Database> target, bool copyData) {
    if (!target) return;
    GlobalEngineLocker lock;
    const bool sourceWasOpen = get_IsOpen();
    const bool targetWasOpen = target->get_IsOpen();
    if (!sourceWasOpen) Open();
    if (!targetWasOpen) target->Open();
    CloneDatabaseThroughSeam(smart_ptr<I_Database>(static_cast<I_Database*>(this)), target, copyData, sourceWasOpen,
                             targetWasOpen);
}

}  // namespace brik
