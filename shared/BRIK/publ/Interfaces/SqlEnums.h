// Enumerations of the SQL layer that travel through the foundation's interfaces.
#pragma once

#include "Base/Types.h"

namespace brik::zsql {

enum ECursorLocation : u32 { kCursorLocation_Client = 1, kCursorLocation_Server = 2, kCursorLocation_ServerBulk = 3 };
enum ELockType : u32 { kLockType_NoLocks = 1, kLockType_ReadOnly = 2, kLockType_ReadWrite = 3 };
enum ECursorDirection : u32 { kCursorDirection_ForwardOnly = 1, kCursorDirection_Random = 2 };

}  // namespace brik::zsql
