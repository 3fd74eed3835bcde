#pragma once

#include "Records/EncryptionKey.h"
#include "Records/ForeignPlugin.h"
#include "Records/I_ForeignPlugin.h"
#include "Records/KernelVersion.h"
#include "Records/ResultRecords.h"
