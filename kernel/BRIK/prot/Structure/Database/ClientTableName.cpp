#include "Structure/Database/ClientTableName.h"

#include "Interfaces/I_ClientHandler.h"
#include "Services/Client/ClientContext.h"

namespace brik {

String MakeClientTableName(const String& name) {
    if (name.isEmpty() || name.c_str()[0] != u'#') return name;
    const ClientContext* context = GetClientContext();
    String result(name);
    result += "_";
    result.addLLong(static_cast<i64>(context->clientId));
    if (context->clientHandler) {
        result += "_";
        result.addLLong(static_cast<i64>(context->clientHandler->get_ConnectionNumber()));
    }
    return result;
}

}  // namespace brik
