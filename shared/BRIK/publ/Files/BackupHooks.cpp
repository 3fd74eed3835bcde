#include "Files/BackupHooks.h"

namespace brik {
namespace zsql {

CreateBackupLocationFunction gCreateBackupLocation = nullptr;
ServerBackupLocationFunction gServerBackupLocation = nullptr;

}  // namespace zsql
}  // namespace brik
