#include "Services/Seams/LinkServices.h"

#include <atomic>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_Link.h"
#include "Interfaces/I_Table.h"
#include "Sets/I_Set.h"

namespace brik {

namespace {

[[noreturn]] void NotAvailable() { throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Link"); }

smart_ptr<I_Link> NoTableLink(I_Table*, const String&) { return nullptr; }
smart_ptr<I_Link> NoValuesLink(I_Field*) { return nullptr; }
I_Table* LinkTableNotAvailable(I_Link*, u32) { NotAvailable(); }
smart_ptr<I_Set> FindLinkedNotAvailable(I_Link*, REC_ID, I_Table*, I_Table*) { NotAvailable(); }
smart_ptr<I_Set> FindLinkedSetNotAvailable(I_Link*, smart_ptr<I_Set>, I_Table*, I_Table*, u32) { NotAvailable(); }
void* LockNotAvailable(I_Table*, smart_ptr<I_Set>, bool, u16, bool) { NotAvailable(); }
bool UnlockNotAvailable(I_Table*, smart_ptr<I_Set>, u16, bool) { NotAvailable(); }

const LinkServices kDefaultServices{&NoTableLink,           &NoValuesLink,           &LinkTableNotAvailable,
                             &FindLinkedNotAvailable, &FindLinkedSetNotAvailable, &LockNotAvailable,
                             &UnlockNotAvailable};

std::atomic<const LinkServices*> gServices{&kDefaultServices};

}  // namespace

void SetLinkServices(const LinkServices* services) { gServices.store(services ? services : &kDefaultServices); }

const LinkServices& GetLinkServices() { return *gServices.load(); }

}  // namespace brik
