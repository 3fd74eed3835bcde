#include "Nodes/Expressions/Constants/ENode_Keywords.h"

#include <algorithm>
#include <cstring>

#include "Exceptions/Exceptions.h"
#include "Interfaces/I_ClientHandler.h"
#include "Services/Client/ClientContext.h"

namespace brik {

namespace {

// The login name of the client served on this thread.
String CurrentLogin() {
    I_ClientHandler* handler = GetClientContext()->clientHandler;
    if (!handler) throw xConnectionError(ERR_CONNECTION_OPERATION_NOT_ALLOWED, "CURRENT USER");
    return handler->get_Login();
}

}  // namespace

smart_ptr<I_Node> ENode_Current_User::Clone() const { return smart_ptr<I_Node>(new ENode_Current_User(*this)); }

i32 ENode_Current_User::get_Level() { return kStable; }

char16_t* ENode_Current_User::get_String(REC_ID, char16_t* buffer, u32 maxChars) {
    const String login = CurrentLogin();
    if (!buffer) return nullptr;
    const u32 n = std::min(static_cast<u32>(login.length()), maxChars);
    if (n) std::memcpy(buffer, login.c_str(), n * sizeof(char16_t));
    buffer[n] = 0;
    return buffer + n;
}

String ENode_Current_User::get_String(REC_ID, i32 maxChars) {
    String login = CurrentLogin();
    if (maxChars >= 0 && maxChars < login.length()) login.truncate(maxChars);
    return login;
}

void ENode_Current_User::DumpValue(I_OStream& out) const { PutConstLine(out, String("Current_User")); }

}  // namespace brik
